import { annoncer } from './annonces.js';
import { indexParTouche } from './touches.js';
import { COULEUR_BADGE, COULEUR_HALO, COULEUR_LED_ALLUMEE, COULEUR_LED_ETEINTE, L, W } from './vocabulaire.js';

// View helpers: elements found and built, the status line, the LED matrix drawn on a
// canvas, groups of buttons chosen with the arrows.

export function el(id) {
  return document.getElementById(id);
}

// An element built from values: its attributes, then its children, each a node or a text
// (put in as text, never read as markup). Null and false children are left out.
export function noeud(balise, attributs, ...enfants) {
  const element = document.createElement(balise);
  for (const [nom, valeur] of Object.entries(attributs ?? {})) element.setAttribute(nom, valeur);
  element.append(...enfants.filter((enfant) => enfant !== null && enfant !== false));
  return element;
}

// The status line, read out at each sentence written: an error interrupts the screen
// reader, anything else waits for it.
export function statut(texte, type) {
  const ligne = el('statut-texte');
  ligne.textContent = texte;
  ligne.className = type === 'ok' || type === 'erreur' ? type : '';
  annoncer(texte, type === 'erreur' ? 'assertive' : 'polite');
}

// The web engine of Qt 6.4 does not pass on to screen readers a change of the options of a
// closed list (<select>): added, removed or renamed, they stay as it first showed them, in
// the language of the page before its translation. Put back in its own place, the list is
// read again whole; the focus stays on it when it had it.
export function relireListe(liste) {
  const avaitLeFocus = document.activeElement === liste;
  liste.parentNode.insertBefore(liste, liste.nextSibling);
  if (avaitLeFocus) liste.focus();
}

// Draws 11 × 44 LEDs of `cellule` pixels each, lit where pixel(x, y) is true: the preview
// and the thumbnails.
export function dessinerMatrice(ctx, pixel, cellule, rayon) {
  ctx.fillStyle = COULEUR_BADGE;
  ctx.fillRect(0, 0, ctx.canvas.width, ctx.canvas.height);
  const moitie = cellule / 2;
  // Setting a colour costs a parse: set it only when it changes.
  let couleur = COULEUR_BADGE;
  const peindre = (c) => {
    if (c !== couleur) ctx.fillStyle = couleur = c;
  };
  for (let y = 0; y < L; y++) {
    for (let x = 0; x < W; x++) {
      const cx = x * cellule + moitie;
      const cy = y * cellule + moitie;
      const allume = !!pixel(x, y);
      if (allume) {
        peindre(COULEUR_HALO);
        ctx.beginPath();
        ctx.arc(cx, cy, 1.7 * rayon, 0, 2 * Math.PI);
        ctx.fill();
      }
      peindre(allume ? COULEUR_LED_ALLUMEE : COULEUR_LED_ETEINTE);
      ctx.beginPath();
      ctx.arc(cx, cy, rayon, 0, 2 * Math.PI);
      ctx.fill();
    }
  }
}

// Marks the chosen button of a group. A tab or a radio button says so to screen readers
// and is the group's one Tab stop; the arrows reach the others (brancherFleches).
export function marquerActif(conteneur, selecteur, attribut, valeur) {
  for (const bouton of conteneur.querySelectorAll(selecteur)) {
    const actif = bouton.dataset[attribut] === valeur;
    bouton.classList.toggle('actif', actif);
    const role = bouton.getAttribute('role');
    if (role === 'tab' || role === 'radio') {
      bouton.setAttribute(role === 'tab' ? 'aria-selected' : 'aria-checked', String(actif));
      bouton.tabIndex = actif ? 0 : -1;
    } else {
      bouton.setAttribute('aria-pressed', String(actif));
    }
  }
}

// The arrow keys, Home and End in a group of buttons choose the next one, as in a group
// of radio buttons: it takes the focus and is pressed.
export function brancherFleches(conteneur, selecteur) {
  conteneur.addEventListener('keydown', (e) => {
    const boutons = [...conteneur.querySelectorAll(selecteur)];
    const i = boutons.indexOf(e.target);
    if (i < 0) return;
    const j = indexParTouche(i, boutons.length, e.key);
    if (j === null) return;
    e.preventDefault();
    boutons[j].focus();
    boutons[j].click();
  });
}

// A toolbar (role "toolbar"): one Tab stop, the button last reached; the arrow keys, Home
// and End move the focus from button to button without pressing any.
export function brancherBarre(conteneur, selecteur) {
  const boutons = () => [...conteneur.querySelectorAll(selecteur)];
  const arreter = (bouton) => {
    for (const b of boutons()) b.tabIndex = b === bouton ? 0 : -1;
  };
  arreter(boutons()[0]);
  conteneur.addEventListener('focusin', (e) => {
    if (boutons().includes(e.target)) arreter(e.target);
  });
  conteneur.addEventListener('keydown', (e) => {
    const liste = boutons();
    const i = liste.indexOf(e.target);
    if (i < 0) return;
    const j = indexParTouche(i, liste.length, e.key);
    if (j === null) return;
    e.preventDefault();
    liste[j].focus();
  });
}
