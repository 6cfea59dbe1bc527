import { ecrireRegion } from './annonces.js';
import { modale } from './boites.js';
import { barreProgression, majProgression, montrerProgression } from './envoi.js';
import { etat, programmeMoteur } from './etat.js';
import { N_, nombreEcrit, t, tn } from './langue.js';
import { texteErreur } from './programme.js';
import { el, noeud } from './vue.js';

// A series of badges: the current programme is the template (never changed), each row of a
// list (CSV) fills its places {colonne} for one badge. The box reads and checks the list,
// then follows the series badge after badge until its summary; "Arrêter" ends it at once
// while it waits for a badge, after the send during a send.

// What the last column of the series box says of each row.
export const ETATS_RANGEE = {
  attente: N_('à programmer'),
  branchement: N_('à brancher'),
  envoi: N_('envoi en cours'),
  programme: N_('programmé'),
  echec: N_('échec'),
};

// How many rows the table builds at a time: a list of 100,000 rows shows its first ones at
// once, and the others as the user asks for them.
const LOT_RANGEES = 200;

// The controls and texts of the series box, empty until a list is chosen. Its progress bar
// is a copy of the send's own.
function construireBoiteSerie() {
  return {
    choisir: noeud('button', { type: 'button', id: 'serie-choisir' }, t('Choisir la liste…')),
    fichier: noeud('span', { id: 'serie-fichier', class: 'petit' }, t('Aucune liste choisie.')),
    places: noeud('p', { id: 'serie-places' }),
    refus: noeud('p', { id: 'serie-refus', class: 'erreur', role: 'alert' }),
    tableau: noeud('table', { id: 'serie-rangees', hidden: '' }),
    corps: noeud('tbody', {}),
    plus: noeud('button', { type: 'button', id: 'serie-plus', hidden: '' }),
    phrase: noeud('p', { id: 'serie-phrase', role: 'status', 'aria-live': 'polite' }),
    barre: barreProgression('serie-progression'),
    commencer: noeud('button', { type: 'button', id: 'serie-commencer', class: 'principal', disabled: '' }, t('Commencer')),
    reprendre: noeud('button', { type: 'button', id: 'serie-reprendre', class: 'principal', hidden: '' }),
    arreter: noeud('button', { type: 'button', id: 'serie-arreter', hidden: '' }, t('Arrêter')),
    // The chosen list's path and the fingerprint of the bytes checked and shown (the series
    // refuses a file changed since).
    chemin: null,
    empreinte: null,
    modele: null,
    // How many rows the list has; the values of the rows received so far (the application
    // sends them by lots), each row's state, in the list's order; the rows of the table built
    // so far (the first ones); the lots asked for, one after the other.
    total: 0,
    rangees: [],
    etats: [],
    lignes: [],
    suite: Promise.resolve(),
    // The badge a stopped series goes on from.
    suivant: null,
  };
}

// Builds the next rows of the table, at least up to row `jusqua` (from 1) and by whole lots,
// in one insertion, once the application has sent their values (from the bytes checked: a
// file changed since is refused). The lots follow each other in the order asked.
function montrerRangees(boite, jusqua) {
  boite.suite = boite.suite.then(() => construireRangees(boite, jusqua));
  return boite.suite;
}

async function construireRangees(boite, jusqua) {
  // A refused list has no fingerprint: its first lot is all the box shows of it.
  const connues = boite.empreinte ? boite.total : boite.rangees.length;
  const fin = Math.min(connues, Math.max(jusqua, boite.lignes.length + LOT_RANGEES));
  try {
    while (boite.rangees.length < fin) {
      const lot = await window.hote.invoquer('rangees_serie', {
        programme: boite.modele,
        chemin: boite.chemin,
        depuis: boite.rangees.length + 1,
        empreinte: boite.empreinte,
      });
      if (lot.rangees.length === 0) break;
      for (const valeurs of lot.rangees) boite.rangees.push(valeurs);
    }
  } catch (e) {
    ecrireRegion(boite.refus, texteErreur(e));
  }
  const lot = document.createDocumentFragment();
  for (let k = boite.lignes.length; k < Math.min(fin, boite.rangees.length); k++) {
    const ligne = noeud(
      'tr',
      { 'data-etat': boite.etats[k] },
      noeud('th', { scope: 'row' }, nombreEcrit(k + 1)),
      ...boite.rangees[k].map((v) => noeud('td', {}, v)),
      noeud('td', {}, t(ETATS_RANGEE[boite.etats[k]])),
    );
    boite.lignes.push(ligne);
    lot.append(ligne);
  }
  boite.corps.append(lot);
  const restent = connues - boite.lignes.length;
  boite.plus.hidden = restent === 0;
  const n = Math.min(restent, LOT_RANGEES);
  boite.plus.textContent = tn('Montrer {n} ligne de plus', 'Montrer {n} lignes de plus', n, { n: nombreEcrit(n) });
}

// Row `rang` (from 1) in the state given, its words in the last column of the table once
// the row is built there; the table follows a series into its next lot.
function marquerRangee(boite, rang, etatRangee) {
  if (rang < 1 || rang > boite.etats.length) return;
  boite.etats[rang - 1] = etatRangee;
  // A row not built yet takes its state when it is.
  if (rang > boite.lignes.length && rang <= boite.lignes.length + LOT_RANGEES) montrerRangees(boite, rang);
  const ligne = boite.lignes[rang - 1];
  if (!ligne) return;
  ligne.dataset.etat = etatRangee;
  ligne.lastElementChild.textContent = t(ETATS_RANGEE[etatRangee]);
}

// The answer of `verifier_serie` in the box: the places the programme's texts name, the
// refusal if any, and the table of the list's rows, each to be programmed (the first lot
// of them built).
function montrerVerification(boite, vue) {
  ecrireRegion(boite.refus, vue.refus ?? '');
  if (vue.places.length > 0) {
    boite.places.textContent = t('Places des textes du programme : {places}', {
      places: vue.places.map((p) => `{${p}}`).join(', '),
    });
  } else {
    boite.places.textContent = t('Les textes du programme ne nomment aucune colonne : chaque badge recevra le même programme.');
  }
  const entete = noeud(
    'tr',
    {},
    noeud('th', { scope: 'col' }, t('Badge')),
    ...vue.colonnes.map((c) => noeud('th', { scope: 'col' }, c)),
    noeud('th', { scope: 'col' }, t('État')),
  );
  boite.total = vue.nombre_rangees;
  boite.rangees = vue.rangees;
  boite.etats = new Array(vue.nombre_rangees).fill('attente');
  boite.lignes = [];
  boite.corps.replaceChildren();
  boite.empreinte = vue.empreinte;
  montrerRangees(boite, 0);
  boite.tableau.replaceChildren(
    noeud('caption', {}, tn('{n} ligne dans la liste', '{n} lignes dans la liste', vue.nombre_rangees, { n: nombreEcrit(vue.nombre_rangees) })),
    noeud('thead', {}, entete),
    boite.corps,
  );
  boite.tableau.hidden = vue.nombre_rangees === 0;
  boite.commencer.disabled = vue.refus !== null;
}

// The list chosen by the user, checked against the template.
async function choisirListe(boite, modele) {
  const chemin = await window.hote.choisirListeAOuvrir();
  if (!chemin) return;
  boite.chemin = chemin;
  boite.empreinte = null;
  boite.fichier.textContent = chemin;
  boite.commencer.disabled = true;
  try {
    montrerVerification(boite, await window.hote.invoquer('verifier_serie', { programme: modele, chemin }));
  } catch (e) {
    ecrireRegion(boite.refus, texteErreur(e));
    boite.commencer.disabled = true;
  }
}

// An instruction of the series loop ("serie" event) on the box: the row's state, the
// progress bar during a send, and the sentence the application gives with it.
function suivreConsigne(boite, consigne) {
  if (consigne.genre === 'annoncer') marquerRangee(boite, consigne.rang, 'branchement');
  else if (consigne.genre === 'envoyer') {
    marquerRangee(boite, consigne.rang, 'envoi');
    montrerProgression(0, boite.barre);
    boite.barre.hidden = false;
    ecrireRegion(boite.phrase, t('Programmation en cours… Ne débranchez pas le badge.'));
    return;
  } else if (consigne.genre === 'programme') {
    marquerRangee(boite, consigne.rang, 'programme');
    montrerProgression(100, boite.barre);
  } else if (consigne.genre === 'echec') {
    marquerRangee(boite, consigne.rang, 'echec');
    boite.barre.hidden = true;
  }
  if (consigne.phrase) ecrireRegion(boite.phrase, consigne.phrase);
}

// Runs the series of the list from row `depuis` (from 1) until its summary. The box cannot
// be closed meanwhile; "Arrêter" is the way out. A series stopped before its end offers to
// go on from the first row not programmed, as the tool's --depuis does.
async function lancerSerie(boite, modele, depuis) {
  const fermer = el('modale-actions').lastElementChild;
  etat.envoiEnCours = true;
  fermer.disabled = true;
  boite.choisir.disabled = true;
  boite.commencer.hidden = true;
  boite.reprendre.hidden = true;
  boite.suivant = null;
  boite.arreter.hidden = false;
  boite.arreter.disabled = false;
  boite.arreter.focus();
  const finConsignes = window.hote.ecouter('serie', (consigne) => suivreConsigne(boite, consigne));
  const finProgression = window.hote.ecouter('progression', (charge) => majProgression(charge, boite.barre));
  try {
    const fin = await window.hote.invoquer('serie', { programme: modele, chemin: boite.chemin, depuis, empreinte: boite.empreinte });
    ecrireRegion(boite.phrase, fin.phrase);
    if (fin.suivant <= boite.total) {
      boite.suivant = fin.suivant;
      boite.reprendre.textContent = t('Reprendre à la ligne {ligne}', { ligne: nombreEcrit(fin.suivant) });
      boite.reprendre.hidden = false;
    }
  } catch (e) {
    // Refused before any badge (the list changed since it was shown, most often): the list
    // must be chosen and checked again before a series can start.
    boite.phrase.textContent = '';
    ecrireRegion(boite.refus, texteErreur(e));
    boite.choisir.disabled = false;
    boite.commencer.hidden = false;
    boite.commencer.disabled = true;
  } finally {
    finConsignes();
    finProgression();
    etat.envoiEnCours = false;
    boite.barre.hidden = true;
    boite.arreter.hidden = true;
    fermer.disabled = false;
    (boite.reprendre.hidden ? fermer : boite.reprendre).focus();
  }
}

// The series box, opened from the "⋯" menu.
export function programmerSerie() {
  if (etat.envoiEnCours) return;
  const modele = programmeMoteur();
  const boite = construireBoiteSerie();
  boite.modele = modele;
  boite.choisir.addEventListener('click', () => choisirListe(boite, modele));
  boite.commencer.addEventListener('click', () => lancerSerie(boite, modele, 1));
  boite.reprendre.addEventListener('click', () => lancerSerie(boite, modele, boite.suivant));
  boite.plus.addEventListener('click', () => montrerRangees(boite, 0));
  boite.arreter.addEventListener('click', () => {
    boite.arreter.disabled = true;
    window.hote.invoquer('arreter_serie', {}).catch(() => {});
  });

  modale(
    t('Programmer une série de badges'),
    [
      noeud('p', { class: 'petit' }, t('Chaque ligne de la liste (CSV) donne un badge : les textes du programme actuel y prennent ses valeurs à la place de {{colonne}}.')),
      noeud('div', { class: 'serie-choix' }, boite.choisir, ' ', boite.fichier),
      boite.places,
      boite.refus,
      boite.tableau,
      boite.plus,
      boite.phrase,
      boite.barre,
      noeud('div', { class: 'serie-actions' }, boite.commencer, boite.reprendre, boite.arreter),
    ],
    [{ libelle: t('Fermer'), valeur: false }],
  );
  // The first thing to do is to choose the list.
  setTimeout(() => {
    if (boite.choisir.isConnected && !el('modale').hidden) boite.choisir.focus();
  }, 0);
}
