import { nombreEcrit, t } from './langue.js';
import { aUnPointAllume, messagePropre, nouveauProgramme, pourMoteur } from './programme.js';
import { EFFETS, N } from './vocabulaire.js';

// The state of the page: everything that changes while the page runs, and nothing else
// (but the language's catalogue, kept with t() in langue.js), and the functions that read
// it without changing it. Nothing here touches the document.

export const etat = {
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
  // whether the keyboard drives it (the cursor is drawn only then); reconstruction is true
  // while its cells are built again.
  grille: {
    cellule: 16,
    outil: 'crayon',
    appuye: false,
    valeur: true,
    curseur: { x: 0, y: 0 },
    clavier: false,
    reconstruction: false,
  },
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
  // Whether the programmes list's choice is being changed by a key (it then opens nothing).
  parcoursProgrammes: false,
  // Modals are shown one after the other: a second one waits until the first is closed.
  fileModales: Promise.resolve(),
};

// ----- Reading the state

export function messageCourant() {
  return etat.programme.messages[etat.courant];
}

// The current message's picture, or null while it shows a text.
export function imageCourante() {
  const c = messageCourant().contenu;
  return c.type === 'image' ? c : null;
}

// The programme as the page stores it: session, named programmes, files.
export function programmePropre() {
  return { nom: etat.programme.nom, messages: etat.programme.messages.map(messagePropre) };
}

// What `capacite` and `envoyer` receive.
export function programmeMoteur() {
  const p = programmePropre();
  return { nom: p.nom, messages: p.messages.map(pourMoteur) };
}

// Empty: a text with no character, or a picture whose render is missing or all dark.
export function estVide(k) {
  const c = etat.programme.messages[k].contenu;
  if (c.type === 'texte') return c.texte === '';
  return !aUnPointAllume(etat.rendus[k]);
}

export function estEnvoye(k) {
  return etat.programme.messages[k].actif === true && !estVide(k);
}

// The same summary in words, for screen readers: "effet Vers la gauche, vitesse 4, clignote".
export function resumeEnMots(k) {
  const m = etat.programme.messages[k];
  const effet = EFFETS.find((e) => e.id === m.effet);
  const reglages = t('effet {effet}, vitesse {vitesse}', {
    effet: effet ? t(effet.libelle) : m.effet,
    vitesse: nombreEcrit(m.vitesse),
  });
  return [reglages, m.clignotement && t('clignote'), m.bordure && t('bordure')].filter(Boolean).join(', ');
}

// The summary under a thumbnail, a list of short labels: "← vitesse 4 · clignote · bordure".
export function descriptionMessage(k) {
  const m = etat.programme.messages[k];
  const effet = EFFETS.find((e) => e.id === m.effet);
  const vitesse = t('{icone} vitesse {vitesse}', { icone: effet ? effet.icone : '?', vitesse: nombreEcrit(m.vitesse) });
  return [vitesse, m.clignotement && t('clignote'), m.bordure && t('bordure')].filter(Boolean).join(' · ');
}
