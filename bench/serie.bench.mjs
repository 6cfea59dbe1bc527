#!/usr/bin/env node
// The series box opening a long list in the real application: lists of 2,000, 10,000 and
// 100,000 rows (two columns), chosen in the box as a user would. For each: the time from
// the click on "Choisir la liste…" until the first row shows, until "Commencer" is enabled,
// and the longest block of the page's main thread meanwhile (PerformanceObserver
// 'longtask': tasks over 50 ms; none gives 0), plus any error text the box shows.
// The goal is no block over 100 ms at 100,000 rows.
//
//   node bench/serie.bench.mjs [lumivane-led-badge]     (or LUMIVANE_BINAIRE=…)
import { writeFileSync } from 'node:fs';
import path from 'node:path';

import { demarrerPret } from '../tests/e2e/harnais.mjs';
import { chargerProgramme, messageTexte, programmeDe } from '../tests/e2e/page-essai.mjs';

const donne = process.argv[2] ?? process.env.LUMIVANE_BINAIRE;
if (!donne) {
  console.error('usage : serie.bench.mjs <lumivane-led-badge> (ou LUMIVANE_BINAIRE)');
  process.exit(2);
}
const binaire = path.resolve(donne);
const TAILLES = (process.env.BENCH_SERIE_TAILLES ?? '2000,10000,100000').split(',').map(Number);

const appli = await demarrerPret({ binaire, nom: 'bench-serie' });
try {
  const { page } = appli;
  await chargerProgramme(page, programmeDe(messageTexte('{nom}')));
  for (const n of TAILLES) {
    const liste = path.join(appli.dossier, `liste-${n}.csv`);
    const lignes = ['nom;ville'];
    // Short rows (about 0.9 MB for 100,000): the figures are the box's, not the reading's.
    for (let k = 1; k <= n; k++) lignes.push(`${k};V`);
    writeFileSync(liste, `${lignes.join('\n')}\n`);

    await page.evaluate((chemin) => {
      window.hote.choisirListeAOuvrir = async () => chemin;
      document.getElementById('btn-plus').click();
      document.getElementById('btn-serie').click();
    }, liste);
    await page.waitForFunction(() => document.getElementById('serie-choisir')?.isConnected);
    const mesure = await page.evaluate(async () => {
      const blocs = [];
      const observateur = new PerformanceObserver((l) => blocs.push(...l.getEntries().map((e) => e.duration)));
      observateur.observe({ entryTypes: ['longtask'] });
      const debut = performance.now();
      let premiere = null;
      let prete = null;
      document.getElementById('serie-choisir').click();
      // Polled by frames: a frame that does not come is itself a block.
      await new Promise((fini) => {
        const regarder = () => {
          const t = performance.now() - debut;
          if (premiere === null && document.querySelector('#serie-rangees tbody tr')) premiere = t;
          const commencer = document.getElementById('serie-commencer');
          const refus = document.getElementById('serie-refus').textContent;
          if (prete === null && (!commencer.disabled || refus)) prete = t;
          if ((prete !== null && premiere !== null) || t > 120000) fini();
          else requestAnimationFrame(regarder);
        };
        requestAnimationFrame(regarder);
      });
      // Tasks that end after the rows show still count.
      await new Promise((r) => setTimeout(r, 1000));
      observateur.disconnect();
      return {
        premiere,
        prete,
        plusLong: Math.max(0, ...blocs),
        blocs: blocs.length,
        refus: document.getElementById('serie-refus').textContent,
        montrees: document.querySelectorAll('#serie-rangees tbody tr').length,
      };
    });
    const f = (v) => (v === null ? '—' : `${v.toFixed(0)} ms`);
    console.log(
      `${String(n).padStart(7)} lignes : première ligne ${f(mesure.premiere)}, « Commencer » ${f(mesure.prete)}, ` +
        `plus long blocage ${f(mesure.plusLong)} (${mesure.blocs} tâches > 50 ms), ${mesure.montrees} lignes dans le tableau` +
        (mesure.refus ? `, erreur « ${mesure.refus} »` : ''),
    );
    await page.evaluate(() => document.querySelector('#modale-actions button').click());
    await page.waitForFunction(() => document.getElementById('modale').hidden);
  }
} finally {
  await appli.arreter();
}
