// Pictures into LEDs against the table of cases the tool's decoder reads too
// (tests/cas/images.json): each picture's place as a still picture and as a frame, the
// threshold, and the frames of an animation kept for the badge's memory. The frames
// themselves are decoded by the web view: tests/e2e/animation.test.mjs.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import {
  cadreAnime,
  cadreFixe,
  imagesQuiTiennent,
  lignesAnimation,
  pageAnimation,
  pageDeLImage,
  pasQuiTient,
  premieresImages,
  redimensionner,
  uneImageSur,
} from '../../ui/animation.js';
import { imagesPourLeMessage, phraseImport, typeAnimable } from '../../ui/decodage.js';
import { seuillerPixels } from '../../ui/images.js';

const { couleurs, cadres, seuils } = JSON.parse(readFileSync(new URL('../cas/images.json', import.meta.url), 'utf8'));

test('la table des cas a des cadres et des seuils, chacun nommé une fois', () => {
  assert.ok(cadres.length > 0 && seuils.length > 0);
  const noms = [...cadres, ...seuils].map((c) => c.nom);
  assert.equal(new Set(noms).size, noms.length);
});

for (const { nom, largeur, hauteur, fixe, anime } of cadres) {
  test(`cadre : ${nom}`, () => {
    assert.deepEqual(cadreFixe(largeur, hauteur), { largeur: fixe[0], hauteur: fixe[1], haut: fixe[2] });
    assert.deepEqual(cadreAnime(largeur, hauteur), { largeur: anime[0], hauteur: anime[1], haut: anime[2] });
  });
}

for (const { nom, pixels, seuil, lignes } of seuils) {
  test(`seuil : ${nom}`, () => {
    const donnees = Uint8ClampedArray.from(pixels.flatMap((rangee) => [...rangee].flatMap((c) => couleurs[c])));
    const args = seuil === undefined ? [] : [seuil];
    assert.deepEqual(seuillerPixels(donnees, pixels[0].length, pixels.length, ...args), lignes);
  });
}

test('une image réduite et centrée en hauteur devient une page de 48 colonnes', () => {
  const cadre = cadreAnime(88, 11);
  const page = pageAnimation(['#'.repeat(44), '.'.repeat(43) + '#', '#', '#', '#', '#'], cadre);
  assert.equal(page.length, 11);
  assert.ok(page.every((ligne) => ligne.length === 48));
  assert.deepEqual(page.slice(0, 2), ['.'.repeat(48), '.'.repeat(48)]);
  assert.equal(page[2], '#'.repeat(44) + '....');
  assert.equal(page[3], '.'.repeat(43) + '#....');
  assert.deepEqual(page.slice(8), ['.'.repeat(48), '.'.repeat(48), '.'.repeat(48)]);
  // Pages side by side, in order.
  const a = Array.from({ length: 11 }, () => '#' + '.'.repeat(47));
  const b = Array.from({ length: 11 }, () => '.'.repeat(47) + '#');
  assert.deepEqual(lignesAnimation([a, b]), Array.from({ length: 11 }, () => '#' + '.'.repeat(94) + '#'));
});

test('images gardées : une sur K, les N premières, la place en mémoire', () => {
  assert.deepEqual(uneImageSur(10, 3), [0, 3, 6, 9]);
  assert.deepEqual(uneImageSur(3, 1), [0, 1, 2]);
  assert.deepEqual(premieresImages(10, 4), [0, 1, 2, 3]);
  assert.deepEqual(premieresImages(2, 4), [0, 1]);
  for (const [autres, tiennent] of [[0, 10], [4, 10], [5, 9], [58, 1], [59, 0], [64, 0], [70, 0]]) {
    assert.equal(imagesQuiTiennent(autres, 64), tiennent, `${autres} blocs pris`);
  }
  // The message's own blocks are free for its animation.
  assert.equal(imagesPourLeMessage({ total: 30, max: 64, blocs: [6, 24, 0, 0, 0, 0, 0, 0] }, 1), 9);
  assert.equal(imagesPourLeMessage({ total: 30, max: 64, blocs: [6, 24, 0, 0, 0, 0, 0, 0] }, 0), 6);
  // The step offered first: the smallest that fits.
  assert.equal(pasQuiTient(12, 10), 2);
  assert.equal(pasQuiTient(30, 9), 4);
  assert.equal(pasQuiTient(5, 10), 1);
});

test('après l’import, la phrase dit combien d’images sont écartées et pourquoi', () => {
  assert.equal(phraseImport(5, 10, { gardees: [0, 1, 2, 3, 4], pas: 1 }), 'Animation importée : ses 5 images, une page chacune.');
  assert.equal(
    phraseImport(12, 10, { gardees: [0, 2, 4, 6, 8, 10], pas: 2 }),
    'Animation importée : 6 images sur 12, 6 écartées (une sur 2 gardée) : la mémoire du badge en tient 10 pour ce message.',
  );
  assert.equal(
    phraseImport(8, 10, { gardees: [0, 1, 2], premieres: 3 }),
    'Animation importée : 3 images sur 8, 5 écartées (les 3 premières gardées) : selon votre choix.',
  );
});

test('le type d’une image animable se lit à ses premiers octets', () => {
  const octets = (texte) => Uint8Array.from([...texte].map((c) => c.charCodeAt(0)));
  assert.equal(typeAnimable(octets('GIF89a\x01\x00')), 'image/gif');
  assert.equal(typeAnimable(octets('GIF87a')), 'image/gif');
  assert.equal(typeAnimable(octets('\x89PNG\r\n\x1a\n\0\0')), 'image/png');
  assert.equal(typeAnimable(octets('RIFF\0\0\0\0WEBPVP8X')), 'image/webp');
  assert.equal(typeAnimable(octets('RIFF\0\0\0\0WAVE')), null);
  assert.equal(typeAnimable(octets('\xff\xd8\xff\xe0')), null);
  assert.equal(typeAnimable(octets('#.#\n')), null);
});

const { echelles } = JSON.parse(readFileSync(new URL('../cas/images.json', import.meta.url), 'utf8'));

for (const { nom, pixels, largeur, hauteur, lignes } of echelles) {
  test(`échelle : ${nom}`, () => {
    const donnees = Uint8ClampedArray.from(pixels.flatMap((rangee) => [...rangee].flatMap((c) => couleurs[c])));
    const petite = redimensionner(donnees, pixels[0].length, pixels.length, largeur, hauteur);
    assert.deepEqual(seuillerPixels(petite, largeur, hauteur), lignes);
  });
}

test('une image plus large que l’écran : réduite à 44 colonnes, centrée sur sa page', () => {
  // 176 × 22 pixels, black on white, the left quarter black: 88 columns at 11 rows, too
  // wide, so 44 × 6 points from row 2, of which the left 11 columns are lit.
  const donnees = new Uint8ClampedArray(176 * 22 * 4);
  for (let i = 0; i < 176 * 22; i++) {
    const noir = i % 176 < 44;
    donnees.set(noir ? [0, 0, 0, 255] : [255, 255, 255, 255], 4 * i);
  }
  const page = pageDeLImage(donnees, 176, 22);
  const ligne = '#'.repeat(11) + '.'.repeat(37);
  assert.deepEqual(page, [...Array(2).fill('.'.repeat(48)), ...Array(6).fill(ligne), ...Array(3).fill('.'.repeat(48))]);
});
