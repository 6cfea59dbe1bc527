import { largeurImportee, seuillerPixels } from './images.js';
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

// For each point of a `cible`-long axis, the points of the `source`-long axis it covers and
// how much of each.
function parts(source, cible) {
  const echelle = source / cible;
  return Array.from({ length: cible }, (_, i) => {
    const debut = i * echelle;
    const fin = (i + 1) * echelle;
    const liste = [];
    for (let s = Math.floor(debut); s < source && s < fin; s++) {
      const poids = Math.min(fin, s + 1) - Math.max(debut, s);
      if (poids > 0) liste.push([s, poids]);
    }
    return liste;
  });
}

// RGBA pixels (largeur × hauteur, row by row) scaled to w × h: each point is the mean of the
// area it covers, colours weighted by their opacity. The tool scales frames the same way,
// to the same bytes: the web view's own smoothing is its own.
export function redimensionner(donnees, largeur, hauteur, w, h) {
  const resultat = new Uint8ClampedArray(w * h * 4);
  const colonnes = parts(largeur, w);
  const lignes = parts(hauteur, h);
  const octet = (v) => Math.min(255, Math.max(0, Math.floor(v + 0.5)));
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      let aire = 0;
      let alpha = 0;
      const couleur = [0, 0, 0];
      for (const [sy, py] of lignes[y]) {
        for (const [sx, px] of colonnes[x]) {
          const poids = py * px;
          const p = (sy * largeur + sx) * 4;
          aire += poids;
          alpha += poids * donnees[p + 3];
          for (let c = 0; c < 3; c++) couleur[c] += poids * donnees[p + 3] * donnees[p + c];
        }
      }
      if (aire <= 0 || alpha <= 0) continue;
      const q = (y * w + x) * 4;
      for (let c = 0; c < 3; c++) resultat[q + c] = octet(couleur[c] / alpha);
      resultat[q + 3] = octet(alpha / aire);
    }
  }
  return resultat;
}

// The 11 rows of one 48-column page holding a frame's lit rows at its place.
export function pageAnimation(figure, cadre) {
  return Array.from({ length: L }, (_, y) => {
    const ligne = y >= cadre.haut && y < cadre.haut + cadre.hauteur ? figure[y - cadre.haut] : '';
    return ligne + '.'.repeat(PAGE - ligne.length);
  });
}

// A frame (RGBA pixels at its own size) as its page: scaled into its place, thresholded.
export function pageDeLImage(donnees, largeur, hauteur) {
  const cadre = cadreAnime(largeur, hauteur);
  const petite = redimensionner(donnees, largeur, hauteur, cadre.largeur, cadre.hauteur);
  return pageAnimation(seuillerPixels(petite, cadre.largeur, cadre.hauteur), cadre);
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
