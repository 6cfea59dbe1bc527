#!/usr/bin/env node
// Cost of one step of the animated preview in the real application: the step draws the
// 484 LEDs of the 704 × 176 canvas from the sequence's pixel function.
//
//   node bench/apercu.bench.mjs [lumivane-led-badge]     (or LUMIVANE_BINAIRE=…)
//
// Steps are run back to back in the page (the pending timer of each is cancelled), in lots
// of PAR_LOT; each lot gives its mean per step. Two figures per case: the script alone
// (the drawing commands are issued, the canvas may rasterise them later), and the step
// followed by reading one pixel back, which makes the canvas rasterise the step at once;
// and, to tell the drawing from the sequence, the 484 calls of the pixel function alone.
// The goal is under 2 ms per step; steps come every 46 to 94 ms.
import path from 'node:path';

import { demarrer } from '../tests/e2e/harnais.mjs';

const donne = process.argv[2] ?? process.env.LUMIVANE_BINAIRE;
if (!donne) {
  console.error('usage : apercu.bench.mjs <lumivane-led-badge> (ou LUMIVANE_BINAIRE)');
  process.exit(2);
}
// The application starts in a folder of its own: the path must not be relative.
const binaire = path.resolve(donne);

const LOTS = 30;
const PAR_LOT = 100;
const CAS = [
  { nom: 'gauche', message: { effet: 'gauche' } },
  { nom: 'neige + bordure + clignotement', message: { effet: 'neige', bordure: true, clignotement: true } },
  { nom: 'centre', message: { effet: 'centre' } },
];

const mediane = (valeurs) => {
  const tries = [...valeurs].sort((a, b) => a - b);
  return tries[Math.floor(tries.length / 2)];
};
const ms = (v) => `${v.toFixed(3)} ms`;

const appli = await demarrer({ binaire, nom: 'bench-apercu' });
try {
  const { page } = appli;
  await page.waitForFunction(() => typeof etat !== 'undefined' && etat.rendus.every((r) => r !== null));
  for (const { nom, message } of CAS) {
    await page.evaluate((m) => {
      chargerDans({
        nom: '',
        messages: [
          { ...messageVide(), ...m, contenu: { type: 'texte', texte: 'Lumivane ♥ 2026 ★', police: 'standard' } },
        ],
      });
    }, message);
    await page.waitForFunction(() => etat.rendus.every((r) => r !== null) && etat.apercu.seq !== null);
    const mesures = await page.evaluate(
      (lots, parLot) => {
        const mesurer = (relire) => {
          lancerLecture([etat.courant], true);
          arreterLecture();
          const moyennes = [];
          for (let l = 0; l <= lots; l++) {
            const debut = performance.now();
            for (let j = 0; j < parLot; j++) {
              tic();
              arreterLecture();
              if (relire) etat.apercu.ctx.getImageData(0, 0, 1, 1);
            }
            if (l > 0) moyennes.push((performance.now() - debut) / parLot); // lot 0 warms up
          }
          return moyennes;
        };
        // The pixel function alone, over the same frames: what the step adds to the drawing.
        const pixelsSeuls = () => {
          const seq = etat.apercu.seq;
          const moyennes = [];
          let allumees = 0;
          for (let l = 0; l <= lots; l++) {
            const debut = performance.now();
            for (let j = 0; j < parLot; j++) {
              const i = (l * parLot + j) % seq.n;
              for (let y = 0; y < 11; y++) for (let x = 0; x < 44; x++) if (seq.pixel(i, x, y)) allumees++;
            }
            if (l > 0) moyennes.push((performance.now() - debut) / parLot);
          }
          return allumees > 0 ? moyennes : [];
        };
        const resultat = {
          script: mesurer(false),
          rasterise: mesurer(true),
          pixels: pixelsSeuls(),
          n: etat.apercu.seq.n,
        };
        lancerLecture([etat.courant], true);
        return resultat;
      },
      LOTS,
      PAR_LOT,
    );
    for (const [genre, moyennes] of [
      ['script seul', mesures.script],
      ['avec rastérisation', mesures.rasterise],
      ['fonction de pixel', mesures.pixels],
    ]) {
      console.log(
        `${nom.padEnd(32)} ${genre.padEnd(20)} médiane ${ms(mediane(moyennes))}  ` +
          `min ${ms(Math.min(...moyennes))}  max ${ms(Math.max(...moyennes))}  ` +
          `(${LOTS} lots de ${PAR_LOT} pas, séquence de ${mesures.n} images)`,
      );
    }
  }
} finally {
  await appli.arreter();
}
