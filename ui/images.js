import { nombreEcrit, t, tn } from './langue.js';
import { L, LARGEURS, PAGE, SEUIL, W } from './vocabulaire.js';

// Pictures as values: their widths and words, the threshold of an imported picture, the
// cells of a drawing. Nothing here touches the document: the editor is in dessin.js.

// "44 colonnes (1 écran)", "2 images (96 colonnes)", "512 colonnes".
export function libelleLargeur(w) {
  const colonnes = nombreEcrit(w);
  if (w === W) return t('{colonnes} colonnes (1 écran)', { colonnes });
  if (w % PAGE === 0) {
    const n = w / PAGE;
    return tn('{images} image ({colonnes} colonnes)', '{images} images ({colonnes} colonnes)', n, {
      images: nombreEcrit(n),
      colonnes,
    });
  }
  return tn('{colonnes} colonne', '{colonnes} colonnes', w, { colonnes });
}

// The picture's width: its longest row among the eleven, as the engine counts it, so that
// no column the badge receives is left out of the grid.
export function largeurImage(lignes) {
  let w = 0;
  for (const ligne of (lignes || []).slice(0, L)) w = Math.max(w, [...String(ligne)].length);
  return w;
}

// The smallest offered width that holds w columns; w itself beyond the largest.
export function largeurOfferte(w) {
  return LARGEURS.find((l) => l >= w) ?? w;
}

// The entry of the width list that a picture shows.
export function largeurImageSelect(lignes) {
  return LARGEURS.find((l) => l >= Math.max(W, largeurImage(lignes))) ?? LARGEURS[LARGEURS.length - 1];
}

// Eleven rows, each padded with "." and cut to w columns.
export function fixerLargeur(lignes, w) {
  return Array.from({ length: L }, (_, y) => {
    const ligne = [...String((lignes && lignes[y]) ?? '')].slice(0, w).join('');
    return ligne + '.'.repeat(Math.max(0, w - [...ligne].length));
  });
}

// The picture's width in LED columns once scaled to 11 rows: at least 1, at most 512.
export function largeurImportee(largeur, hauteur) {
  return Math.min(LARGEURS[LARGEURS.length - 1], Math.max(1, Math.floor((largeur * L) / hauteur + 0.5)));
}

// Lights the figure of a picture already scaled to w × 11 (RGBA bytes, row by row),
// whichever way round it is drawn: on a light background the dark points, on a dark one
// the light points. Transparent points (alpha below 128) are background and stay off.
// When they make up most of the picture, the drawn part is the figure itself, so the
// background counts as the opposite of the drawn part's mean; otherwise the drawn part
// holds the background and its mean is the background's lightness. (Counting transparent
// points as black would leave a dark logo on a transparent background with no point lit.)
// `h` rows (11 for a still picture, fewer for a frame wider than the screen); `seuil`
// divides dark from light (the tool's --seuil), the alpha threshold staying SEUIL.
export function seuillerPixels(donnees, w, h = L, seuil = SEUIL) {
  const n = w * h;
  const luminance = new Float64Array(n);
  const opaque = new Uint8Array(n);
  let opaques = 0;
  let somme = 0;
  for (let i = 0; i < n; i++) {
    luminance[i] = 0.299 * donnees[4 * i] + 0.587 * donnees[4 * i + 1] + 0.114 * donnees[4 * i + 2];
    if (donnees[4 * i + 3] >= SEUIL) {
      opaque[i] = 1;
      opaques += 1;
      somme += luminance[i];
    }
  }
  const moyenne = opaques > 0 ? somme / opaques : 0;
  const fondTransparent = 2 * (n - opaques) >= n;
  const fondClair = fondTransparent ? moyenne < seuil : moyenne >= seuil;
  return Array.from({ length: h }, (_, y) => {
    let ligne = '';
    for (let x = 0; x < w; x++) {
      const i = y * w + x;
      const figure = fondClair ? luminance[i] < seuil : luminance[i] >= seuil;
      ligne += opaque[i] && figure ? '#' : '.';
    }
    return ligne;
  });
}

// The drawing grid's cell test: whether cell (x, y) of a picture is lit.
export function celluleAllumee(image, x, y) {
  return [...String(image.lignes[y] ?? '')][x] === '#';
}
