import { ENTREE, INTERVALLES, L, MAINTIEN, PAGE, PAS_ANIMATION, TEMPS_NEIGE, W } from './vocabulaire.js';

// Preview sequences: the page's imitation of the badge's effects, worked out from a message's render alone.
// A sequence is a frame count `n` and a pixel function (frame, column, row). Nothing here
// touches the document or a timer: the player is in apercu.js.

// Lit when a render exists, column x + decalage is inside it and holds "#".
export function lignesVersFonction(r, decalage) {
  return (x, y) => {
    if (!r) return false;
    const s = x + decalage;
    return s >= 0 && s < r.largeur && y >= 0 && y < L && r.lignes[y][s] === '#';
  };
}

// Unsigned 32-bit hash that gives each falling point of `neige` its own delay.
export function hachage(n) {
  n = (n ^ 61 ^ (n >>> 16)) >>> 0;
  // n × 8 rather than a left shift: the same sum modulo 2³², and the page's text extraction
  // (xgettext) reads "<<" as the start of an XML literal and stops extracting there.
  n = (n + n * 8) >>> 0;
  n = (n ^ (n >>> 4)) >>> 0;
  n = Math.imul(n, 0x27d4eb2d) >>> 0;
  return (n ^ (n >>> 15)) >>> 0;
}

export function surLeBord(x, y) {
  return y === 0 || y === L - 1 || x === 0 || x === W - 1;
}

// Number of an edge LED along the border: the top row, the right column, the bottom row
// from the right, the left column from the bottom.
export function positionBordure(x, y) {
  if (y === 0) return x;
  if (x === W - 1) return 44 + y;
  if (y === L - 1) return 55 + (W - 1 - x);
  return 99 + (L - 1 - y);
}

// Vertical shift of a page at step t of `haut` and `bas`: it comes in over 11 steps,
// stands for MAINTIEN + 1 steps, then goes out.
export function decalageVertical(t) {
  if (t < ENTREE) return ENTREE - t;
  if (t < ENTREE + MAINTIEN) return 0;
  return -(t - ENTREE - MAINTIEN);
}

export function sequence(m, r) {
  const largeur = r ? r.largeur : 0;
  // The badge takes columns in blocks of 8: the scrolled width is whole blocks.
  const w = Math.ceil(largeur / 8) * 8;
  const np = Math.max(1, Math.ceil(largeur / PAGE));
  const colonne = (s, y) => !!r && s >= 0 && s < largeur && y >= 0 && y < L && r.lignes[y][s] === '#';
  const pixelPage = (p, x, y) => colonne(PAGE * p + x, y);

  // A paged effect: `par` steps per page, `image` of (page, step, x, y).
  const pagine = (par, image) => ({
    n: np * par,
    effet: (i, x, y) => image(Math.floor(i / par), i % par, x, y),
  });
  const neige = (p, t, x, y) => {
    for (let ty = 0; ty < L; ty++) {
      if (!pixelPage(p, x, ty)) continue;
      const d = hachage(31 * x + ty + 997 * p) % 16;
      if (t - d >= 0 && Math.min(ty, t - d - (L - ty)) === y) return true;
    }
    return false;
  };

  let choix;
  switch (m.effet) {
    case 'gauche':
      choix = { n: w + W, effet: (i, x, y) => colonne(x + i - W, y) };
      break;
    case 'droite':
      choix = { n: w + W, effet: (i, x, y) => colonne(x + w - i, y) };
      break;
    case 'haut':
      choix = pagine(2 * ENTREE + MAINTIEN, (p, t, x, y) => pixelPage(p, x, y - decalageVertical(t)));
      break;
    case 'bas':
      choix = pagine(2 * ENTREE + MAINTIEN, (p, t, x, y) => pixelPage(p, x, y + decalageVertical(t)));
      break;
    case 'fixe':
      choix = pagine(2 * MAINTIEN, (p, t, x, y) => pixelPage(p, x, y));
      break;
    case 'animation':
      choix = pagine(PAS_ANIMATION, (p, t, x, y) => pixelPage(p, x, y));
      break;
    case 'neige':
      choix = pagine(TEMPS_NEIGE + ENTREE + MAINTIEN, neige);
      break;
    case 'centre':
      choix = pagine(W + MAINTIEN, (p, t, x, y) => x <= t && pixelPage(p, x, y));
      break;
    default:
      choix = { n: 1, effet: () => false };
  }

  const effet = choix.effet;
  // The border, then blinking, then the effect; both switches are read at every frame.
  const pixel = (i, x, y) => {
    if (m.bordure && surLeBord(x, y)) return (positionBordure(x, y) + i) % 4 < 2;
    if (m.clignotement && Math.floor(i / PAS_ANIMATION) % 2 === 1) return false;
    return effet(i, x, y);
  };
  return { n: choix.n, pixel };
}

// Milliseconds per step at the message's speed, brought into 1..8 as the badge does.
export function intervalle(m) {
  const vitesse = Number.isInteger(m && m.vitesse) ? Math.min(8, Math.max(1, m.vitesse)) : 4;
  return INTERVALLES[vitesse - 1];
}
