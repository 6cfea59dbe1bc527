#!/usr/bin/env node
// Start-up time and memory of the application against a bare web view showing an empty
// page (fenetre-nue, built with -DLUMIVANE_BENCH=ON -DLUMIVANE_APP=ON):
//
//   node bench/mesurer_coquille.mjs <lumivane-led-badge> <fenetre-nue> [runs]
//
// Start-up: from the process start to the page answering its first command (for the
// bare view: to its page being loaded), DevTools connection included in both.
// Memory: proportional set size summed over the process and all its descendants (the
// web engine's helpers), read from /proc/<pid>/smaps_rollup after the page settled.
import { readdirSync, readFileSync } from 'node:fs';

import { demarrer } from '../tests/e2e/harnais.mjs';

const [binaireAppli, binaireNu, nombre = '5'] = process.argv.slice(2);
if (!binaireAppli || !binaireNu) {
  console.error('usage : mesurer_coquille.mjs <lumivane-led-badge> <fenetre-nue> [essais]');
  process.exit(2);
}

function descendants(racine) {
  const parents = new Map();
  for (const entree of readdirSync('/proc')) {
    if (!/^\d+$/.test(entree)) continue;
    try {
      const stat = readFileSync(`/proc/${entree}/stat`, 'utf8');
      const apres = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(entree), Number(apres[1]));
    } catch {
      /* ended meanwhile */
    }
  }
  const arbre = [racine];
  for (let i = 0; i < arbre.length; i++)
    for (const [pid, parent] of parents) if (parent === arbre[i]) arbre.push(pid);
  return arbre;
}

function pssKo(racine) {
  let total = 0;
  for (const pid of descendants(racine)) {
    try {
      const m = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').match(/^Pss:\s+(\d+) kB/m);
      if (m) total += Number(m[1]);
    } catch {
      /* ended meanwhile */
    }
  }
  return total;
}

const attendre = (ms) => new Promise((r) => setTimeout(r, ms));
const mediane = (valeurs) => [...valeurs].sort((a, b) => a - b)[Math.floor(valeurs.length / 2)];

async function mesurer(options) {
  const lancement = await demarrer(options);
  try {
    await attendre(3000);
    return { demarrageMs: lancement.mesures.premiereReponseMs, pssKo: pssKo(lancement.application.pid) };
  } finally {
    await lancement.arreter();
  }
}

const resultats = { appli: [], nue: [] };
for (let i = 0; i < Number(nombre); i++) {
  resultats.appli.push(await mesurer({ binaire: binaireAppli, nom: 'mesure-appli' }));
  resultats.nue.push(await mesurer({ binaire: binaireNu, nom: 'mesure-nue', adresse: 'about:blank' }));
}
const resume = {};
for (const [nom, liste] of Object.entries(resultats)) {
  resume[nom] = {
    demarrageMs: Math.round(mediane(liste.map((r) => r.demarrageMs))),
    pssMo: +(mediane(liste.map((r) => r.pssKo)) / 1024).toFixed(1),
    essais: liste.map((r) => [Math.round(r.demarrageMs), r.pssKo]),
  };
}
resume.rapports = {
  demarrage: +(resume.appli.demarrageMs / resume.nue.demarrageMs).toFixed(2),
  pss: +(resume.appli.pssMo / resume.nue.pssMo).toFixed(2),
};
console.log(JSON.stringify(resume, null, 2));
