#!/usr/bin/env node
// Start-up time and memory of the application against a bare web view showing an empty
// page (fenetre-nue), phase by phase: `make bench-fenetre`, or
//
//   node bench/mesurer_coquille.mjs <lumivane-led-badge> <fenetre-nue> [runs]
//
// Both programs are started in turn, the given number of times each (7 by default), with
// the DevTools port open; the application finds a saved session of eight messages.
// Start-up: from the process start to the page ready for the user (the session taken
// back, the eight renders drawn in the thumbnails and the preview: the page's mark
// "pret"); for the bare view, to its page loaded. Every phase is laid on the same time
// line: the shell's milestones (LUMIVANE_JALONS) and the page's own timings and marks
// are on the Unix epoch clock, like the start taken here.
// Memory: proportional set size summed over the process tree, 3 s after the page is
// loaded, with its split by process and by kind of page. DevTools attaches to the page
// only after that: attached, it makes the renderer work.
import { mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { demarrer } from '../tests/e2e/harnais.mjs';
import { attendre, mediane, releve } from './processus.mjs';

const [binaireAppli, binaireNu, nombre = '7'] = process.argv.slice(2);
if (!binaireAppli || !binaireNu) {
  console.error('usage : mesurer_coquille.mjs <lumivane-led-badge> <fenetre-nue> [essais]');
  process.exit(2);
}

const POLICES = ['standard', 'gras', 'grand', 'petite', 'ronde', 'machine', 'large', 'haute'];
const EFFETS = ['gauche', 'droite', 'haut', 'bas', 'fixe', 'animation', 'neige', 'laser'];
const SESSION = {
  nom: '',
  messages: POLICES.map((police, k) => ({
    contenu: { type: 'texte', texte: `Message ${k + 1} : bienvenue à la fête d'été !`, police },
    effet: EFFETS[k],
    vitesse: 4,
    clignotement: false,
    bordure: k % 2 === 1,
    actif: true,
  })),
};

// The phases in the order they happen, and where each is read.
const PHASES = [
  ['main', 'main() entré', 'jalon'],
  ['qapplication', 'QApplication construite', 'jalon'],
  ['profil', 'profil web créé', 'jalon'],
  ['page_demandee', 'vue créée, page demandée', 'jalon'],
  ['fenetre_montree', 'fenêtre montrée', 'jalon'],
  ['navigation', 'navigation commencée', 'page'],
  ['document', 'document reçu', 'page'],
  ['script', 'script évalué', 'page'],
  ['pont', 'pont prêt', 'page'],
  ['dom', 'DOMContentLoaded fini', 'page'],
  ['session', 'session reçue (1re commande)', 'page'],
  ['premier_affichage', 'premier affichage', 'page'],
  ['page_chargee', 'page chargée (loadFinished)', 'jalon'],
  ['pret', 'prête : vignettes et aperçu', 'page'],
];

function jalons(fichier) {
  const lus = {};
  try {
    for (const ligne of readFileSync(fichier, 'utf8').split('\n')) {
      const [nom, ms] = ligne.split('\t');
      if (nom && !(nom in lus)) lus[nom] = Number(ms);
    }
  } catch {
    /* not written yet */
  }
  return lus;
}

async function mesurer(appli) {
  const travail = mkdtempSync(path.join(os.tmpdir(), 'lumivane-mesure-'));
  const fichierJalons = path.join(travail, 'jalons.tsv');
  try {
    const lancement = await demarrer({
      binaire: appli ? binaireAppli : binaireNu,
      nom: appli ? 'mesure-appli' : 'mesure-nue',
      ...(appli ? {} : { adresse: 'about:blank' }),
      environnement: { LUMIVANE_JALONS: fichierJalons, ...JSON.parse(process.env.BENCH_ENV ?? '{}') },
      attacher: false,
      preparer(dossier) {
        const programmes = path.join(dossier, 'donnees', 'com.lumivane.ledbadge', 'programmes');
        mkdirSync(programmes, { recursive: true });
        writeFileSync(path.join(programmes, '_session.json'), JSON.stringify(SESSION, null, 2));
      },
    });
    try {
      // The page is left alone until it settled: its timings and marks wait for us.
      while (!('page_chargee' in jalons(fichierJalons))) await attendre(20);
      await attendre(3000);
      const memoire = releve(lancement.application.pid);
      const page = await lancement.attacherPage();
      if (appli) await page.waitForFunction(() => performance.getEntriesByName('pret').length > 0);
      const temps = await page.evaluate(() => {
        const t = {};
        const nav = performance.getEntriesByType('navigation')[0];
        if (nav) {
          t.navigation = 0;
          t.document = nav.responseEnd;
          t.dom = nav.domContentLoadedEventEnd;
        }
        for (const e of performance.getEntriesByType('paint')) if (e.name === 'first-paint') t.premier_affichage = e.startTime;
        for (const e of performance.getEntriesByType('mark')) t[e.name] = e.startTime;
        return { origine: performance.timeOrigin, t };
      });
      const depart = lancement.mesures.lanceA;
      const phases = {};
      for (const [nom, ms] of Object.entries(jalons(fichierJalons))) phases[nom] = ms - depart;
      for (const [nom, ms] of Object.entries(temps.t)) phases[nom] = temps.origine + ms - depart;
      return { phases, memoire, demarrageMs: appli ? phases.pret : phases.page_chargee };
    } finally {
      await lancement.arreter();
    }
  } finally {
    rmSync(travail, { recursive: true, force: true });
  }
}

const resultats = { appli: [], nue: [] };
for (let i = 0; i < Number(nombre); i++) {
  resultats.appli.push(await mesurer(true));
  resultats.nue.push(await mesurer(false));
}

const med = (liste, f) => mediane(liste.map(f).filter((v) => v !== undefined && !Number.isNaN(v)));
const cellule = (v) => (v === undefined ? '—' : String(Math.round(v))).padStart(8);
console.log(`Démarrage, en ms depuis le lancement du processus (médianes de ${nombre} essais)`);
console.log(`${'phase'.padEnd(32)}${'appli'.padStart(8)}${'nue'.padStart(8)}`);
for (const [nom, libelle] of PHASES) {
  const a = med(resultats.appli, (r) => r.phases[nom]);
  const n = med(resultats.nue, (r) => r.phases[nom]);
  if (a === undefined && n === undefined) continue;
  console.log(`${libelle.padEnd(32)}${cellule(a)}${cellule(n)}`);
}

console.log('\nMémoire 3 s après : PSS en Mo par processus (anonyme / fichiers / partagée), fils, fichiers ouverts');
for (const [nom, liste] of Object.entries(resultats)) {
  const genres = [...new Set(liste.flatMap((r) => r.memoire.processus.map((p) => p.genre)))];
  for (const g of genres) {
    const somme = (r, champ) => r.memoire.processus.filter((p) => p.genre === g).reduce((t, p) => t + p[champ], 0);
    const mo = (champ) => (med(liste, (r) => somme(r, champ)) / 1024).toFixed(1);
    console.log(
      `${nom.padEnd(6)} ${g.padEnd(12)} ${mo('Pss').padStart(6)} (${mo('Pss_Anon')} / ${mo('Pss_File')} / ${mo('Pss_Shmem')})` +
        `  fils ${med(liste, (r) => somme(r, 'fils'))}  fichiers ${med(liste, (r) => somme(r, 'fichiers'))}`,
    );
  }
}

const resume = {};
for (const [nom, liste] of Object.entries(resultats)) {
  resume[nom] = {
    demarrageMs: Math.round(med(liste, (r) => r.demarrageMs)),
    pssMo: +(med(liste, (r) => r.memoire.pssKo) / 1024).toFixed(1),
    essais: liste.map((r) => [Math.round(r.demarrageMs), r.memoire.pssKo]),
  };
}
resume.rapports = {
  demarrage: +(resume.appli.demarrageMs / resume.nue.demarrageMs).toFixed(2),
  pss: +(resume.appli.pssMo / resume.nue.pssMo).toFixed(2),
};
console.log(`\n${JSON.stringify(resume, null, 2)}`);
