import { confirmer, modale } from './boites.js';
import { effacerImage, importerImage, texteVersDessin } from './dessin.js';
import { changerMode, surSaisie } from './editeur.js';
import { envoyerAuBadge } from './envoi.js';
import { afficherCapacite, majCapacite } from './jauge.js';
import { arreterLecture, lancerLecture, suivantDansFile, tic } from './apercu.js';
import { estEnvoye, etat, imageCourante, messageCourant, programmeMoteur, programmePropre } from './etat.js';
import { t } from './langue.js';
import { chargerDans } from './liste.js';
import { messagePropre, messageVide, nouveauProgramme, pourMoteur, pourcentage } from './programme.js';
import { rafraichirListeProgrammes } from './programmes.js';
import { lignesVersFonction } from './sequences.js';
import { EFFETS, EFFETS_DEFILANTS, POLICES, TEXTE_AUCUN_BADGE } from './vocabulaire.js';
import { dessinerMatrice, el, noeud, statut } from './vue.js';

// The page's members that the end-to-end tests and the window's benchmarks reach from
// outside (tests/e2e/page-essai.mjs, and the few tests and bench/ files that call the page
// directly through page.evaluate): the one place where names of the page's modules become
// globals, under their own names, so that the page reads in those tests as it reads here.
// Calling one runs the page's own function; replacing one on `window` changes nothing
// inside the page, whose modules call each other directly.
Object.assign(window, {
  // The state object, read and changed in place.
  etat,
  // The vocabulary the tests compare with the engine's own.
  EFFETS,
  EFFETS_DEFILANTS,
  POLICES,
  TEXTE_AUCUN_BADGE,
  // Texts in the user's language.
  t,
  // Logic without the DOM.
  messageVide,
  nouveauProgramme,
  messagePropre,
  pourMoteur,
  pourcentage,
  lignesVersFonction,
  // Reading the state.
  messageCourant,
  imageCourante,
  programmePropre,
  programmeMoteur,
  estEnvoye,
  // View helpers and boxes.
  el,
  noeud,
  statut,
  dessinerMatrice,
  modale,
  confirmer,
  // The features, as the user drives them.
  chargerDans,
  rafraichirListeProgrammes,
  surSaisie,
  changerMode,
  lancerLecture,
  arreterLecture,
  tic,
  suivantDansFile,
  importerImage,
  texteVersDessin,
  effacerImage,
  majCapacite,
  afficherCapacite,
  envoyerAuBadge,
});
