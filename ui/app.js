// Lumivane LED Badge: the page's script.
//
// The page holds the working programme (the eight messages), draws the LED previews and
// reaches the application only through `window.hote` (invoquer, ecouter, and the two file
// dialogs). Every bitmap comes from the `rendre` command; nothing here knows the badge's
// fonts or protocol.
//
// It reads from top to bottom: the page's vocabulary, the one object `etat` that holds all
// that changes while the page runs, the logic without the DOM, the view helpers, one
// section per feature, and last the start-up wiring. Every function that touches neither
// the document, a canvas, a timer nor the host is in "Logic without the DOM". All stay at
// the top level so that tests can reach them: the end-to-end tests from the page, the
// page tests (tests/page) by running this script without a window, where they call only
// the logic without the DOM.
'use strict';

// ===== Vocabulary and constants
// Some are copies of the engine's own tables and sentences, kept here so that the page
// answers at once: the font and effect names, the scrolling effects, the no-badge sentence
// (and, in the logic below, the default message and the gauge's wording). The end-to-end
// test tests/e2e/copies.test.mjs compares each with the engine.

const N = 8;
const L = 11;
const W = 44;
const PAGE = 48;
const MAINTIEN = 26;
const INTERVALLES = [94, 87, 80, 73, 67, 60, 53, 46];
const LARGEURS = [44, 48, 96, 144, 192, 288, 384, 512];
const DELAI_SAUVEGARDE = 600;
const DELAI_CAPACITE = 150;
const DELAI_SONDAGE_BADGE = 1500;
const DELAI_MASQUAGE_PROGRESSION = 1500;

// Steps of each effect's phases in the preview.
const ENTREE = L; // a page moving in or out one row per step
const TEMPS_NEIGE = 16; // the latest a falling point may start, in steps
const PAS_ANIMATION = 7; // steps per page of `animation`, also the half-period of blinking
// Alpha and lightness threshold of imported pictures (0..255).
const SEUIL = 128;

const EFFETS = [
  { id: 'gauche', libelle: N_('Vers la gauche'), icone: '←' },
  { id: 'droite', libelle: N_('Vers la droite'), icone: '→' },
  { id: 'haut', libelle: N_('Vers le haut'), icone: '↑' },
  { id: 'bas', libelle: N_('Vers le bas'), icone: '↓' },
  { id: 'fixe', libelle: N_('Fixe'), icone: '■' },
  { id: 'animation', libelle: N_('Animation'), icone: '✦' },
  { id: 'neige', libelle: N_('Neige'), icone: '❄' },
  { id: 'centre', libelle: N_('Page par page'), icone: '▤' },
];

const EFFETS_DEFILANTS = ['gauche', 'droite'];

const SYMBOLES = ['♥', '★', '☺', '♪', '♫', '€', '←', '→', '↑', '↓', '✓', '«', '»', '°', '…'];
// What a screen reader says for each symbol button (translated where it is given).
const NOMS_SYMBOLES = {
  '♥': N_('cœur'),
  '★': N_('étoile'),
  '☺': N_('visage souriant'),
  '♪': N_('note de musique'),
  '♫': N_('notes de musique'),
  '€': N_('euro'),
  '←': N_('flèche vers la gauche'),
  '→': N_('flèche vers la droite'),
  '↑': N_('flèche vers le haut'),
  '↓': N_('flèche vers le bas'),
  '✓': N_('coche'),
  '«': N_('guillemet ouvrant'),
  '»': N_('guillemet fermant'),
  '°': N_('degré'),
  '…': N_('points de suspension'),
};

const POLICES = [
  { id: 'standard', libelle: N_('Standard'), aide: N_('Majuscules et minuscules, environ 7 caractères visibles') },
  { id: 'gras', libelle: N_('Gras'), aide: N_('Plus épais, plus lisible de loin') },
  { id: 'grand', libelle: N_('GRAND'), aide: N_('Grandes majuscules sur toute la hauteur') },
  { id: 'petite', libelle: N_('Petite'), aide: N_('Plus étroite : 8 caractères par écran') },
  { id: 'ronde', libelle: N_('Ronde'), aide: N_('Arrondie et moderne') },
  { id: 'machine', libelle: N_('Machine'), aide: N_('Style machine à écrire') },
  { id: 'large', libelle: N_('Large'), aide: N_('Épaisse, très visible de loin (plus large)') },
  { id: 'haute', libelle: N_('Haute'), aide: N_('La plus haute et la plus épaisse (plus large)') },
  { id: 'etroite', libelle: N_('Fine'), aide: N_('Fine et aérée') },
];

// LED drawing colours: the badge, its LEDs and their glow; the drawing grid's unlit
// cells, the columns the badge does not show, the page separators and the keyboard cursor.
const COULEUR_BADGE = '#14161d';
const COULEUR_LED_ALLUMEE = '#ff8a2a';
const COULEUR_LED_ETEINTE = '#2a2422';
const COULEUR_HALO = 'rgba(255, 120, 20, 0.28)';
const COULEUR_GRILLE_ETEINTE = '#2f2926';
const COULEUR_COLONNES_CACHEES = 'rgba(255, 255, 255, 0.10)';
const COULEUR_SEPARATEUR = 'rgba(255, 255, 255, 0.35)';
const COULEUR_CURSEUR = '#ffffff';

// Sentences and names shown by the page.
const SITE_VENDEUR = 'lumivane.example';
const ADRESSE_ASSISTANCE = 'support@lumivane.example';
// These are read before the catalogue arrives: marked N_() here, translated by t() where
// they are shown.
const TEXTE_TIENT = N_('Vos messages tiennent dans la mémoire du badge.');
const TEXTE_TROP_LONG = N_(
  'Vos messages sont trop longs pour la mémoire du badge (environ 80 caractères au total). ' +
    'Raccourcissez-les ou décochez « Envoyer » sur un message.',
);
const LIBELLES_ETAT = {
  absent: N_('Aucun badge détecté'),
  connecte: N_('Badge connecté'),
  plusieurs: N_('Plusieurs badges branchés'),
};
const TEXTE_AUCUN_BADGE = N_('Aucun badge détecté. Branchez votre badge LED sur un port USB.');
const TEXTE_SANS_TEXTE = N_("Écrivez d'abord un texte dans l'onglet « Texte ».");
const TEXTE_IMAGE_ILLISIBLE = N_('Cette image ne peut pas être ouverte.');

// ===== State of the page
// Everything that changes while the page runs, and nothing else.

const etat = {
  // The language the application decided and its catalogue, set once at start (French,
  // the language of the texts below, needs none).
  langue: { code: 'fr', textes: {}, pluriels: {} },
  programme: nouveauProgramme(),
  courant: 0,
  debug: false,
  envoiEnCours: false,
  // The last render of each message, and the number of its latest request: an answer
  // that is not for the latest request is dropped.
  rendus: new Array(N).fill(null),
  jetonRendu: new Array(N).fill(0),
  // The render each thumbnail shows (undefined: not drawn yet): a thumbnail is drawn
  // again only when its render changed, not at each key press.
  miniatures: new Array(N).fill(undefined),
  minuterieSauvegarde: null,
  // The preview player: its drawing surface, pending step, queue, played message,
  // sequence and loop.
  apercu: {
    ctx: null,
    minuterie: null,
    file: [],
    message: null,
    seq: null,
    i: 0,
    boucle: false,
    boucleListe: [],
  },
  // The drawing grid of the picture editor, with its keyboard cursor (column, row) and
  // whether the keyboard drives it (the cursor is drawn only then).
  grille: { cellule: 16, outil: 'crayon', appuye: false, valeur: true, curseur: { x: 0, y: 0 }, clavier: false },
  // Memory gauge: the pending query, and whether the last answer was over the limit.
  minuterieCapacite: null,
  capaciteDepassee: false,
  // Badge indicator: the last state shown, the pending poll, whether polling has begun.
  dernierEtat: null,
  minuterieBadge: null,
  surveillanceLancee: false,
  // Counts the sends begun, so that a badge answer asked before a send is not shown
  // after it.
  numeroEnvoi: 0,
  minuterieProgression: null,
  // Modals are shown one after the other: a second one waits until the first is closed.
  fileModales: Promise.resolve(),
};

// ===== Logic without the DOM
// Nothing in this section reads or writes the document, a canvas or a timer, or calls the
// host. All take values only, except those of "Reading the state", which read `etat` and
// change nothing.

// ----- Texts in the user's language
// Every text the user reads is written here in French and goes through t() (or tn() when
// it depends on a number) where it is shown; N_() marks a text that a table holds and
// that t() translates where it is shown. A text that holds values has named places,
// "{nom}", so that a translator sees the whole sentence. scripts/traductions.py extracts
// these calls, and the texts of index.html marked data-t and data-t-attr, into po/.

function N_(texte) {
  return texte;
}

// The text with each place {nom} replaced by valeurs[nom], in one pass; "{{" and "}}"
// write a brace; a place without a value stays as it is.
function remplirTexte(texte, valeurs) {
  return texte.replace(/\{\{|\}\}|\{([A-Za-z_][A-Za-z0-9_]*)\}/g, (tout, nom) => {
    if (tout === '{{') return '{';
    if (tout === '}}') return '}';
    return Object.hasOwn(valeurs, nom) ? String(valeurs[nom]) : tout;
  });
}

function t(texte, valeurs = {}) {
  const traduit = etat.langue.textes[texte];
  return remplirTexte(typeof traduit === 'string' && traduit !== '' ? traduit : texte, valeurs);
}

// The catalogue's plural forms are in the order of the language's plural categories as
// Intl names them (zero, one, two, few, many, other), the last form standing for those
// beyond. Without a catalogue entry, the French source: singular for 0 and 1.
const ORDRE_CATEGORIES = ['zero', 'one', 'two', 'few', 'many', 'other'];

// The plural rules of a language, its categories in the catalogue's order, and its number
// format: made once per language, since the gauge words a number at each change.
const FORMES_DES_LANGUES = new Map();
function formesDe(code) {
  if (!FORMES_DES_LANGUES.has(code)) {
    const regles = new Intl.PluralRules(code);
    const categories = ORDRE_CATEGORIES.filter((c) => regles.resolvedOptions().pluralCategories.includes(c));
    const nombres = new Intl.NumberFormat(code, { useGrouping: false });
    FORMES_DES_LANGUES.set(code, { regles, categories, nombres });
  }
  return FORMES_DES_LANGUES.get(code);
}

function tn(singulier, pluriel, n, valeurs = {}) {
  const formes = etat.langue.pluriels[singulier];
  let texte;
  if (Array.isArray(formes) && formes.length > 0 && formes.every((f) => f !== '')) {
    const { regles, categories } = formesDe(etat.langue.code);
    const rang = categories.indexOf(regles.select(n));
    texte = formes[Math.min(Math.max(rang, 0), formes.length - 1)];
  } else {
    texte = formesDe('fr').regles.select(n) === 'one' ? singulier : pluriel;
  }
  return remplirTexte(texte, valeurs);
}

// A number as the user's language writes it (its digits, its decimal sign), without digit
// groups: the application writes its own counts without them, so the page's gauge words a
// count as the command-line tool does, and "1250 colonnes" stays as French has always read.
function nombreEcrit(n) {
  return formesDe(etat.langue.code).nombres.format(n);
}

// A translated text cut at its places, for a sentence that holds elements (a word in bold):
// a list of texts and of the values given, in the translation's order, ready for noeud(),
// as in noeud('p', {}, ...morceaux(t('… {mot} …'), { mot: noeud('b', {}, …) })). A place
// without a value stays as it is written; braces as in remplirTexte.
function morceaux(texte, valeurs) {
  const liste = [];
  const ajouterTexte = (bout) => {
    if (bout === '') return;
    if (typeof liste[liste.length - 1] === 'string') liste[liste.length - 1] += bout;
    else liste.push(bout);
  };
  let fin = 0;
  for (const trouve of texte.matchAll(/\{\{|\}\}|\{([A-Za-z_][A-Za-z0-9_]*)\}/g)) {
    ajouterTexte(texte.slice(fin, trouve.index));
    fin = trouve.index + trouve[0].length;
    const [tout, nom] = trouve;
    if (tout === '{{') ajouterTexte('{');
    else if (tout === '}}') ajouterTexte('}');
    else if (!Object.hasOwn(valeurs, nom)) ajouterTexte(tout);
    else if (typeof valeurs[nom] === 'string' || typeof valeurs[nom] === 'number') ajouterTexte(String(valeurs[nom]));
    else liste.push(valeurs[nom]);
  }
  ajouterTexte(texte.slice(fin));
  return liste;
}

// ----- Messages and figures

function messageVide() {
  return {
    contenu: { type: 'texte', texte: '', police: 'standard' },
    effet: 'gauche',
    vitesse: 4,
    clignotement: false,
    bordure: false,
    actif: true,
  };
}

function nouveauProgramme() {
  return { nom: '', messages: Array.from({ length: N }, messageVide) };
}

function copie(valeur) {
  return JSON.parse(JSON.stringify(valeur));
}

// The message without the page-only members (`_texte`, `_image`), as a fresh copy.
function messagePropre(m) {
  const { _texte, _image, ...reste } = m;
  return copie(reste);
}

// The message as the engine receives it: a text content never carries `ordi` there.
function pourMoteur(m) {
  if (m.contenu && m.contenu.type === 'texte' && 'ordi' in m.contenu) {
    const { ordi, ...contenu } = m.contenu;
    return { ...m, contenu };
  }
  return m;
}

function aUnPointAllume(r) {
  return !!r && Array.isArray(r.lignes) && r.lignes.some((ligne) => ligne.includes('#'));
}

function nombreDeCaracteres(texte) {
  return [...texte].length;
}

// A rejection of the host carries the sentence itself; anything else is shown as text.
function texteErreur(e) {
  if (typeof e === 'string') return e;
  if (e && typeof e.message === 'string') return e.message;
  return String(e);
}

// round(a / b × 100) with halves upward, in whole numbers (no floating-point drift).
function pourcentage(a, b) {
  return Math.floor((200 * a + b) / (2 * b));
}

// The memory use as the gauge words it beside "Mémoire du badge": the percentage rounded
// half up and the characters still free at about 6 columns each, or "trop long !".
function texteMemoire(total, max) {
  if (total > max) return t('trop long !');
  const reste = Math.floor(((max - total) * 8) / 6);
  return tn('{pourcentage} % · encore ≈ {reste} caractère', '{pourcentage} % · encore ≈ {reste} caractères', reste, {
    pourcentage: nombreEcrit(pourcentage(total, max)),
    reste: nombreEcrit(reste),
  });
}

// ----- Preview sequences
// The page's imitation of the badge's effects, worked out from a message's render alone.
// A sequence is a frame count `n` and a pixel function (frame, column, row).

// Lit when a render exists, column x + decalage is inside it and holds "#".
function lignesVersFonction(r, decalage) {
  return (x, y) => {
    if (!r) return false;
    const s = x + decalage;
    return s >= 0 && s < r.largeur && y >= 0 && y < L && r.lignes[y][s] === '#';
  };
}

// Unsigned 32-bit hash that gives each falling point of `neige` its own delay.
function hachage(n) {
  n = (n ^ 61 ^ (n >>> 16)) >>> 0;
  // n × 8 rather than a left shift: the same sum modulo 2³², and the page's text extraction
  // (xgettext) reads "<<" as the start of an XML literal and stops extracting there.
  n = (n + n * 8) >>> 0;
  n = (n ^ (n >>> 4)) >>> 0;
  n = Math.imul(n, 0x27d4eb2d) >>> 0;
  return (n ^ (n >>> 15)) >>> 0;
}

function surLeBord(x, y) {
  return y === 0 || y === L - 1 || x === 0 || x === W - 1;
}

// Number of an edge LED along the border: the top row, the right column, the bottom row
// from the right, the left column from the bottom.
function positionBordure(x, y) {
  if (y === 0) return x;
  if (x === W - 1) return 44 + y;
  if (y === L - 1) return 55 + (W - 1 - x);
  return 99 + (L - 1 - y);
}

// Vertical shift of a page at step t of `haut` and `bas`: it comes in over 11 steps,
// stands for MAINTIEN + 1 steps, then goes out.
function decalageVertical(t) {
  if (t < ENTREE) return ENTREE - t;
  if (t < ENTREE + MAINTIEN) return 0;
  return -(t - ENTREE - MAINTIEN);
}

function sequence(m, r) {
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
function intervalle(m) {
  const vitesse = Number.isInteger(m && m.vitesse) ? Math.min(8, Math.max(1, m.vitesse)) : 4;
  return INTERVALLES[vitesse - 1];
}

// ----- Pictures: widths, thresholds, cells

// "44 colonnes (1 écran)", "2 images (96 colonnes)", "512 colonnes".
function libelleLargeur(w) {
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
function largeurImage(lignes) {
  let w = 0;
  for (const ligne of (lignes || []).slice(0, L)) w = Math.max(w, [...String(ligne)].length);
  return w;
}

// The smallest offered width that holds w columns; w itself beyond the largest.
function largeurOfferte(w) {
  return LARGEURS.find((l) => l >= w) ?? w;
}

// The entry of the width list that a picture shows.
function largeurImageSelect(lignes) {
  return LARGEURS.find((l) => l >= Math.max(W, largeurImage(lignes))) ?? LARGEURS[LARGEURS.length - 1];
}

// Eleven rows, each padded with "." and cut to w columns.
function fixerLargeur(lignes, w) {
  return Array.from({ length: L }, (_, y) => {
    const ligne = [...String((lignes && lignes[y]) ?? '')].slice(0, w).join('');
    return ligne + '.'.repeat(Math.max(0, w - [...ligne].length));
  });
}

// The picture's width in LED columns once scaled to 11 rows: at least 1, at most 512.
function largeurImportee(largeur, hauteur) {
  return Math.min(LARGEURS[LARGEURS.length - 1], Math.max(1, Math.floor((largeur * L) / hauteur + 0.5)));
}

// Lights the figure of a picture already scaled to w × 11 (RGBA bytes, row by row),
// whichever way round it is drawn: on a light background the dark points, on a dark one
// the light points. Transparent points (alpha below 128) are background and stay off.
// When they make up most of the picture, the drawn part is the figure itself, so the
// background counts as the opposite of the drawn part's mean; otherwise the drawn part
// holds the background and its mean is the background's lightness. (Counting transparent
// points as black would leave a dark logo on a transparent background with no point lit.)
function seuillerPixels(donnees, w) {
  const n = w * L;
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
  const fondClair = fondTransparent ? moyenne < SEUIL : moyenne >= SEUIL;
  return Array.from({ length: L }, (_, y) => {
    let ligne = '';
    for (let x = 0; x < w; x++) {
      const i = y * w + x;
      const figure = fondClair ? luminance[i] < SEUIL : luminance[i] >= SEUIL;
      ligne += opaque[i] && figure ? '#' : '.';
    }
    return ligne;
  });
}

// The drawing grid's cell test: whether cell (x, y) of a picture is lit.
function celluleAllumee(image, x, y) {
  return [...String(image.lignes[y] ?? '')][x] === '#';
}

// ----- Keyboard and text alternatives

// The choice that a key gives in a row of n choices, from choice i: the arrows move by
// one and wrap at both ends, Home and End go to the ends; null for any other key.
function indexParTouche(i, n, touche) {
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
function curseurParTouche(curseur, w, touche) {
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

// "colonne 3, ligne 5, allumée": the cell under the drawing cursor, counted from 1.
function annonceCellule(curseur, allumee) {
  const valeurs = { colonne: nombreEcrit(curseur.x + 1), ligne: nombreEcrit(curseur.y + 1) };
  return allumee ? t('colonne {colonne}, ligne {ligne}, allumée', valeurs) : t('colonne {colonne}, ligne {ligne}, éteinte', valeurs);
}

// What a message's previews show, in words: its text, or the drawing and its width.
function descriptionContenu(contenu) {
  if (contenu.type === 'image') {
    const w = largeurImage(contenu.lignes);
    return tn('dessin de {colonnes} colonne', 'dessin de {colonnes} colonnes', w, { colonnes: nombreEcrit(w) });
  }
  return contenu.texte === '' ? t('message vide') : contenu.texte;
}

// ----- Reading the state

function messageCourant() {
  return etat.programme.messages[etat.courant];
}

// The current message's picture, or null while it shows a text.
function imageCourante() {
  const c = messageCourant().contenu;
  return c.type === 'image' ? c : null;
}

// The programme as the page stores it: session, named programmes, files.
function programmePropre() {
  return { nom: etat.programme.nom, messages: etat.programme.messages.map(messagePropre) };
}

// What `capacite` and `envoyer` receive.
function programmeMoteur() {
  const p = programmePropre();
  return { nom: p.nom, messages: p.messages.map(pourMoteur) };
}

// Empty: a text with no character, or a picture whose render is missing or all dark.
function estVide(k) {
  const c = etat.programme.messages[k].contenu;
  if (c.type === 'texte') return c.texte === '';
  return !aUnPointAllume(etat.rendus[k]);
}

function estEnvoye(k) {
  return etat.programme.messages[k].actif === true && !estVide(k);
}

// The summary under a thumbnail, a list of short labels: "← vitesse 4 · clignote · bordure".
function descriptionMessage(k) {
  const m = etat.programme.messages[k];
  const effet = EFFETS.find((e) => e.id === m.effet);
  const vitesse = t('{icone} vitesse {vitesse}', { icone: effet ? effet.icone : '?', vitesse: nombreEcrit(m.vitesse) });
  return [vitesse, m.clignotement && t('clignote'), m.bordure && t('bordure')].filter(Boolean).join(' · ');
}

// ===== View helpers

function el(id) {
  return document.getElementById(id);
}

// An element built from values: its attributes, then its children, each a node or a text
// (put in as text, never read as markup). Null and false children are left out.
function noeud(balise, attributs, ...enfants) {
  const element = document.createElement(balise);
  for (const [nom, valeur] of Object.entries(attributs ?? {})) element.setAttribute(nom, valeur);
  element.append(...enfants.filter((enfant) => enfant !== null && enfant !== false));
  return element;
}

function statut(texte, type) {
  const ligne = el('statut-texte');
  ligne.textContent = texte;
  ligne.className = type === 'ok' || type === 'erreur' ? type : '';
}

// Draws 11 × 44 LEDs of `cellule` pixels each, lit where pixel(x, y) is true: the preview
// and the thumbnails.
function dessinerMatrice(ctx, pixel, cellule, rayon) {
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
function marquerActif(conteneur, selecteur, attribut, valeur) {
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
function brancherFleches(conteneur, selecteur) {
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

// ----- Boxes

// The controls of a container that Tab reaches, in order.
function focalisables(conteneur) {
  const selecteur = 'button, input, select, textarea, [tabindex]:not([tabindex="-1"])';
  return [...conteneur.querySelectorAll(selecteur)].filter(
    (e) => !e.disabled && e.tabIndex >= 0 && e.getClientRects().length > 0,
  );
}

// Gives the focus back to what had it before a box opened, if it can still take it.
function rendreFocus(element) {
  if (!element || element === document.body || !element.isConnected) return;
  if (element.disabled || element.getClientRects().length === 0) return;
  element.focus();
}

// The box's content is a node or a list of nodes (a text among them is shown as text).
function ouvrirModale(titre, contenu, boutons) {
  return new Promise((resoudre) => {
    const fond = el('modale');
    const boite = fond.querySelector('.boite');
    // An entry of the menu, closed by now, gives the focus back to the menu's button.
    const ouvreur = el('menu-plus').contains(document.activeElement) ? el('btn-plus') : document.activeElement;
    el('modale-titre').textContent = titre;
    el('modale-corps').replaceChildren(...[contenu].flat());
    const actions = el('modale-actions');
    actions.textContent = '';
    const champ = el('modale-corps').querySelector('input[type="text"], input:not([type]), textarea');
    // Escape answers as the button that gives up (value false), or as the only button of a
    // box that just informs; it never ends a send.
    const renoncer = boutons.find((b) => b.valeur === false) ?? (boutons.length === 1 ? boutons[0] : null);
    let boutonRenoncer = null;
    const clavier = (e) => {
      if (e.key === 'Escape') {
        e.preventDefault();
        if (boutonRenoncer && !etat.envoiEnCours) boutonRenoncer.click();
      } else if (e.key === 'Tab') {
        // The focus stays in the box: past its last control it goes back to the first.
        const liste = focalisables(boite);
        if (liste.length === 0) return;
        const i = liste.indexOf(document.activeElement);
        const suivant = e.shiftKey ? (i <= 0 ? liste.length - 1 : i - 1) : i < 0 || i === liste.length - 1 ? 0 : i + 1;
        e.preventDefault();
        liste[suivant].focus();
      }
    };
    for (const b of boutons) {
      const bouton = document.createElement('button');
      bouton.type = 'button';
      bouton.textContent = b.libelle;
      if (b.principal) bouton.classList.add('principal');
      if (b === renoncer) boutonRenoncer = bouton;
      bouton.addEventListener('click', () => {
        const choix = !('valeur' in b) ? true : b.valeur === 'champ' ? (champ ? champ.value : '') : b.valeur;
        document.removeEventListener('keydown', clavier, true);
        fond.hidden = true;
        actions.textContent = '';
        rendreFocus(ouvreur);
        resoudre(choix);
      });
      actions.appendChild(bouton);
    }
    document.addEventListener('keydown', clavier, true);
    fond.hidden = false;
    const dernier = actions.lastElementChild;
    if (champ) {
      champ.addEventListener('keydown', (e) => {
        if (e.key === 'Enter') {
          e.preventDefault();
          if (dernier) dernier.click();
        }
      });
      champ.focus();
      champ.select();
    } else if (dernier) {
      // The focus leaves the page behind the veil: a key pressed now closes this box
      // instead of pressing again the button that opened it.
      dernier.focus();
    }
  });
}

// Shows a box and answers the user's choice: true for a button without value, the
// field's text for the value "champ", else the button's value. Only its buttons close it.
function modale(titre, contenu, boutons) {
  const choix = etat.fileModales.then(() => ouvrirModale(titre, contenu, boutons));
  etat.fileModales = choix.then(
    () => {},
    () => {},
  );
  return choix;
}

function confirmer(titre, texte, ok) {
  return modale(titre, noeud('p', {}, texte), [
    { libelle: t('Annuler'), valeur: false },
    { libelle: ok, valeur: true, principal: true },
  ]);
}

// ===== Message list and editor

// ----- Renders, saving and the change rule

function rafraichirRendu(k) {
  const jeton = ++etat.jetonRendu[k];
  const message = pourMoteur(messagePropre(etat.programme.messages[k]));
  return window.hote.invoquer('rendre', { message }).then(
    (r) => {
      if (jeton !== etat.jetonRendu[k]) return;
      etat.rendus[k] = r;
      // The preview first: it is what the person typing looks at.
      if (k === etat.courant) {
        lancerLecture([etat.courant], true);
        majInfoTexte();
      }
      dessinerMini(k);
    },
    () => {
      // A failed render leaves the last one in place.
    },
  );
}

// A session that could not be written keeps a warning in view until a save succeeds;
// the next change tries again.
function sauverSession() {
  return window.hote.invoquer('sauver_session', { programme: programmePropre() }).then(
    () => alerteSauvegarde(null),
    (e) => alerteSauvegarde(texteErreur(e)),
  );
}

function alerteSauvegarde(raison) {
  const alerte = el('alerte-sauvegarde');
  const texte =
    raison === null
      ? ''
      : t("Votre travail n'est pas enregistré : {raison} Nouvel essai à la prochaine modification.", { raison });
  if (alerte.textContent !== texte) alerte.textContent = texte;
  alerte.hidden = raison === null;
}

// Each change is handed to the application at once, which writes it if the window closes
// before the session is saved.
function programmerSauvegarde() {
  window.hote.invoquer('retenir_session', { programme: programmePropre() }).catch(() => {});
  clearTimeout(etat.minuterieSauvegarde);
  etat.minuterieSauvegarde = setTimeout(() => {
    etat.minuterieSauvegarde = null;
    sauverSession();
  }, DELAI_SAUVEGARDE);
}

function modifie(k = etat.courant, rerendre = true) {
  // The render is asked first: the thumbnail's summary is written while it is made.
  if (rerendre) {
    rafraichirRendu(k);
  } else if (k === etat.courant) {
    lancerLecture([etat.courant], true);
  }
  dessinerMini(k);
  majCapacite();
  programmerSauvegarde();
}

// Loads a programme into the page: its name and first eight messages, completed with
// empty ones; renders everything again and saves the session at once, unless it is the
// session just read (sauver false). Settles when the eight renders are drawn.
function chargerDans(p, { sauver = true } = {}) {
  const source = p && Array.isArray(p.messages) ? p.messages : [];
  const messages = source.slice(0, N).map(copie);
  while (messages.length < N) messages.push(messageVide());
  etat.programme = { nom: p && typeof p.nom === 'string' ? p.nom : '', messages };
  etat.rendus = new Array(N).fill(null);
  const rendus = [];
  for (let k = 0; k < N; k++) {
    dessinerMini(k);
    rendus.push(rafraichirRendu(k));
  }
  selectionner(0);
  majCapacite();
  clearTimeout(etat.minuterieSauvegarde);
  etat.minuterieSauvegarde = null;
  if (sauver) sauverSession();
  return Promise.all(rendus);
}

// ----- Message list

// The words behind the preview: what the current message shows.
function decrireApercu() {
  el('apercu-contenu').textContent = descriptionContenu(messageCourant().contenu);
}

function itemMessage(k) {
  return el('liste-messages').querySelector(`.message-item[data-k="${k}"]`);
}

function dessinerMini(k) {
  const item = itemMessage(k);
  if (!item) return;
  const m = etat.programme.messages[k];
  const mini = item.querySelector('canvas.mini');
  if (etat.miniatures[k] !== etat.rendus[k]) {
    dessinerMatrice(mini.getContext('2d'), lignesVersFonction(etat.rendus[k], 0), 4, 1.6);
    etat.miniatures[k] = etat.rendus[k];
  }
  mini.setAttribute('aria-label', descriptionContenu(m.contenu));
  if (k === etat.courant) decrireApercu();
  item.classList.toggle('inactif', m.actif === false);
  item.querySelector('.envoyer input').checked = m.actif === true;
  const info = item.querySelector('.info');
  if (estVide(k)) {
    info.replaceChildren(noeud('i', {}, t('vide')));
  } else {
    info.textContent = descriptionMessage(k);
  }
}

function construireListe() {
  const liste = el('liste-messages');
  liste.textContent = '';
  etat.miniatures.fill(undefined);
  for (let k = 0; k < N; k++) {
    const item = document.createElement('li');
    item.className = 'message-item';
    item.dataset.k = String(k);
    // Read out as "Message 3", then what its thumbnail shows and its summary.
    item.setAttribute('aria-label', t('Message {numero}', { numero: nombreEcrit(k + 1) }));
    item.setAttribute('aria-describedby', `mini-${k} info-${k}`);
    // One stop for the whole list, on the chosen message; the arrows go through the others.
    item.tabIndex = k === etat.courant ? 0 : -1;
    item.append(
      noeud('span', { class: 'numero' }, nombreEcrit(k + 1)),
      noeud('canvas', { class: 'mini', id: `mini-${k}`, width: '176', height: '44', role: 'img' }),
      noeud(
        'div',
        { class: 'resume' },
        noeud('span', { class: 'info', id: `info-${k}` }),
        noeud(
          'label',
          { class: 'envoyer', title: t('Envoyer ce message au badge') },
          noeud('input', { type: 'checkbox', checked: '' }),
          ` ${t('Envoyer')}`,
        ),
      ),
    );
    item.addEventListener('click', (e) => {
      if (e.target.closest('label.envoyer')) return;
      selectionner(k);
    });
    item.addEventListener('keydown', (e) => {
      if (e.target !== item) return;
      if (e.key === 'Enter' || e.key === ' ') {
        e.preventDefault();
        selectionner(k);
        return;
      }
      const j = indexParTouche(k, N, e.key);
      if (j !== null) {
        e.preventDefault();
        selectionner(j);
        itemMessage(j).focus();
      }
    });
    item.querySelector('.envoyer input').addEventListener('change', (e) => {
      etat.programme.messages[k].actif = e.target.checked;
      if (k === etat.courant) el('actif').checked = e.target.checked;
      modifie(k, true);
    });
    liste.appendChild(item);
    dessinerMini(k);
  }
}

// ----- Editor

function selectionner(k) {
  etat.courant = k;
  for (const item of el('liste-messages').querySelectorAll('.message-item')) {
    const choisi = Number(item.dataset.k) === k;
    item.classList.toggle('selection', choisi);
    item.tabIndex = choisi ? 0 : -1;
    if (choisi) item.setAttribute('aria-current', 'true');
    else item.removeAttribute('aria-current');
  }
  decrireApercu();
  remplirEditeur();
  majInfoTexte();
  if (etat.rendus[k]) {
    lancerLecture([k], true);
  } else {
    rafraichirRendu(k);
  }
}

function remplirEditeur() {
  const m = messageCourant();
  const mode = m.contenu.type === 'image' ? 'image' : 'texte';
  el('titre-message').textContent = t('Message {numero}', { numero: nombreEcrit(etat.courant + 1) });
  marquerActif(document, '.onglet', 'mode', mode);
  el('panneau-texte').hidden = mode !== 'texte';
  el('panneau-image').hidden = mode !== 'image';
  if (mode === 'texte') {
    el('saisie').value = m.contenu.texte;
    marquerActif(el('polices'), '.police', 'police', m.contenu.police);
  } else {
    remplirImage();
  }
  marquerActif(el('effets'), '.effet', 'effet', m.effet);
  el('vitesse').value = String(m.vitesse);
  el('vitesse-val').textContent = nombreEcrit(m.vitesse);
  el('clignotement').checked = m.clignotement === true;
  el('bordure').checked = m.bordure === true;
  el('actif').checked = m.actif === true;
}

function majInfoTexte() {
  const info = el('info-texte');
  const m = messageCourant();
  const r = etat.rendus[etat.courant];
  if (m.contenu.type !== 'texte' || !r) {
    info.textContent = '';
    return;
  }
  if (r.mot_coupe) {
    info.replaceChildren(
      noeud(
        'span',
        { class: 'alerte' },
        t(
          "⚠️ « {mot} » est trop large pour l'écran du badge avec cette police : il sera coupé en deux. " +
            "Choisissez la police « Petite » (8 caractères par écran) ou l'effet « Vers la gauche ».",
          { mot: r.mot_coupe },
        ),
      ),
    );
    return;
  }
  const texte = m.contenu.texte;
  if (texte === '') {
    info.textContent = t('Ce message est vide : il ne sera pas envoyé.');
    return;
  }
  const n = nombreDeCaracteres(texte);
  const valeurs = { caracteres: nombreEcrit(n), colonnes: nombreEcrit(r.largeur) };
  let ligne;
  if (EFFETS_DEFILANTS.includes(m.effet)) {
    ligne =
      r.largeur > W
        ? tn(
            '{caracteres} caractère · {colonnes} colonnes · le texte défile.',
            '{caracteres} caractères · {colonnes} colonnes · le texte défile.',
            n,
            valeurs,
          )
        : tn(
            "{caracteres} caractère · {colonnes} colonnes · tient sur l'écran.",
            "{caracteres} caractères · {colonnes} colonnes · tient sur l'écran.",
            n,
            valeurs,
          );
  } else {
    const pages = Math.floor(r.largeur / PAGE + 0.5);
    ligne =
      pages > 1
        ? tn(
            '{caracteres} caractère · affiché en {pages} pages successives.',
            '{caracteres} caractères · affiché en {pages} pages successives.',
            n,
            { ...valeurs, pages: nombreEcrit(pages) },
          )
        : tn('{caracteres} caractère · tient sur une page.', '{caracteres} caractères · tient sur une page.', n, valeurs);
  }
  info.textContent = ligne;
}

// Puts a symbol in place of the field's selection, as if it had been typed.
function insererSymbole(symbole) {
  const saisie = el('saisie');
  const debut = saisie.selectionStart ?? saisie.value.length;
  const fin = saisie.selectionEnd ?? debut;
  saisie.focus();
  if (saisie.value.length - (fin - debut) + symbole.length > saisie.maxLength) return;
  saisie.setRangeText(symbole, debut, fin, 'end');
  surSaisie();
}

function surSaisie() {
  const m = messageCourant();
  if (m.contenu.type !== 'texte') return;
  m.contenu.texte = el('saisie').value;
  modifie();
}

function choisirPolice(police) {
  const m = messageCourant();
  if (m.contenu.type !== 'texte') return;
  m.contenu.police = police;
  delete m.contenu.ordi;
  marquerActif(el('polices'), '.police', 'police', police);
  modifie();
}

function choisirEffet(effet) {
  messageCourant().effet = effet;
  marquerActif(el('effets'), '.effet', 'effet', effet);
  modifie();
}

function changerVitesse() {
  const vitesse = parseInt(el('vitesse').value, 10);
  messageCourant().vitesse = vitesse;
  el('vitesse-val').textContent = nombreEcrit(vitesse);
  modifie(etat.courant, false);
}

function changerInterrupteur(nom) {
  messageCourant()[nom] = el(nom).checked;
  modifie(etat.courant, false);
}

// Text and picture modes. The drawing grid itself belongs to the picture editor.
function changerMode(mode) {
  const m = messageCourant();
  if (m.contenu.type === mode) return;
  if (mode === 'image') {
    m._texte = m.contenu;
    m.contenu = m._image || { type: 'image', lignes: new Array(L).fill('.'.repeat(W)) };
  } else {
    m._image = m.contenu;
    m.contenu = m._texte || { type: 'texte', texte: '', police: 'standard' };
  }
  remplirEditeur();
  modifie();
}

function construireEditeur() {
  const polices = el('polices');
  for (const p of POLICES) {
    const b = noeud('button', { type: 'button', class: 'police', 'data-police': p.id, role: 'radio', title: t(p.aide) }, t(p.libelle));
    b.addEventListener('click', () => choisirPolice(p.id));
    polices.appendChild(b);
  }
  marquerActif(polices, '.police', 'police', 'standard');
  brancherFleches(polices, '.police');

  const symboles = el('symboles');
  for (const s of SYMBOLES) {
    const b = noeud('button', { type: 'button', class: 'symbole', 'aria-label': t(NOMS_SYMBOLES[s]) }, s);
    // Keep the field's selection: the click must not move the focus before the insert.
    b.addEventListener('mousedown', (e) => e.preventDefault());
    b.addEventListener('click', () => insererSymbole(s));
    symboles.appendChild(b);
  }

  const effets = el('effets');
  for (const e of EFFETS) {
    const b = noeud(
      'button',
      { type: 'button', class: 'effet', 'data-effet': e.id, role: 'radio' },
      noeud('span', { class: 'icone', 'aria-hidden': 'true' }, e.icone),
      noeud('span', {}, t(e.libelle)),
    );
    b.addEventListener('click', () => choisirEffet(e.id));
    effets.appendChild(b);
  }
  marquerActif(effets, '.effet', 'effet', 'gauche');
  brancherFleches(effets, '.effet');

  for (const onglet of document.querySelectorAll('.onglet')) {
    onglet.addEventListener('click', () => changerMode(onglet.dataset.mode));
  }
  brancherFleches(document.querySelector('.onglets'), '.onglet');
  marquerActif(document, '.onglet', 'mode', 'texte');
  el('saisie').addEventListener('input', surSaisie);
  el('vitesse').addEventListener('input', changerVitesse);
  for (const nom of ['clignotement', 'bordure', 'actif']) {
    el(nom).addEventListener('change', () => changerInterrupteur(nom));
  }
}

// ===== Animated preview
// The player steps through the sequences of "Preview sequences" at the message's speed,
// queues messages and loops.

function arreterLecture() {
  if (etat.apercu.minuterie !== null) {
    clearTimeout(etat.apercu.minuterie);
    etat.apercu.minuterie = null;
  }
}

function dessinerApercuStatique() {
  if (!etat.apercu.ctx) return;
  dessinerMatrice(etat.apercu.ctx, lignesVersFonction(etat.rendus[etat.courant], 0), 16, 6);
}

function lancerLecture(indices, boucle) {
  etat.apercu.boucle = boucle;
  etat.apercu.boucleListe = indices.slice();
  arreterLecture();
  etat.apercu.file = indices.filter(estEnvoye);
  if (etat.apercu.file.length === 0) {
    etat.apercu.seq = null;
    dessinerApercuStatique();
    return;
  }
  suivantDansFile();
}

// Starts the first message of the queue from its stored render and draws its frame 0.
function suivantDansFile() {
  etat.apercu.minuterie = null;
  const k = etat.apercu.file.shift();
  etat.apercu.message = etat.programme.messages[k];
  etat.apercu.seq = sequence(etat.apercu.message, etat.rendus[k]);
  etat.apercu.i = 0;
  tic();
}

function tic() {
  etat.apercu.minuterie = null;
  const seq = etat.apercu.seq;
  const i = etat.apercu.i;
  if (etat.apercu.ctx) dessinerMatrice(etat.apercu.ctx, (x, y) => seq.pixel(i, x, y), 16, 6);
  etat.apercu.i = i + 1;
  const delai = intervalle(etat.apercu.message);
  if (etat.apercu.i >= seq.n) {
    if (etat.apercu.file.length === 0 && etat.apercu.boucle) etat.apercu.file = etat.apercu.boucleListe.slice();
    if (etat.apercu.file.length > 0) {
      // The next message shows its frame 0 in place of this last frame, except after a
      // one-frame sequence, whose only frame is held for its step; starting at once there
      // would loop forever without ever giving the page back.
      if (seq.n > 1) {
        suivantDansFile();
      } else {
        etat.apercu.minuterie = setTimeout(suivantDansFile, delai);
      }
      return;
    }
    etat.apercu.i = 0;
  }
  etat.apercu.minuterie = setTimeout(tic, delai);
}

function brancherApercu() {
  etat.apercu.ctx = el('apercu').getContext('2d');
  dessinerApercuStatique();
  el('btn-lire').addEventListener('click', () => lancerLecture([etat.courant], false));
  el('btn-lire-tout').addEventListener('click', () =>
    lancerLecture(Array.from({ length: N }, (_, k) => k), false),
  );
}

// ===== Drawing and picture import

// Puts the picture of an answer that came back later on the message it was asked for:
// dropped when a load has replaced that message meanwhile, kept for the picture tab when
// the message has gone back to its text.
function remplacerImage(m, lignes) {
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

function dessinerGrille() {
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
  for (let y = 0; y < L; y++) {
    const ligne = [...String(image.lignes[y] ?? '')];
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
  if (document.activeElement === canvas && (etat.grille.clavier || canvas.matches(':focus-visible'))) {
    ctx.strokeStyle = COULEUR_CURSEUR;
    ctx.lineWidth = 2;
    ctx.strokeRect(curseur.x * c + 1, curseur.y * c + 1, c - 2, c - 2);
  }
}

// The width list and the grid of the current picture.
function remplirImage() {
  const image = imageCourante();
  if (!image) return;
  el('largeur-image').value = String(largeurImageSelect(image.lignes));
  dessinerGrille();
}

function choisirOutil(outil) {
  etat.grille.outil = outil;
  marquerActif(el('outils'), '.outil', 'outil', outil);
}

// Paints the cell under the pointer with the value chosen when it was pressed; the cell is
// found from the grid's displayed size, so that it holds when the grid is shown scaled.
function peindre(e) {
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
function mettreCellule(image, x, y, allumee) {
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

// Says the cursor's cell to screen readers.
function annoncerCurseur() {
  const image = imageCourante();
  if (!image) return;
  const curseur = etat.grille.curseur;
  el('grille-annonce').textContent = annonceCellule(curseur, celluleAllumee(image, curseur.x, curseur.y));
}

// Scrolls the grid's frame so that the cursor's cell is in sight.
function montrerCurseur() {
  const canvas = el('grille');
  const cadre = canvas.parentElement;
  const boite = canvas.getBoundingClientRect();
  const vue = cadre.getBoundingClientRect();
  const largeur = (boite.width * etat.grille.cellule) / canvas.width;
  const gauche = boite.left + etat.grille.curseur.x * largeur;
  if (gauche < vue.left) cadre.scrollLeft -= vue.left - gauche + largeur;
  else if (gauche + largeur > vue.right) cadre.scrollLeft += gauche + largeur - vue.right + largeur;
}

// The grid from the keyboard: the arrows, Home and End move the cursor, Space (or Enter)
// turns its cell on or off.
function surToucheGrille(e) {
  const image = imageCourante();
  if (!image || e.ctrlKey || e.metaKey || e.altKey) return;
  const curseur = etat.grille.curseur;
  if (e.key === ' ' || e.key === 'Enter') {
    e.preventDefault();
    etat.grille.clavier = true;
    // Toggling always changes the cell: mettreCellule redraws the grid, cursor included.
    mettreCellule(image, curseur.x, curseur.y, !celluleAllumee(image, curseur.x, curseur.y));
    annoncerCurseur();
    return;
  }
  const suivant = curseurParTouche(curseur, largeurImage(image.lignes), e.key);
  if (!suivant) return;
  e.preventDefault();
  etat.grille.clavier = true;
  etat.grille.curseur = suivant;
  dessinerGrille();
  montrerCurseur();
  annoncerCurseur();
}

function surAppuiGrille(e) {
  if (!imageCourante()) return;
  etat.grille.clavier = false;
  etat.grille.appuye = true;
  etat.grille.valeur = etat.grille.outil === 'crayon' && e.button !== 2;
  el('grille').setPointerCapture(e.pointerId);
  peindre(e);
}

function surDeplacementGrille(e) {
  if (etat.grille.appuye) peindre(e);
}

function surRelacheGrille() {
  etat.grille.appuye = false;
}

function changerLargeur() {
  const image = imageCourante();
  if (!image) return;
  image.lignes = fixerLargeur(image.lignes, parseInt(el('largeur-image').value, 10));
  dessinerGrille();
  modifie();
}

function effacerImage() {
  const image = imageCourante();
  if (!image) return;
  image.lignes = fixerLargeur([], largeurImage(image.lignes));
  dessinerGrille();
  modifie();
}

// Every "#" becomes "." and everything else "#", over the whole width.
function inverserImage() {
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
async function texteVersDessin() {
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

function chargerImage(url) {
  return new Promise((resoudre, rejeter) => {
    const img = new Image();
    img.onload = () => resoudre(img);
    img.onerror = () => rejeter(new Error(TEXTE_IMAGE_ILLISIBLE));
    img.src = url;
  });
}

// Scales the picture to 11 rows (at most 512 columns) and lights its figure.
function seuillerImage(img) {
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

// Reads the chosen file through a temporary blob URL, released in every case.
async function importerImage(fichier) {
  const m = messageCourant();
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

function surFichierImage() {
  const entree = el('fichier-image');
  const fichier = entree.files && entree.files[0];
  // Cleared at once, so that choosing the same file again is a change.
  entree.value = '';
  if (fichier) return importerImage(fichier);
  return Promise.resolve();
}

function construirePanneauImage() {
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
  canvas.addEventListener('keydown', surToucheGrille);
  canvas.addEventListener('focus', () => {
    dessinerGrille();
    if (canvas.matches(':focus-visible')) annoncerCurseur();
  });
  canvas.addEventListener('blur', () => {
    etat.grille.clavier = false;
    dessinerGrille();
  });
}

// ===== Memory gauge

// Asks for the memory use 150 ms after the last call of a burst.
function majCapacite() {
  clearTimeout(etat.minuterieCapacite);
  etat.minuterieCapacite = setTimeout(demanderCapacite, DELAI_CAPACITE);
}

function demanderCapacite() {
  etat.minuterieCapacite = null;
  return window.hote.invoquer('capacite', { programme: programmeMoteur() }).then(
    (r) => afficherCapacite(r.total, r.max),
    () => {
      // The gauge keeps its last figures.
    },
  );
}

function afficherCapacite(total, max) {
  const pct = pourcentage(total, max);
  const depasse = total > max;
  const jauge = el('jauge-memoire');
  jauge.style.width = `${Math.min(100, pct)}%`;
  jauge.classList.toggle('plein', depasse);
  el('memoire-texte').textContent = texteMemoire(total, max);
  const compteur = el('jauge');
  compteur.setAttribute('aria-valuenow', String(Math.min(100, pct)));
  compteur.setAttribute(
    'aria-valuetext',
    depasse ? t('{pourcentage} %, trop long !', { pourcentage: nombreEcrit(pct) }) : el('memoire-texte').textContent,
  );
  if (depasse) statut(t(TEXTE_TROP_LONG), 'erreur');
  else if (etat.capaciteDepassee) statut(t(TEXTE_TIENT), 'ok');
  etat.capaciteDepassee = depasse;
}

// ===== Badge indicator

// Asks the badge state, unless a send is under way, then asks again 1500 ms after this
// poll has ended: polls never overlap.
async function surveillerBadge() {
  etat.surveillanceLancee = true;
  etat.minuterieBadge = null;
  try {
    if (!etat.envoiEnCours) {
      const numero = etat.numeroEnvoi;
      const r = await window.hote.invoquer('etat_badge', {});
      // A send begun meanwhile has its own status; this answer waited for it.
      if (numero === etat.numeroEnvoi && !etat.envoiEnCours) montrerEtatBadge(r);
    }
  } catch {
    // A failed query leaves the indicator as it was.
  } finally {
    etat.minuterieBadge = setTimeout(surveillerBadge, DELAI_SONDAGE_BADGE);
  }
}

function montrerEtatBadge(r) {
  const etatBadge = r.plusieurs ? 'plusieurs' : r.connecte ? 'connecte' : 'absent';
  el('etat-badge').dataset.etat = etatBadge;
  // The indicator is read out when its words change: they are written only then.
  const libelle = t(LIBELLES_ETAT[etatBadge]);
  if (el('etat-texte').textContent !== libelle) el('etat-texte').textContent = libelle;
  if (etat.dernierEtat !== null && etat.dernierEtat !== etatBadge) {
    if (etatBadge === 'connecte') statut(t('Badge détecté.'), 'ok');
    else if (etatBadge === 'absent') statut(t(TEXTE_AUCUN_BADGE));
  }
  etat.dernierEtat = etatBadge;
}

// ===== Sending

// The progress bar's fill and the value it gives to screen readers, in percent.
function montrerProgression(pct) {
  el('progression-barre').style.width = `${pct}%`;
  el('progression').setAttribute('aria-valuenow', String(pct));
}

function majProgression(charge) {
  if (!charge || !(charge.total > 0)) return;
  montrerProgression(pourcentage(charge.envoyes, charge.total));
}

async function envoyerAuBadge() {
  if (etat.envoiEnCours) return;
  etat.envoiEnCours = true;
  etat.numeroEnvoi += 1;
  const bouton = el('btn-envoyer');
  const avaitLeFocus = document.activeElement === bouton;
  bouton.disabled = true;
  // The bar of an earlier send must not be hidden in the middle of this one.
  clearTimeout(etat.minuterieProgression);
  etat.minuterieProgression = null;
  const simulation = etat.debug;
  montrerProgression(0);
  el('progression').hidden = simulation;
  statut(simulation ? t('Simulation (mode debug)…') : t('Programmation en cours… Ne débranchez pas le badge.'));
  try {
    const reponse = await window.hote.invoquer('envoyer', { programme: programmeMoteur(), debug: simulation });
    if (simulation) {
      statut(t("Simulation terminée : rien n'a été envoyé au badge."), 'ok');
      // The report scrolls within the box: it takes the focus so that the keyboard scrolls it.
      modale(t('Rapports HID (mode debug)'), noeud('pre', { tabindex: '0' }, reponse), [
        { libelle: t('Fermer'), principal: true },
      ]);
    } else {
      montrerProgression(100);
      statut(t('Programmation terminée. Vous pouvez débrancher votre badge.'), 'ok');
      modale(
        t('Programmation terminée'),
        noeud('p', {}, t('Vos messages sont maintenant enregistrés dans le badge. Vous pouvez le débrancher.')),
        [{ libelle: t('Parfait'), principal: true }],
      );
    }
  } catch (e) {
    const texte = texteErreur(e);
    statut(texte, 'erreur');
    el('progression').hidden = true;
    modale(
      t("Le badge n'a pas été programmé"),
      [
        noeud('p', {}, texte),
        noeud(
          'p',
          { class: 'petit' },
          t('Vos messages sont conservés : corrigez le problème puis cliquez de nouveau sur « Envoyer au badge ».'),
        ),
      ],
      [{ libelle: t('Compris'), principal: true }],
    );
  } finally {
    etat.envoiEnCours = false;
    bouton.disabled = false;
    // A disabled button may lose the focus: the keyboard finds it where it was.
    if (avaitLeFocus && document.activeElement !== bouton && !el('modale').contains(document.activeElement)) {
      bouton.focus();
    }
    etat.minuterieProgression = setTimeout(() => {
      etat.minuterieProgression = null;
      el('progression').hidden = true;
    }, DELAI_MASQUAGE_PROGRESSION);
  }
}

// Debug mode: a send shows the HID reports instead of writing to the badge.
function basculerModeDebug() {
  etat.debug = !etat.debug;
  el('bandeau-debug').hidden = !etat.debug;
}

function brancherEnvoi() {
  el('btn-envoyer').addEventListener('click', envoyerAuBadge);
  window.hote.ecouter('progression', majProgression);
}

// ===== Badge series

// What the last column of the series box says of each row.
const ETATS_RANGEE = {
  attente: N_('à programmer'),
  branchement: N_('à brancher'),
  envoi: N_('envoi en cours'),
  programme: N_('programmé'),
  echec: N_('échec'),
};

// The series box: the current programme is the template (never changed), each row of a list
// (CSV) fills its places {colonne} for one badge. The box reads and checks the list, then
// follows the series badge after badge until its summary; "Arrêter" ends it at once while it
// waits for a badge, after the send during a send.
function programmerSerie() {
  if (etat.envoiEnCours) return;
  const modele = programmeMoteur();
  const serie = { chemin: null, vue: null, lignes: [] };
  const choisir = noeud('button', { type: 'button', id: 'serie-choisir' }, t('Choisir la liste…'));
  const fichier = noeud('span', { id: 'serie-fichier', class: 'petit' }, t('Aucune liste choisie.'));
  const places = noeud('p', { id: 'serie-places' });
  const refus = noeud('p', { id: 'serie-refus', class: 'erreur', role: 'alert' });
  const tableau = noeud('table', { id: 'serie-rangees', hidden: '' });
  const phrase = noeud('p', { id: 'serie-phrase', role: 'status', 'aria-live': 'polite' });
  const barreInterieure = noeud('div', { id: 'serie-progression-barre' });
  const barre = noeud(
    'div',
    {
      id: 'serie-progression',
      class: 'progression-serie',
      role: 'progressbar',
      'aria-label': t("Progression de l'envoi"),
      'aria-valuemin': '0',
      'aria-valuemax': '100',
      'aria-valuenow': '0',
      hidden: '',
    },
    barreInterieure,
  );
  const commencer = noeud('button', { type: 'button', id: 'serie-commencer', class: 'principal', disabled: '' }, t('Commencer'));
  const arreter = noeud('button', { type: 'button', id: 'serie-arreter', hidden: '' }, t('Arrêter'));

  const progression = (pct) => {
    barreInterieure.style.width = `${pct}%`;
    barre.setAttribute('aria-valuenow', String(pct));
  };
  const marquer = (rang, etatRangee) => {
    const ligne = serie.lignes[rang - 1];
    if (!ligne) return;
    ligne.dataset.etat = etatRangee;
    ligne.lastElementChild.textContent = t(ETATS_RANGEE[etatRangee]);
  };

  const montrerVue = () => {
    const vue = serie.vue;
    refus.textContent = vue.refus ?? '';
    if (vue.places.length > 0) {
      places.textContent = t('Places des textes du programme : {places}', {
        places: vue.places.map((p) => `{${p}}`).join(', '),
      });
    } else {
      places.textContent = t('Les textes du programme ne nomment aucune colonne : chaque badge recevra le même programme.');
    }
    const entete = noeud(
      'tr',
      {},
      noeud('th', { scope: 'col' }, t('Badge')),
      ...vue.colonnes.map((c) => noeud('th', { scope: 'col' }, c)),
      noeud('th', { scope: 'col' }, t('État')),
    );
    serie.lignes = vue.rangees.map((valeurs, k) =>
      noeud(
        'tr',
        { 'data-etat': 'attente' },
        noeud('th', { scope: 'row' }, nombreEcrit(k + 1)),
        ...valeurs.map((v) => noeud('td', {}, v)),
        noeud('td', {}, t(ETATS_RANGEE.attente)),
      ),
    );
    tableau.replaceChildren(
      noeud('caption', {}, tn('{n} ligne dans la liste', '{n} lignes dans la liste', vue.rangees.length, { n: nombreEcrit(vue.rangees.length) })),
      noeud('thead', {}, entete),
      noeud('tbody', {}, ...serie.lignes),
    );
    tableau.hidden = vue.rangees.length === 0;
    commencer.disabled = vue.refus !== null;
  };

  choisir.addEventListener('click', async () => {
    const chemin = await window.hote.choisirListeAOuvrir();
    if (!chemin) return;
    serie.chemin = chemin;
    fichier.textContent = chemin;
    try {
      serie.vue = await window.hote.invoquer('verifier_serie', { programme: modele, chemin });
      montrerVue();
    } catch (e) {
      serie.vue = null;
      refus.textContent = texteErreur(e);
      commencer.disabled = true;
    }
  });

  const surConsigne = (consigne) => {
    if (consigne.genre === 'annoncer') marquer(consigne.rang, 'branchement');
    else if (consigne.genre === 'envoyer') {
      marquer(consigne.rang, 'envoi');
      progression(0);
      barre.hidden = false;
      phrase.textContent = t('Programmation en cours… Ne débranchez pas le badge.');
      return;
    } else if (consigne.genre === 'programme') {
      marquer(consigne.rang, 'programme');
      progression(100);
    } else if (consigne.genre === 'echec') {
      marquer(consigne.rang, 'echec');
      barre.hidden = true;
    }
    if (consigne.phrase) phrase.textContent = consigne.phrase;
  };
  const surProgression = (charge) => {
    if (charge && charge.total > 0) progression(pourcentage(charge.envoyes, charge.total));
  };

  commencer.addEventListener('click', async () => {
    const fermer = el('modale-actions').lastElementChild;
    etat.envoiEnCours = true;
    fermer.disabled = true;
    choisir.disabled = true;
    commencer.hidden = true;
    arreter.hidden = false;
    arreter.disabled = false;
    arreter.focus();
    const finConsignes = window.hote.ecouter('serie', surConsigne);
    const finProgression = window.hote.ecouter('progression', surProgression);
    try {
      const fin = await window.hote.invoquer('serie', { programme: modele, chemin: serie.chemin, depuis: 1 });
      phrase.textContent = fin.phrase;
    } catch (e) {
      phrase.textContent = texteErreur(e);
    } finally {
      finConsignes();
      finProgression();
      etat.envoiEnCours = false;
      barre.hidden = true;
      arreter.hidden = true;
      fermer.disabled = false;
      fermer.focus();
    }
  });
  arreter.addEventListener('click', () => {
    arreter.disabled = true;
    window.hote.invoquer('arreter_serie', {}).catch(() => {});
  });

  modale(
    t('Programmer une série de badges'),
    [
      noeud('p', { class: 'petit' }, t('Chaque ligne de la liste (CSV) donne un badge : les textes du programme actuel y prennent ses valeurs à la place de {{colonne}}.')),
      noeud('div', { class: 'serie-choix' }, choisir, ' ', fichier),
      places,
      refus,
      tableau,
      phrase,
      barre,
      noeud('div', { class: 'serie-actions' }, commencer, arreter),
    ],
    [{ libelle: t('Fermer'), valeur: false }],
  );
  // The first thing to do is to choose the list.
  setTimeout(() => {
    if (choisir.isConnected && !el('modale').hidden) choisir.focus();
  }, 0);
}

// ===== Programmes and files

// ----- Named programmes

// The stored file of each name, as the application derives it: { fichier, existe } for
// each, or null when the application cannot say.
async function fichiersStockes(...noms) {
  try {
    return await Promise.all(noms.map((nom) => window.hote.invoquer('fichier_programme', { nom })));
  } catch {
    return null;
  }
}

async function listerNoms() {
  try {
    const noms = await window.hote.invoquer('lister_programmes', {});
    return Array.isArray(noms) ? noms.map(String) : [];
  } catch {
    return [];
  }
}

async function rafraichirListeProgrammes(choisi) {
  const noms = await listerNoms();
  const liste = el('liste-programmes');
  liste.textContent = '';
  liste.appendChild(new Option(t('— Choisir —'), ''));
  for (const nom of noms) liste.appendChild(new Option(nom, nom));
  liste.value = typeof choisi === 'string' && noms.includes(choisi) ? choisi : '';
}

async function ouvrirProgramme() {
  const liste = el('liste-programmes');
  const nom = liste.value;
  if (nom === '') return;
  const accepte = await confirmer(
    t('Ouvrir un programme'),
    t('Remplacer vos 8 messages actuels par le programme « {nom} » ?', { nom }),
    t('Ouvrir'),
  );
  if (accepte !== true) {
    liste.value = '';
    return;
  }
  try {
    const p = await window.hote.invoquer('charger_programme', { nom });
    chargerDans(p);
    liste.value = nom;
    statut(t('Programme « {nom} » ouvert.', { nom }), 'ok');
  } catch (e) {
    // The list must not name a programme that was not opened, nor one that is gone.
    await rafraichirListeProgrammes('');
    statut(texteErreur(e), 'erreur');
  }
}

async function enregistrerProgramme() {
  const propose = etat.programme.nom || el('liste-programmes').value || '';
  const choix = await modale(
    t('Enregistrer le programme'),
    [
      noeud('p', {}, t('Donnez un nom à cet ensemble de 8 messages :')),
      noeud('input', { type: 'text', maxlength: '60', placeholder: t('Exemple : Salon 2026'), value: propose }),
    ],
    [
      { libelle: t('Annuler'), valeur: false },
      { libelle: t('Enregistrer'), valeur: 'champ', principal: true },
    ],
  );
  if (typeof choix !== 'string') return;
  const nom = choix.trim();
  if (nom === '') return;
  // Saving over another stored programme would lose it: ask first. Saving again under
  // the name of the programme being edited is the ordinary save and asks nothing.
  const fichiers = await fichiersStockes(nom, etat.programme.nom);
  if (fichiers && fichiers[0].existe && fichiers[0].fichier !== fichiers[1].fichier) {
    const remplacer = await confirmer(
      t('Remplacer le programme'),
      t('Un programme « {nom} » existe déjà. Le remplacer par vos 8 messages actuels ?', { nom: fichiers[0].fichier }),
      t('Remplacer'),
    );
    if (remplacer !== true) return;
  }
  try {
    // The working programme takes the name once it is stored under it, not before.
    const stocke = await window.hote.invoquer('enregistrer_programme', {
      programme: { ...programmePropre(), nom },
    });
    etat.programme.nom = nom;
    programmerSauvegarde();
    await rafraichirListeProgrammes(stocke);
    statut(t('Programme « {nom} » enregistré.', { nom: stocke }), 'ok');
  } catch (e) {
    statut(texteErreur(e), 'erreur');
  }
}

async function supprimerProgramme() {
  const nom = el('liste-programmes').value;
  if (nom === '') {
    statut(t("Choisissez d'abord un programme dans la liste « Mes programmes »."), 'erreur');
    return;
  }
  const accepte = await confirmer(
    t('Supprimer'),
    t('Supprimer définitivement le programme « {nom} » ?', { nom }),
    t('Supprimer'),
  );
  if (accepte !== true) return;
  try {
    await window.hote.invoquer('supprimer_programme', { nom });
    await rafraichirListeProgrammes('');
    statut(t('Programme supprimé.'), 'ok');
  } catch (e) {
    statut(texteErreur(e), 'erreur');
  }
}

async function nouveauProgrammeDemande() {
  const accepte = await confirmer(t('Nouveau'), t('Effacer les 8 messages et repartir de zéro ?'), t('Effacer'));
  if (accepte !== true) return;
  chargerDans(nouveauProgramme());
  el('liste-programmes').value = '';
  statut(t('Nouveau programme.'));
}

// ----- Files chosen by the user

async function ouvrirFichier() {
  const chemin = await window.hote.choisirFichierAOuvrir();
  if (!chemin) return;
  let p;
  try {
    p = await window.hote.invoquer('importer_fichier', { chemin });
  } catch (e) {
    statut(texteErreur(e), 'erreur');
    return;
  }
  // Like opening a named programme, this replaces the working messages: ask first.
  const accepte = await confirmer(
    t('Ouvrir un fichier'),
    t('Remplacer vos 8 messages actuels par le contenu de ce fichier ?'),
    t('Ouvrir'),
  );
  if (accepte !== true) return;
  chargerDans(p);
  statut(t('Fichier ouvert.'), 'ok');
}

async function enregistrerFichier() {
  // A name may hold slashes; the proposed file name must stay a name, not a path.
  // TRANSLATORS: the file name proposed when the programme has no name (".json" is added).
  const base = (etat.programme.nom || t('mes-messages')).replace(/[/\\]/g, '_');
  const chemin = await window.hote.choisirFichierAEnregistrer(`${base}.json`);
  if (!chemin) return;
  try {
    await window.hote.invoquer('exporter_fichier', { chemin, programme: programmePropre() });
    statut(t('Fichier enregistré.'), 'ok');
  } catch (e) {
    statut(texteErreur(e), 'erreur');
  }
}

// ----- Wiring: the programmes bar and its "⋯" menu (files, help and About)

function brancherProgrammes() {
  el('liste-programmes').addEventListener('change', ouvrirProgramme);
  el('btn-enregistrer').addEventListener('click', enregistrerProgramme);
  el('btn-supprimer').addEventListener('click', supprimerProgramme);
  el('btn-nouveau').addEventListener('click', nouveauProgrammeDemande);
  el('btn-ouvrir').addEventListener('click', ouvrirFichier);
  el('btn-exporter').addEventListener('click', enregistrerFichier);
  el('btn-serie').addEventListener('click', programmerSerie);
}

// The "⋯" menu: its button opens and closes it; the arrows go through its entries.
function brancherMenu() {
  const menu = el('menu-plus');
  const plus = el('btn-plus');
  // Closes the menu; the focus, if it was on one of its entries, goes back to its button.
  const fermerMenu = () => {
    if (menu.contains(document.activeElement)) plus.focus();
    menu.hidden = true;
    plus.setAttribute('aria-expanded', 'false');
  };
  plus.addEventListener('click', (e) => {
    e.stopPropagation();
    menu.hidden = !menu.hidden;
    plus.setAttribute('aria-expanded', String(!menu.hidden));
  });
  document.addEventListener('click', fermerMenu);
  // From the keyboard: the arrows go through its entries, Escape closes it, and leaving it
  // with Tab closes it too.
  plus.parentElement.addEventListener('keydown', (e) => {
    if (menu.hidden) return;
    if (e.key === 'Escape') {
      e.preventDefault();
      plus.focus();
      fermerMenu();
      return;
    }
    const entrees = [...menu.querySelectorAll('button')];
    const i = entrees.indexOf(document.activeElement);
    const n = entrees.length;
    // From the menu's button, down goes to the first entry and up to the last.
    const j = i >= 0 ? indexParTouche(i, n, e.key) : ({ ArrowDown: 0, Home: 0, ArrowUp: n - 1, End: n - 1 }[e.key] ?? null);
    if (j !== null) {
      e.preventDefault();
      entrees[j].focus();
    }
  });
  plus.parentElement.addEventListener('focusout', (e) => {
    if (!menu.hidden && e.relatedTarget && !plus.parentElement.contains(e.relatedTarget)) fermerMenu();
  });
}

// ===== Help and About

function montrerAide() {
  const b = (texte) => noeud('b', {}, texte);
  modale(
    t("Mode d'emploi"),
    [
      noeud(
        'ol',
        {},
        noeud(
          'li',
          {},
          ...morceaux(
            t("Branchez votre badge sur un port USB de l'ordinateur : l'indicateur en haut à droite devient {vert}."),
            { vert: noeud('b', { class: 'vert' }, t('vert')) },
          ),
        ),
        noeud(
          'li',
          {},
          ...morceaux(
            t("Cliquez sur un des {messages} à gauche, puis écrivez votre texte (ou dessinez dans l'onglet « Image »)."),
            { messages: b(t('8 messages')) },
          ),
        ),
        noeud(
          'li',
          {},
          ...morceaux(t("Choisissez l'{effet}, la {vitesse}, et si vous le souhaitez le {clignotement} ou la {bordure}."), {
            effet: b(t('effet')),
            vitesse: b(t('vitesse')),
            clignotement: b(t('clignotement')),
            bordure: b(t('bordure animée')),
          }),
        ),
        noeud('li', {}, t('Cochez « Envoyer » sur chaque message à afficher.')),
        noeud(
          'li',
          {},
          ...morceaux(t('Cliquez sur {envoyer} et attendez « Programmation terminée » avant de débrancher.'), {
            envoyer: b(t('ENVOYER AU BADGE')),
          }),
        ),
      ),
      noeud(
        'p',
        {},
        t(
          "Le badge affiche les messages cochés l'un après l'autre. Sur le badge, un bouton choisit le " +
            "message affiché (M1 à M8) et l'autre règle la luminosité (100 %, 50 %, 25 %).",
        ),
      ),
      noeud('h3', {}, t('Accès au badge sous Linux')),
      noeud(
        'p',
        {},
        ...morceaux(
          t(
            "Le paquet Lumivane LED Badge installe une règle USB qui donne l'accès au badge à " +
              "l'utilisateur connecté. Si l'envoi répond que le système refuse l'accès au badge, installez " +
              'le paquet, ou copiez la règle {regle} dans /etc/udev/rules.d/ en administrateur et rechargez ' +
              "les règles d'udev, puis débranchez et rebranchez le badge.",
          ),
          { regle: b('70-lumivane-ledbadge.rules') },
        ),
      ),
      noeud('p', {}, ...morceaux(t("Besoin d'aide ? {adresse}"), { adresse: b(ADRESSE_ASSISTANCE) })),
    ],
    [{ libelle: t('Fermer'), principal: true }],
  );
}

async function montrerAPropos() {
  let version;
  try {
    version = await window.hote.invoquer('version', {});
  } catch (e) {
    statut(texteErreur(e), 'erreur');
    return;
  }
  modale(
    t('À propos'),
    [
      noeud(
        'p',
        {},
        ...morceaux(t('{nom} — version {version}'), { nom: noeud('b', {}, 'Lumivane LED Badge'), version }),
        noeud('br', {}),
        ...morceaux(t('Logiciel de programmation des badges LED USB vendus sur {site}.'), {
          site: noeud('b', {}, SITE_VENDEUR),
        }),
      ),
      noeud(
        'p',
        { class: 'petit' },
        t('Compatible badge « Mini LED Display » B1248 (USB 0483:5750, 11 × 44 LED).'),
        noeud('br', {}),
        t('Le protocole du badge suit une description publique, publiée sous licence MIT.'),
        noeud('br', {}),
        t('Polices X11 misc-fixed (domaine public).'),
        noeud('br', {}),
        t(
          "La fenêtre et son moteur d'affichage web reposent sur un cadriciel libre, utilisé sous licences " +
            'LGPL v3 et GPL v2/v3, dont le moteur web comprend des composants sous licences BSD et MIT.',
        ),
      ),
    ],
    [{ libelle: t('Fermer'), principal: true }],
  );
}

function brancherAide() {
  el('btn-aide').addEventListener('click', montrerAide);
  el('btn-apropos').addEventListener('click', montrerAPropos);
}

// ===== Keyboard: the page-wide shortcuts

// Ctrl (or Meta) + Shift + D, anywhere on the page.
function surToucheDebug(e) {
  if (!(e.ctrlKey || e.metaKey) || !e.shiftKey || typeof e.key !== 'string' || e.key.toLowerCase() !== 'd') return;
  e.preventDefault();
  basculerModeDebug();
}

function brancherClavier() {
  document.addEventListener('keydown', surToucheDebug);
}

// ===== Start-up wiring

// The language the application decided, its catalogue (langues/<code>.json, served with
// the page's files), and the texts of index.html translated. A catalogue that cannot be
// read leaves the page in French.
async function chargerLangue() {
  let code = 'fr';
  try {
    code = await window.hote.invoquer('langue', {});
  } catch {
    return;
  }
  if (typeof code !== 'string' || !/^[a-z]{2,3}(_[A-Z]{2})?$/.test(code)) return;
  document.documentElement.lang = code.replace('_', '-');
  if (code !== 'fr') {
    const catalogue = await lireCatalogue(`langues/${code}.json`);
    if (catalogue !== null && typeof catalogue === 'object') {
      // Intl names a language's region with a hyphen (pt-BR), gettext with an underscore.
      etat.langue = { code: code.replace('_', '-'), textes: catalogue.textes ?? {}, pluriels: catalogue.pluriels ?? {} };
    }
  }
  traduireDocument(document);
}

// The catalogue read as JSON, or null when it cannot be read. Through XMLHttpRequest: the web
// engine's fetch() does not reach the application's own scheme (Qt 6.4 has no flag for it).
function lireCatalogue(adresse) {
  return new Promise((resoudre) => {
    const requete = new XMLHttpRequest();
    requete.open('GET', adresse);
    requete.responseType = 'json';
    requete.onload = () => resoudre(requete.status === 200 ? requete.response : null);
    requete.onerror = () => resoudre(null);
    requete.send();
  });
}

// The texts of index.html marked for translation: the text of each element marked data-t,
// and the attributes each element names in data-t-attr, read as they are written (spaces
// folded, as the extraction reads them).
function traduireDocument(racine) {
  for (const el of racine.querySelectorAll('[data-t]')) {
    el.textContent = t(el.textContent.replace(/\s+/g, ' ').trim());
  }
  for (const el of racine.querySelectorAll('[data-t-attr]')) {
    for (const nom of el.getAttribute('data-t-attr').split(/\s+/)) {
      const valeur = el.getAttribute(nom);
      if (valeur) el.setAttribute(nom, t(valeur.replace(/\s+/g, ' ').trim()));
    }
  }
}

async function demarrer() {
  // Asked first: the application reads the session while the page builds itself. A
  // session that could not be read is set aside by the application, which says where.
  let sessionEcartee = null;
  const sessionDemandee = window.hote.invoquer('charger_session', {}).catch((e) => {
    sessionEcartee = texteErreur(e);
    return null;
  });
  await chargerLangue();
  brancherApercu();
  construireListe();
  construireEditeur();
  construirePanneauImage();
  brancherProgrammes();
  brancherMenu();
  brancherAide();
  brancherEnvoi();
  brancherClavier();
  selectionner(0);
  const session = await sessionDemandee;
  performance.mark('session');
  // A session taken back as it is stored is not written again; nor is the new programme
  // that replaces a session that could not be read: nothing is written before a change.
  const reprise = session !== null && typeof session === 'object' && Array.isArray(session.messages);
  const rendus = chargerDans(reprise ? session : nouveauProgramme(), { sauver: !reprise && sessionEcartee === null });
  if (sessionEcartee !== null) statut(sessionEcartee, 'erreur');
  rendus.then(() => performance.mark('pret'));
  await rafraichirListeProgrammes('');
  if (!etat.surveillanceLancee) surveillerBadge();
}

// Marks on the page's time line, read by the window's start-up benchmark: the script
// evaluated, the session answered, and the page ready (the eight renders drawn, in the
// thumbnails and the preview).
performance.mark('script');

if (document.readyState === 'loading') {
  document.addEventListener('DOMContentLoaded', demarrer);
} else {
  demarrer();
}
