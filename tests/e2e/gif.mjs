// GIF files written by the end-to-end tests: frames given as letters, one per pixel, on a
// palette of black ('N'), white ('B') and red ('r'), '_' the transparent colour (as the
// tool's tests write them with giflib, app/outil/tests/gif_essai.hpp). The picture data is
// coded with a clear code after every two pixels, so that the codes stay 3 bits wide: big,
// but any GIF reader reads it.
import { readFileSync } from 'node:fs';

const INDICES = { N: 0, B: 1, r: 2, _: 3 };
const PALETTE = [0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 255, 0];

function mot(n) {
  return [n & 0xff, (n >> 8) & 0xff];
}

function donneesLzw(indices) {
  const codes = [];
  for (let i = 0; i < indices.length; i += 2) codes.push(4, ...indices.slice(i, i + 2));
  codes.push(5);
  const octets = [];
  let accumulateur = 0;
  let bits = 0;
  for (const code of codes) {
    accumulateur |= code << bits;
    bits += 3;
    while (bits >= 8) {
      octets.push(accumulateur & 0xff);
      accumulateur >>= 8;
      bits -= 8;
    }
  }
  if (bits > 0) octets.push(accumulateur & 0xff);
  const blocs = [2];
  for (let i = 0; i < octets.length; i += 255) {
    const morceau = octets.slice(i, i + 255);
    blocs.push(morceau.length, ...morceau);
  }
  blocs.push(0);
  return blocs;
}

// images: [{ gauche, haut, delai_centiemes, dessin: 'garder' | 'effacer', pixels: [rows] }]
export function ecrireGif(largeur, hauteur, images) {
  const octets = [...Buffer.from('GIF89a', 'latin1'), ...mot(largeur), ...mot(hauteur), 0x91, 0, 0, ...PALETTE];
  for (const image of images) {
    const elimination = image.dessin === 'effacer' ? 2 : 1;
    octets.push(0x21, 0xf9, 4, (elimination << 2) | 1, ...mot(image.delai_centiemes ?? 0), 3, 0);
    const l = image.pixels[0].length;
    const h = image.pixels.length;
    octets.push(0x2c, ...mot(image.gauche ?? 0), ...mot(image.haut ?? 0), ...mot(l), ...mot(h), 0);
    octets.push(...donneesLzw(image.pixels.flatMap((rangee) => [...rangee].map((c) => INDICES[c]))));
  }
  octets.push(0x3b);
  return Buffer.from(octets);
}

// The table of picture cases shared with the page's and the tool's tests.
export const CAS_IMAGES = JSON.parse(readFileSync(new URL('../cas/images.json', import.meta.url), 'utf8'));

// The expected rows of an animation's pages: [[x, y] lit points] per 48-column page.
export function lignesDesPages(pages) {
  return Array.from({ length: 11 }, (_, y) =>
    pages
      .map((points) => {
        const ligne = new Array(48).fill('.');
        for (const [x, py] of points) if (py === y) ligne[x] = '#';
        return ligne.join('');
      })
      .join(''),
  );
}

// `nombre` frames of `nombre` × 11 pixels, each cleared after it is shown: frame i has one
// point, at column i of the top row.
export function gifDePoints(nombre) {
  return ecrireGif(
    nombre,
    11,
    Array.from({ length: nombre }, (_, i) => ({
      delai_centiemes: 10,
      dessin: 'effacer',
      pixels: ['_'.repeat(i) + 'N' + '_'.repeat(nombre - i - 1), ...Array(10).fill('_'.repeat(nombre))],
    })),
  );
}
