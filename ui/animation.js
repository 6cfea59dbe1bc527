import { largeurImportee } from './images.js';
import { L, PAGE, W } from './vocabulaire.js';

// Animated pictures as values: where each frame goes on its page, the pages of an
// "animation" message, the frames kept and how many the badge memory holds. The tool's
// decoder (app/outil/seuillage.cpp) follows the same rules; tests/cas/images.json holds the
// cases both read. Nothing here touches the document: the import is in decodage.js.

// A page of an animation is 48 columns: 6 blocks of 8 columns of the badge's memory.
export const BLOCS_PAGE = PAGE / 8;

// Where a still picture of largeur × hauteur pixels goes: scaled to 11 rows, its
// proportions kept, from column 0.
export function cadreFixe(largeur, hauteur) {
  return { largeur: largeurImportee(largeur, hauteur), hauteur: L, haut: 0 };
}

// Where a frame goes: inside the 44 × 11 points the badge shows. A frame wider than that is
// scaled to 44 columns and centred between the top and bottom rows.
export function cadreAnime(largeur, hauteur) {
  const w = Math.max(1, Math.floor((largeur * L) / hauteur + 0.5));
  if (w <= W) return { largeur: w, hauteur: L, haut: 0 };
  const h = Math.min(L, Math.max(1, Math.floor((hauteur * W) / largeur + 0.5)));
  return { largeur: W, hauteur: h, haut: Math.floor((L - h) / 2) };
}

// The 11 rows of one 48-column page holding a frame's lit rows at its place.
export function pageAnimation(figure, cadre) {
  return Array.from({ length: L }, (_, y) => {
    const ligne = y >= cadre.haut && y < cadre.haut + cadre.hauteur ? figure[y - cadre.haut] : '';
    return ligne + '.'.repeat(PAGE - ligne.length);
  });
}

// The pages side by side: the rows of the message's picture.
export function lignesAnimation(pages) {
  return Array.from({ length: L }, (_, y) => pages.map((page) => page[y]).join(''));
}

// The frames kept of `nombre`: the first, then one every `pas`; or the first `premieres`.
export function uneImageSur(nombre, pas) {
  const gardees = [];
  for (let i = 0; i < nombre; i += Math.max(1, pas)) gardees.push(i);
  return gardees;
}

export function premieresImages(nombre, premieres) {
  return Array.from({ length: Math.max(0, Math.min(nombre, premieres)) }, (_, i) => i);
}

// How many frames fit when the other messages take `autres` of the badge's `max` blocks.
export function imagesQuiTiennent(autres, max) {
  return autres >= max ? 0 : Math.floor((max - autres) / BLOCS_PAGE);
}

// The smallest step that keeps no more frames than fit (at least 1 frame fits).
export function pasQuiTient(nombre, tiennent) {
  return Math.max(1, Math.ceil(nombre / Math.max(1, tiennent)));
}
