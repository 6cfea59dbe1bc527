import { brancherAide } from './aide.js';
import { brancherApercu } from './apercu.js';
import { surveillerBadge } from './badge.js';
import { construirePanneauImage } from './dessin.js';
import { construireEditeur, selectionner } from './editeur.js';
import { brancherClavier, brancherEnvoi } from './envoi.js';
import { etat } from './etat.js';
import { adopterLangue, t } from './langue.js';
import { chargerDans, construireListe } from './liste.js';
import { nouveauProgramme, texteErreur } from './programme.js';
import { brancherMenu, brancherProgrammes, rafraichirListeProgrammes } from './programmes.js';
// Every module of the page is named here, those the start-up does not call too, so that the
// web engine asks for them all as soon as it reads this file, rather than level after level
// of imports, each level waiting for a round trip through the application's scheme (without
// this list, the script was evaluated about 100 ms later). A module missing here is still
// loaded, only later.
import './annonces.js';
import './boites.js';
import './images.js';
import './jauge.js';
import './sequences.js';
import './serie.js';
import './surface.js';
import './touches.js';
import './vocabulaire.js';
import { statut } from './vue.js';

// The page's start-up, and its entry point (index.html loads this module, which brings in
// the others). Each module only declares at its loading: the page starts here, once the
// language is known.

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
      adopterLangue(code, { textes: catalogue.textes ?? {}, pluriels: catalogue.pluriels ?? {} });
    }
  }
  traduireDocument(document);
  if (code !== 'fr') relireDocument(document);
}

// A name that comes from another element's text (a check box named by its label, the
// options of a list) does not follow that text when it changes on Qt 6.4's web engine:
// screen readers would go on hearing the French of index.html. The document's parts, put
// back in their places once translated, are read again whole (before anything has the
// focus, and before the page's own parts are built).
function relireDocument(racine) {
  for (const partie of [...racine.body.children]) racine.body.insertBefore(partie, partie.nextSibling);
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
