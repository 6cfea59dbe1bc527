// Starts the real application for one test: a display (Xvfb when there is none), fresh
// HOME and XDG folders, the DevTools port of its own Chromium, optionally the stand-in
// hidapi in front of the real one; connects puppeteer-core to it; and always stops what
// it started, by process id, even when a test fails.
import { execFileSync, spawn } from 'node:child_process';
import { once } from 'node:events';
import {
  createWriteStream,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  renameSync,
  rmSync,
  writeFileSync,
} from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

import { attendrePret } from './page-essai.mjs';
import { fenetresX as fenetresXDirectes } from './x11.mjs';

export const BINAIRE = process.env.LUMIVANE_BINAIRE;
export const ARTEFACTS = process.env.LUMIVANE_ARTEFACTS ?? path.join(os.tmpdir(), 'lumivane-e2e-artefacts');
const FAUX_HIDAPI = process.env.LUMIVANE_FAUX_HIDAPI_BIBLIOTHEQUE;
const DELAI_DEMARRAGE_MS = 60_000;
const DELAI_ARRET_MS = 15_000;

// Every process and folder made here, so that a crash of the test runner still stops
// and removes them.
const vivants = new Set();
const dossiers = new Set();
process.on('exit', () => {
  for (const enfant of vivants) tuer(enfant, 'SIGKILL');
  for (const dossier of dossiers) rmSync(dossier, { recursive: true, force: true });
});
for (const signal of ['SIGINT', 'SIGTERM']) {
  process.on(signal, () => process.exit(130));
}

// SIGTERM goes to the process alone (the application closes its window and its web
// engine helpers end with it); SIGKILL goes to the whole process group the child leads
// (started detached), which holds its helpers and nothing else.
function tuer(enfant, signal) {
  if (termine(enfant)) return;
  try {
    if (signal === 'SIGKILL') process.kill(-enfant.pid, signal);
    else enfant.kill(signal);
  } catch {
    /* already gone */
  }
}

function lancer(commande, args, options) {
  const enfant = spawn(commande, args, { ...options, detached: true });
  vivants.add(enfant);
  enfant.fin = new Promise((resoudre) => {
    enfant.once('exit', (code, signal) => {
      vivants.delete(enfant);
      resoudre({ code, signal });
    });
    // Could not be started at all (no such program).
    enfant.once('error', (erreur) => {
      enfant.echec = erreur;
      vivants.delete(enfant);
      resoudre({ code: null, signal: null, erreur: erreur.message });
    });
  });
  return enfant;
}

function termine(enfant) {
  return enfant.exitCode !== null || enfant.signalCode !== null || enfant.echec !== undefined;
}

async function arreterProcessus(enfant, { signal = 'SIGTERM', delai = DELAI_ARRET_MS } = {}) {
  let fin;
  if (termine(enfant)) {
    fin = await enfant.fin;
  } else {
    tuer(enfant, signal);
    const minuterie = setTimeout(() => tuer(enfant, 'SIGKILL'), delai);
    fin = await enfant.fin;
    clearTimeout(minuterie);
  }
  // Whatever the process left in its group (a helper, or a child that a library forked
  // and that never exec'd) goes with it.
  try {
    process.kill(-enfant.pid, 'SIGKILL');
  } catch {
    /* the group is empty */
  }
  return fin;
}

function trouver(dossier, nom) {
  for (const entree of readdirSync(dossier, { withFileTypes: true })) {
    const chemin = path.join(dossier, entree.name);
    if (entree.isDirectory()) {
      const trouve = trouver(chemin, nom);
      if (trouve) return trouve;
    } else if (entree.name === nom) {
      return chemin;
    }
  }
  return null;
}

// The lines of the application's journal (logs/journal.txt somewhere under its data
// folder), time stamps included; none while it has written nothing.
export function lignesJournal(appli) {
  const fichier = trouver(path.join(appli.dossier, 'donnees'), 'journal.txt');
  if (!fichier) return [];
  return readFileSync(fichier, 'utf8').split('\n').filter(Boolean);
}

// The environment in which lumivane-badge shares the application's folders and badge:
// the same home and data folders, the same stand-in library and scenario.
export function environnementOutil(appli) {
  return {
    ...process.env,
    HOME: path.join(appli.dossier, 'maison'),
    XDG_DATA_HOME: path.join(appli.dossier, 'donnees'),
    XDG_RUNTIME_DIR: appli.environnement.XDG_RUNTIME_DIR,
    LD_PRELOAD: process.env.LUMIVANE_FAUX_HIDAPI_BIBLIOTHEQUE,
    LUMIVANE_FAUX_HIDAPI: path.join(appli.dossier, 'scenario.txt'),
    ASAN_OPTIONS: [process.env.ASAN_OPTIONS, 'verify_asan_link_order=0'].filter(Boolean).join(':'),
  };
}

// Runs lumivane-badge with the application's own folders and badge: { statut, sortie, erreur }.
export function lancerOutil(appli, ...args) {
  const enfant = spawn(process.env.LUMIVANE_OUTIL, args, { env: environnementOutil(appli), stdio: ['ignore', 'pipe', 'pipe'] });
  let sortie = '';
  let erreur = '';
  enfant.stdout.on('data', (morceau) => (sortie += morceau));
  enfant.stderr.on('data', (morceau) => (erreur += morceau));
  return new Promise((resoudre, rejeter) => {
    enfant.once('error', rejeter);
    enfant.once('close', (statut) => resoudre({ statut, sortie, erreur }));
  });
}

// The reports written to the stand-in badge (from its journal), in hexadecimal without the
// report number.
export function ecrituresUsb(journal) {
  if (!existsSync(journal)) return [];
  return readFileSync(journal, 'utf8')
    .split('\n')
    .map((ligne) => ligne.split(' '))
    .filter((mots) => mots[2] === 'ecriture')
    .map((mots) => mots[5].slice(2));
}

// The reports of a dump of `rapports_debug` or of `lumivane-badge rapports`.
export function rapportsDuVidage(vidage) {
  const rapports = [];
  for (const ligne of vidage.split('\n')) {
    if (ligne.startsWith('Rapport ')) rapports.push('');
    else if (ligne.startsWith('    ')) rapports[rapports.length - 1] += ligne.trim().split(' ').join('');
  }
  return rapports;
}

export async function portLibre() {
  const serveur = net.createServer();
  serveur.listen(0, '127.0.0.1');
  await once(serveur, 'listening');
  const { port } = serveur.address();
  serveur.close();
  await once(serveur, 'close');
  return port;
}

// Xvfb chooses a free display number itself and writes it on the descriptor given.
async function demarrerXvfb(dossierImage) {
  const xvfb = lancer(
    'Xvfb',
    ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp', '-fbdir', dossierImage],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] },
  );
  let sortie = '';
  xvfb.stderr.on('data', (morceau) => (sortie += morceau));
  const numero = await new Promise((resoudre, rejeter) => {
    let texte = '';
    xvfb.stdio[3].on('data', (morceau) => {
      texte += morceau;
      if (texte.includes('\n')) resoudre(texte.trim());
    });
    xvfb.once('error', rejeter);
    xvfb.fin.then(() => rejeter(new Error(`Xvfb s'est arrêté : ${sortie}`)));
  });
  return { processus: xvfb, affichage: `:${numero}` };
}

// weston's headless backend and kiosk shell (one window at a time, full screen, no helper
// client to start), named as its version knows them: weston 11 dropped the ".so" names.
function argumentsWeston() {
  const version = execFileSync('weston', ['--version'], { encoding: 'utf8' }).match(/weston (\d+)/);
  if (!version) throw new Error('weston --version ne donne pas de version');
  return Number(version[1]) >= 11
    ? ['--backend=headless', '--shell=kiosk']
    : ['--backend=headless-backend.so', '--shell=kiosk-shell.so'];
}

// A Wayland compositor without a screen: weston, listening on the socket `nom` in the
// private runtime folder `execution`, without XWayland, so that only a native Wayland
// client can show a window there. Its log goes to `journal`.
export async function demarrerWeston(execution, nom, journal) {
  const weston = lancer(
    'weston',
    [...argumentsWeston(), `--socket=${nom}`, '--width=1920', '--height=1080', '--idle-time=0', `--log=${journal}`],
    { env: { ...process.env, XDG_RUNTIME_DIR: execution, WAYLAND_DISPLAY: '', DISPLAY: '' }, stdio: 'ignore' },
  );
  const prise = path.join(execution, nom);
  const limite = Date.now() + DELAI_DEMARRAGE_MS;
  while (!existsSync(prise)) {
    if (termine(weston)) throw new Error(`weston s'est arrêté au démarrage : ${readFileSync(journal, 'utf8')}`);
    if (Date.now() > limite) throw new Error('weston n’écoute pas');
    await attendre(50);
  }
  return weston;
}

// Another display beside the application's, as a second seat or a remote session gives:
// { affichage, arreter() }, stopped by process id.
export async function demarrerAutreEcran() {
  const dossier = mkdtempSync(path.join(os.tmpdir(), 'lumivane-ecran-'));
  dossiers.add(dossier);
  const { processus, affichage } = await demarrerXvfb(dossier);
  return {
    affichage,
    async arreter() {
      await arreterProcessus(processus);
      rmSync(dossier, { recursive: true, force: true });
      dossiers.delete(dossier);
    },
  };
}

function attendre(ms) {
  return new Promise((resoudre) => setTimeout(resoudre, ms));
}

async function attendreDevTools(port, application) {
  const limite = Date.now() + DELAI_DEMARRAGE_MS;
  while (Date.now() < limite) {
    if (termine(application))
      throw new Error(
        `l’application s’est arrêtée au démarrage (${application.echec?.message ?? application.exitCode ?? application.signalCode})`,
      );
    try {
      const reponse = await fetch(`http://127.0.0.1:${port}/json/version`);
      if (reponse.ok) return;
    } catch {
      /* not listening yet */
    }
    await attendre(50);
  }
  throw new Error('le port DevTools de l’application ne répond pas');
}

/**
 * Starts the application. Options:
 *  - scenario: text of a stand-in hidapi scenario, or a function of the run's folder giving
 *    it (puts the stand-in in front of hidapi);
 *  - nom: a name for the log and the pictures of this run in the artefacts folder;
 *  - binaire, adresse: another web-view program and the start of its page's address (the
 *    bridge is then not waited for, only the loaded page);
 *  - environnement: more variables for the application's environment;
 *  - preparer: a function of the run's folder, called before the start (files to put in
 *    place: the data folder is <folder>/donnees);
 *  - attacher: false to leave the page alone until attacherPage() is called (attaching
 *    DevTools to a page makes its renderer work: a benchmark of the start must not);
 *  - wayland: true to show the window natively on Wayland, in weston without a screen
 *    (no X display at all, QT_QPA_PLATFORM=wayland): affichage is then weston's socket;
 *    or { affichage, execution } for a compositor already listening on the socket
 *    `affichage` of the private runtime folder `execution`.
 * Gives { page, attacherPage(), navigateur, application, dossier, affichage, mesures,
 * environnement, arreter() }; mesures.lanceA is the start on the Unix epoch clock, the clock of the
 * page's timeOrigin.
 */
export async function demarrer({
  scenario,
  nom = 'application',
  binaire = BINAIRE,
  adresse = 'lumivane://app/',
  environnement = {},
  preparer,
  attacher = true,
  wayland = false,
} = {}) {
  if (!binaire) throw new Error('LUMIVANE_BINAIRE: chemin du binaire de l’application manquant');
  const avecHote = adresse.startsWith('lumivane:');
  mkdirSync(ARTEFACTS, { recursive: true });
  const dossier = mkdtempSync(path.join(os.tmpdir(), 'lumivane-e2e-'));
  dossiers.add(dossier);
  const sous = (nomDossier, mode = 0o755) => {
    const chemin = path.join(dossier, nomDossier);
    mkdirSync(chemin, { recursive: true, mode });
    return chemin;
  };
  const demarres = [];
  const arreterTout = async () => {
    for (const enfant of demarres.reverse()) await arreterProcessus(enfant);
    rmSync(dossier, { recursive: true, force: true });
    dossiers.delete(dossier);
  };

  try {
    let affichage = process.env.DISPLAY;
    let xvfb = null;
    let execution = null;
    if (wayland === true) {
      affichage = path.basename(dossier);
      execution = sous('execution', 0o700);
      demarres.push(await demarrerWeston(execution, affichage, path.join(ARTEFACTS, `${nom}.weston.log`)));
    } else if (wayland) {
      ({ affichage, execution } = wayland);
    } else if (!affichage) {
      ({ processus: xvfb, affichage } = await demarrerXvfb(sous('ecran')));
      demarres.push(xvfb);
    }

    const port = await portLibre();
    const env = { ...process.env };
    for (const cle of Object.keys(env)) if (cle.startsWith('XDG_') || cle === 'WAYLAND_DISPLAY') delete env[cle];
    delete env.DISPLAY;
    Object.assign(env, {
      ...(wayland ? { WAYLAND_DISPLAY: affichage, QT_QPA_PLATFORM: 'wayland' } : { DISPLAY: affichage, QT_QPA_PLATFORM: 'xcb' }),
      HOME: sous('maison'),
      XDG_DATA_HOME: sous('donnees'),
      XDG_CONFIG_HOME: sous('configuration'),
      XDG_CACHE_HOME: sous('cache'),
      XDG_RUNTIME_DIR: execution ?? sous('execution', 0o700),
      // A session bus that is not there, so that D-Bus fails at once. Without any address,
      // libdbus forks to launch a bus; under the sanitizers that child can lock up before
      // its exec, and the window then waits for it forever.
      DBUS_SESSION_BUS_ADDRESS: `unix:path=${path.join(dossier, 'pas-de-bus')}`,
      QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
      QTWEBENGINE_CHROMIUM_FLAGS: '--disable-gpu',
    });
    if (process.getuid?.() === 0) env.QTWEBENGINE_DISABLE_SANDBOX = '1';
    Object.assign(env, environnement);
    if (scenario !== undefined) {
      if (!FAUX_HIDAPI) throw new Error('bibliothèque faux-hidapi non construite');
      const fichier = path.join(dossier, 'scenario.txt');
      writeFileSync(fichier, typeof scenario === 'function' ? scenario(dossier) : scenario);
      env.LD_PRELOAD = FAUX_HIDAPI;
      env.LUMIVANE_FAUX_HIDAPI = fichier;
      // Under the sanitizers the ASan runtime is not first in the list any more.
      env.ASAN_OPTIONS = [env.ASAN_OPTIONS, 'verify_asan_link_order=0'].filter(Boolean).join(':');
    }

    await preparer?.(dossier);
    const journal = createWriteStream(path.join(ARTEFACTS, `${nom}.log`));
    const lanceA = performance.timeOrigin + performance.now();
    const application = lancer(path.resolve(binaire), [], { env, cwd: dossier, stdio: ['ignore', 'pipe', 'pipe'] });
    demarres.push(application);
    application.stdout.pipe(journal);
    application.stderr.pipe(journal);

    await attendreDevTools(port, application);
    const navigateur = await puppeteer.connect({
      browserURL: `http://127.0.0.1:${port}`,
      defaultViewport: null,
    });
    const attacherPage = async () => {
      const cible = await navigateur.waitForTarget((t) => t.url().startsWith(adresse), {
        timeout: DELAI_DEMARRAGE_MS,
      });
      const page = await cible.page();
      await page.waitForFunction(
        (hote) => document.readyState === 'complete' && (!hote || window.hote),
        { timeout: DELAI_DEMARRAGE_MS },
        avecHote,
      );
      if (avecHote) await page.evaluate(() => window.hote.invoquer('version'));
      return page;
    };
    const page = attacher ? await attacherPage() : null;
    const mesures = { lanceA };

    return {
      page,
      attacherPage,
      navigateur,
      application,
      dossier,
      affichage,
      mesures,
      dossierEcran: xvfb ? path.join(dossier, 'ecran') : null,
      // The application's environment, to start another copy beside it.
      environnement: env,
      // Plugs or unplugs the played badge: the stand-in reads its scenario again at each
      // search, so the file is replaced whole (written aside, then renamed over it).
      changerScenario(texte) {
        const fichier = path.join(dossier, 'scenario.txt');
        writeFileSync(`${fichier}.tmp`, texte);
        renameSync(`${fichier}.tmp`, fichier);
      },
      // Ends the application (SIGTERM closes its window), then Xvfb; removes the folder.
      // Gives the application's exit { code, signal }.
      async arreter() {
        navigateur.disconnect();
        const fin = await arreterProcessus(application);
        await arreterTout();
        journal.end();
        return fin;
      },
    };
  } catch (erreur) {
    await arreterTout();
    throw erreur;
  }
}

/**
 * Starts the application as `demarrer` does (same options), then waits until its page is
 * ready: the script ran and the eight renders of the programme are drawn. Stops it again
 * when it never gets ready.
 */
export async function demarrerPret(options) {
  const appli = await demarrer(options);
  try {
    await attendrePret(appli.page);
  } catch (erreur) {
    await appli.arreter();
    throw erreur;
  }
  return appli;
}

// Top-level windows of the display that have a title: [{ titre, largeur, hauteur, x, y }].
// Spoken to directly over the X socket; a display that asks for authorisation (the
// user's own, not the harness's Xvfb) is asked through xwininfo (x11-utils).
export async function fenetresX(affichage) {
  try {
    return await fenetresXDirectes(affichage);
  } catch {
    const sortie = execFileSync('xwininfo', ['-root', '-children'], {
      env: { ...process.env, DISPLAY: affichage },
      encoding: 'utf8',
    });
    const fenetres = [];
    for (const ligne of sortie.split('\n')) {
      const m = ligne.match(/^\s*0x[0-9a-f]+ "(.*)": \(.*\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)/);
      if (m) fenetres.push({ titre: m[1], largeur: +m[2], hauteur: +m[3], x: +m[4], y: +m[5] });
    }
    return fenetres;
  }
}
