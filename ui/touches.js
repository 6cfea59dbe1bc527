import { largeurImage } from './images.js';
import { nombreEcrit, t, tn } from './langue.js';
import { L, PAGE } from './vocabulaire.js';

// The keyboard's moves in groups and in the drawing grid, and the words that stand for what
// a person sees (for screen readers). Nothing here touches the document.

// The choice that a key gives in a row of n choices, from choice i: the arrows move by
// one and wrap at both ends, Home and End go to the ends; null for any other key.
export function indexParTouche(i, n, touche) {
  switch (touche) {
    case 'ArrowLeft':
    case 'ArrowUp':
      return (i - 1 + n) % n;
    case 'ArrowRight':
    case 'ArrowDown':
      return (i + 1) % n;
    case 'Home':
      return 0;
    case 'End':
      return n - 1;
    default:
      return null;
  }
}

// The drawing cursor after a key, inside a picture of w columns and L rows: the arrows
// move by one cell and stop at the edges, Home and End go to the ends of the row; null for
// any other key.
export function curseurParTouche(curseur, w, touche) {
  const { x, y } = curseur;
  switch (touche) {
    case 'ArrowLeft':
      return { x: Math.max(0, x - 1), y };
    case 'ArrowRight':
      return { x: Math.min(w - 1, x + 1), y };
    case 'ArrowUp':
      return { x, y: Math.max(0, y - 1) };
    case 'ArrowDown':
      return { x, y: Math.min(L - 1, y + 1) };
    case 'Home':
      return { x: 0, y };
    case 'End':
      return { x: w - 1, y };
    default:
      return null;
  }
}

// The columns of a drawing w columns wide whose cells the page builds for screen readers and
// the keyboard: the page of 48 columns that holds column x (a drawing may be thousands of
// columns wide), as { debut, fin }, fin excluded.
export function colonnesDesCases(x, w) {
  if (!(w > 0)) return { debut: 0, fin: 0 };
  const debut = Math.floor(Math.max(0, Math.min(x, w - 1)) / PAGE) * PAGE;
  return { debut, fin: Math.min(w, debut + PAGE) };
}

// "colonne 3, ligne 5, allumée": a cell of the drawing grid, counted from 1, as its name.
export function annonceCellule(curseur, allumee) {
  const valeurs = { colonne: nombreEcrit(curseur.x + 1), ligne: nombreEcrit(curseur.y + 1) };
  return allumee ? t('colonne {colonne}, ligne {ligne}, allumée', valeurs) : t('colonne {colonne}, ligne {ligne}, éteinte', valeurs);
}

// What a message's previews show, in words: its text, or the drawing and its width.
export function descriptionContenu(contenu) {
  if (contenu.type === 'image') {
    const w = largeurImage(contenu.lignes);
    return tn('dessin de {colonnes} colonne', 'dessin de {colonnes} colonnes', w, { colonnes: nombreEcrit(w) });
  }
  return contenu.texte === '' ? t('message vide') : contenu.texte;
}
