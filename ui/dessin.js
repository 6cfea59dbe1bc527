import { annoncer } from './annonces.js';
import { etat, imageCourante, messageCourant } from './etat.js';
import { importerAnimation, ouvrirAnimation } from './decodage.js';
import { celluleAllumee, fixerLargeur, largeurImage, largeurImageSelect, largeurImportee, largeurOfferte, libelleLargeur, seuillerPixels } from './images.js';
import { t } from './langue.js';
import { modifie } from './liste.js';
import { copie, messageVide, pourMoteur } from './programme.js';
import { annonceCellule, colonnesDesCases, curseurParTouche } from './touches.js';
import { COULEUR_BADGE, COULEUR_COLONNES_CACHEES, COULEUR_CURSEUR, COULEUR_GRILLE_ETEINTE, COULEUR_LED_ALLUMEE, COULEUR_SEPARATEUR, L, LARGEURS, PAGE, TEXTE_IMAGE_ILLISIBLE, TEXTE_SANS_TEXTE, W } from './vocabulaire.js';
import { brancherFleches, el, marquerActif, noeud, statut } from './vue.js';

// The picture editor: the drawing grid (pointer and keyboard), its width, its tools, and
// pictures imported from a file or made from the message's text.
//
// The grid is drawn on a canvas, which the pointer paints on; over it lies a grid of cells
// (role "grid") that screen readers and the keyboard use: each cell is named by its column,
// its row and whether it is lit, and the cursor's cell is the grid's one Tab stop.


// Puts the picture of an answer that came back later on the message it was asked for:
// dropped when a load has replaced that message meanwhile, kept for the picture tab when
// the message has gone back to its text.
export function remplacerImage(m, lignes) {
  const k = etat.programme.messages.indexOf(m);
  if (k < 0) return;
  const image = { type: 'image', lignes };
  if (m.contenu.type !== 'image') {
    m._image = image;
    return;
  }
  m.contenu = image;
  if (k === etat.courant) remplirImage();
  modifie(k);
}

export function dessinerGrille() {
  const image = imageCourante();
  if (!image) return;
  const canvas = el('grille');
  const c = etat.grille.cellule;
  const w = largeurImage(image.lignes);
  canvas.width = c * w;
  canvas.height = c * L;
  const ctx = canvas.getContext('2d');
  ctx.fillStyle = COULEUR_BADGE;
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  const allumees = new Path2D();
  const eteintes = new Path2D();
  const rayon = 0.38 * c;
  const lignes = [];
  for (let y = 0; y < L; y++) {
    const ligne = [...String(image.lignes[y] ?? '')];
    lignes.push(ligne);
    for (let x = 0; x < w; x++) {
      const chemin = ligne[x] === '#' ? allumees : eteintes;
      const cx = x * c + c / 2;
      const cy = y * c + c / 2;
      chemin.moveTo(cx + rayon, cy);
      chemin.arc(cx, cy, rayon, 0, 2 * Math.PI);
    }
  }
  ctx.fillStyle = COULEUR_LED_ALLUMEE;
  ctx.fill(allumees);
  ctx.fillStyle = COULEUR_GRILLE_ETEINTE;
  ctx.fill(eteintes);
  for (let s = 0; s < w; s += PAGE) {
    const fin = Math.min(s + PAGE, w);
    if (w > W && s + W < fin) {
      ctx.fillStyle = COULEUR_COLONNES_CACHEES;
      ctx.fillRect((s + W) * c, 0, (fin - s - W) * c, canvas.height);
    }
    if (s > 0) {
      ctx.fillStyle = COULEUR_SEPARATEUR;
      ctx.fillRect(s * c - 1, 0, 2, canvas.height);
    }
  }
  // The keyboard cursor, while the keyboard drives the grid: a white square around its cell.
  const curseur = etat.grille.curseur;
  curseur.x = Math.max(0, Math.min(curseur.x, w - 1));
  majCases(lignes, w);
  const focus = document.activeElement;
  if (el('grille-cases').contains(focus) && (etat.grille.clavier || focus.matches(':focus-visible'))) {
    ctx.strokeStyle = COULEUR_CURSEUR;
    ctx.lineWidth = 2;
    ctx.strokeRect(curseur.x * c + 1, curseur.y * c + 1, c - 2, c - 2);
  }
}

// The cells over the canvas, for the columns of the cursor's page only (colonnesDesCases):
// their names follow the picture, and the cursor's cell alone is reached by Tab. `lignes`
// holds the picture's rows, each a list of characters, `w` its width. The cells are built
// again only when their number changes; a focus they held goes to the cursor's cell.
function majCases(lignes, w) {
  const grille = el('grille-cases');
  const curseur = etat.grille.curseur;
  const { debut, fin } = colonnesDesCases(curseur.x, w);
  const n = fin - debut;
  const rangees = grille.children;
  let avaitLeFocus = false;
  if (rangees.length !== L || rangees[0].children.length !== n) {
    avaitLeFocus = grille.contains(document.activeElement);
    const nouvelles = [];
    for (let y = 0; y < L; y++) {
      const rangee = noeud('div', { role: 'row', class: 'rangee', 'aria-rowindex': String(y + 1) });
      for (let i = 0; i < n; i++) rangee.appendChild(noeud('div', { role: 'gridcell', class: 'case', tabindex: '-1' }));
      nouvelles.push(rangee);
    }
    etat.grille.reconstruction = true;
    grille.replaceChildren(...nouvelles);
  }
  grille.setAttribute('aria-colcount', String(w));
  // Laid over the canvas's columns debut to fin, whatever size the canvas is shown at.
  grille.style.left = w > 0 ? `${(100 * debut) / w}%` : '0';
  grille.style.width = w > 0 ? `${(100 * n) / w}%` : '0';
  for (let y = 0; y < L; y++) {
    const cases = rangees[y].children;
    for (let i = 0; i < n; i++) {
      const x = debut + i;
      const cellule = cases[i];
      const allumee = lignes[y][x] === '#';
      const cle = `${x} ${allumee}`;
      if (cellule.dataset.cle !== cle) {
        cellule.dataset.cle = cle;
        cellule.setAttribute('aria-colindex', String(x + 1));
        cellule.setAttribute('aria-label', annonceCellule({ x, y }, allumee));
      }
      const tabIndex = x === curseur.x && y === curseur.y ? 0 : -1;
      if (cellule.tabIndex !== tabIndex) cellule.tabIndex = tabIndex;
    }
  }
  if (avaitLeFocus) focaliserCurseur();
  etat.grille.reconstruction = false;
}

// The cursor's cell takes the focus, the frame scrolled only by montrerCurseur.
function focaliserCurseur() {
  const { x, y } = etat.grille.curseur;
  const grille = el('grille-cases');
  const rangee = grille.children[y];
  const premiere = rangee?.firstElementChild;
  if (!premiere) return;
  const debut = Number(premiere.getAttribute('aria-colindex')) - 1;
  rangee.children[x - debut]?.focus({ preventScroll: true });
}

// The width list and the grid of the current picture.
export function remplirImage() {
  const image = imageCourante();
  if (!image) return;
  el('largeur-image').value = String(largeurImageSelect(image.lignes));
  dessinerGrille();
}

export function choisirOutil(outil) {
  etat.grille.outil = outil;
  marquerActif(el('outils'), '.outil', 'outil', outil);
}

// Paints the cell under the pointer with the value chosen when it was pressed; the cell is
// found from the grid's displayed size, so that it holds when the grid is shown scaled.
export function peindre(e) {
  const image = imageCourante();
  if (!image) return;
  const canvas = el('grille');
  const boite = canvas.getBoundingClientRect();
  if (boite.width === 0 || boite.height === 0) return;
  const c = etat.grille.cellule;
  const x = Math.floor((((e.clientX - boite.left) / boite.width) * canvas.width) / c);
  const y = Math.floor((((e.clientY - boite.top) / boite.height) * canvas.height) / c);
  const w = largeurImage(image.lignes);
  if (x < 0 || y < 0 || x >= w || y >= L) return;
  etat.grille.curseur = { x, y };
  mettreCellule(image, x, y, etat.grille.valeur);
}

// Gives cell (x, y) of the picture the value asked; redraws and applies the change rule
// only when it changes.
export function mettreCellule(image, x, y, allumee) {
  if (celluleAllumee(image, x, y) === allumee) return;
  const w = largeurImage(image.lignes);
  const lignes = fixerLargeur(image.lignes, w);
  const ligne = [...lignes[y]];
  ligne[x] = allumee ? '#' : '.';
  lignes[y] = ligne.join('');
  image.lignes = lignes;
  dessinerGrille();
  modifie();
}

// Scrolls the grid's frame so that the cursor's cell is in sight.
export function montrerCurseur() {
  const canvas = el('grille');
  const cadre = canvas.closest('.cadre-grille');
  const boite = canvas.getBoundingClientRect();
  const vue = cadre.getBoundingClientRect();
  const largeur = (boite.width * etat.grille.cellule) / canvas.width;
  const gauche = boite.left + etat.grille.curseur.x * largeur;
  if (gauche < vue.left) cadre.scrollLeft -= vue.left - gauche + largeur;
  else if (gauche + largeur > vue.right) cadre.scrollLeft += gauche + largeur - vue.right + largeur;
}

// The grid from the keyboard: the arrows, Home and End move the cursor, Space (or Enter)
// turns its cell on or off.
export function surToucheGrille(e) {
  const image = imageCourante();
  if (!image || e.ctrlKey || e.metaKey || e.altKey) return;
  const curseur = etat.grille.curseur;
  if (e.key === ' ' || e.key === 'Enter') {
    e.preventDefault();
    etat.grille.clavier = true;
    // Toggling always changes the cell: mettreCellule redraws the grid, cursor included,
    // and renames the cell. The web engine of Qt 6.4 does not pass that new name on to
    // screen readers: the cell's new state is announced as well.
    const allumee = !celluleAllumee(image, curseur.x, curseur.y);
    mettreCellule(image, curseur.x, curseur.y, allumee);
    annoncer(annonceCellule(curseur, allumee));
    return;
  }
  const suivant = curseurParTouche(curseur, largeurImage(image.lignes), e.key);
  if (!suivant) return;
  e.preventDefault();
  etat.grille.clavier = true;
  etat.grille.curseur = suivant;
  dessinerGrille();
  focaliserCurseur();
  montrerCurseur();
}

export function surAppuiGrille(e) {
  if (!imageCourante()) return;
  etat.grille.clavier = false;
  etat.grille.appuye = true;
  etat.grille.valeur = etat.grille.outil === 'crayon' && e.button !== 2;
  el('grille').setPointerCapture(e.pointerId);
  peindre(e);
  // The keyboard goes on from the cell pressed.
  focaliserCurseur();
}

export function surDeplacementGrille(e) {
  if (etat.grille.appuye) peindre(e);
}

export function surRelacheGrille() {
  etat.grille.appuye = false;
}

export function changerLargeur() {
  const image = imageCourante();
  if (!image) return;
  image.lignes = fixerLargeur(image.lignes, parseInt(el('largeur-image').value, 10));
  dessinerGrille();
  modifie();
}

export function effacerImage() {
  const image = imageCourante();
  if (!image) return;
  image.lignes = fixerLargeur([], largeurImage(image.lignes));
  dessinerGrille();
  modifie();
}

// Every "#" becomes "." and everything else "#", over the whole width.
export function inverserImage() {
  const image = imageCourante();
  if (!image) return;
  const w = largeurImage(image.lignes);
  image.lignes = fixerLargeur(image.lignes, w).map((ligne) =>
    [...ligne].map((car) => (car === '#' ? '.' : '#')).join(''),
  );
  dessinerGrille();
  modifie();
}

// The remembered text, rendered as a scrolling message, becomes the drawing.
export async function texteVersDessin() {
  const m = messageCourant();
  const texte = m._texte;
  if (!texte || texte.type !== 'texte' || !texte.texte) {
    statut(t(TEXTE_SANS_TEXTE), 'erreur');
    return;
  }
  const message = pourMoteur({ ...messageVide(), contenu: copie(texte) });
  let rendu;
  try {
    rendu = await window.hote.invoquer('rendre', { message });
  } catch {
    return;
  }
  remplacerImage(m, fixerLargeur(rendu.lignes, largeurOfferte(Math.max(W, rendu.largeur))));
}

export function chargerImage(url) {
  return new Promise((resoudre, rejeter) => {
    const img = new Image();
    img.onload = () => resoudre(img);
    img.onerror = () => rejeter(new Error(TEXTE_IMAGE_ILLISIBLE));
    img.src = url;
  });
}

// Scales the picture to 11 rows (at most 512 columns) and lights its figure.
export function seuillerImage(img) {
  const hauteur = img.naturalHeight;
  const largeur = img.naturalWidth;
  if (!(hauteur > 0 && largeur > 0)) throw new Error(TEXTE_IMAGE_ILLISIBLE);
  const w = largeurImportee(largeur, hauteur);
  const surface = document.createElement('canvas');
  surface.width = w;
  surface.height = L;
  const ctx = surface.getContext('2d');
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = 'high';
  ctx.drawImage(img, 0, 0, w, L);
  return seuillerPixels(ctx.getImageData(0, 0, w, L).data, w);
}

// An animated picture goes through the animation import (decodage.js); a still one is read
// through a temporary blob URL, released in every case.
export async function importerImage(fichier) {
  const m = messageCourant();
  let animation;
  try {
    animation = await ouvrirAnimation(fichier);
  } catch {
    statut(t(TEXTE_IMAGE_ILLISIBLE), 'erreur');
    return;
  }
  if (animation) return importerAnimation(animation, m, remplacerImage);
  const url = URL.createObjectURL(fichier);
  try {
    const lignes = seuillerImage(await chargerImage(url));
    remplacerImage(m, fixerLargeur(lignes, largeurOfferte(largeurImage(lignes))));
  } catch {
    statut(t(TEXTE_IMAGE_ILLISIBLE), 'erreur');
  } finally {
    URL.revokeObjectURL(url);
  }
}

export function surFichierImage() {
  const entree = el('fichier-image');
  const fichier = entree.files && entree.files[0];
  // Cleared at once, so that choosing the same file again is a change.
  entree.value = '';
  if (fichier) return importerImage(fichier);
  return Promise.resolve();
}

export function construirePanneauImage() {
  const liste = el('largeur-image');
  for (const w of LARGEURS) {
    const option = document.createElement('option');
    option.value = String(w);
    option.textContent = libelleLargeur(w);
    liste.appendChild(option);
  }
  liste.addEventListener('change', changerLargeur);
  for (const bouton of el('outils').querySelectorAll('.outil')) {
    bouton.addEventListener('click', () => choisirOutil(bouton.dataset.outil));
  }
  brancherFleches(el('outils'), '.outil');
  choisirOutil(etat.grille.outil);
  el('btn-importer-image').addEventListener('click', () => el('fichier-image').click());
  el('fichier-image').addEventListener('change', surFichierImage);
  el('btn-texte-vers-image').addEventListener('click', texteVersDessin);
  el('btn-inverser').addEventListener('click', inverserImage);
  el('btn-effacer-image').addEventListener('click', effacerImage);
  const canvas = el('grille');
  canvas.addEventListener('pointerdown', surAppuiGrille);
  canvas.addEventListener('pointermove', surDeplacementGrille);
  canvas.addEventListener('pointerup', surRelacheGrille);
  canvas.addEventListener('pointercancel', surRelacheGrille);
  canvas.addEventListener('lostpointercapture', surRelacheGrille);
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  // A press on the canvas, which takes no focus, must not take it from the cell it gives
  // the focus to.
  canvas.addEventListener('mousedown', (e) => e.preventDefault());
  const cases = el('grille-cases');
  cases.addEventListener('keydown', surToucheGrille);
  // Entering and leaving the grid shows and hides the cursor; the cells built again
  // (majCases) pass the focus on without either.
  cases.addEventListener('focusin', (e) => {
    if (!etat.grille.reconstruction && !cases.contains(e.relatedTarget)) dessinerGrille();
  });
  cases.addEventListener('focusout', (e) => {
    if (etat.grille.reconstruction || cases.contains(e.relatedTarget)) return;
    etat.grille.clavier = false;
    dessinerGrille();
  });
}
