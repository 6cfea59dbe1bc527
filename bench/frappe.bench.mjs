#!/usr/bin/env node
// Typing latency in the real window: from a key press in the text field to the preview
// showing the new render. `make bench-fenetre`, or
//
//   node bench/frappe.bench.mjs <lumivane-led-badge>     (or LUMIVANE_BINAIRE=…)
//
// Keys are real input events sent through DevTools, at a typist's pace (one every 80 ms
// at most: the next key waits for the previous one's render), until the text holds 250
// characters, in two cases: "grand" with "fixe" and "standard" with "gauche".
// For each key: its event time (the page's keydown timeStamp) to the preview's first
// drawing of a render that holds the key ("dessin"), and to the start of the next frame
// after that drawing, the frame that shows it ("image"). The page is watched, not
// changed: the bench watches the preview player's next frame (etat.apercu.i) to see when
// it has drawn the first frame of a new render. p50, p95 and p99 in ms; the goal is p95 ≤ 16 ms for "image".
import path from 'node:path';

import { demarrer } from '../tests/e2e/harnais.mjs';
import { attendre } from './processus.mjs';

const donne = process.argv[2] ?? process.env.LUMIVANE_BINAIRE;
if (!donne) {
  console.error('usage : frappe.bench.mjs <lumivane-led-badge> (ou LUMIVANE_BINAIRE)');
  process.exit(2);
}
const binaire = path.resolve(donne);

const LONGUEUR = 250;
const PAS_MS = 80;
const PHRASE = 'Bienvenue au salon ! Stand 12, allée B. ';
const CAS = [
  { police: 'grand', effet: 'fixe' },
  { police: 'standard', effet: 'gauche' },
];

const centile = (valeurs, p) => {
  const tries = [...valeurs].sort((a, b) => a - b);
  return tries[Math.min(tries.length - 1, Math.ceil((p / 100) * tries.length) - 1)];
};

const appli = await demarrer({ binaire, nom: 'bench-frappe', environnement: JSON.parse(process.env.BENCH_ENV ?? '{}') });
try {
  const { page } = appli;
  await page.waitForFunction(() => performance.getEntriesByName('pret').length > 0);
  // The watcher: each keydown's time and the field's value after it; each new render the
  // preview starts playing, with the text it was made from, and the next frame's time.
  await page.evaluate(() => {
    window.__frappe = { touches: [], dessins: [] };
    el('saisie').addEventListener('keydown', (e) => window.__frappe.touches.push({ t: e.timeStamp }), true);
    // A character typed without a key event (puppeteer types "é" as text) changes the
    // field too: it must not be taken for the previous key's result.
    el('saisie').addEventListener('input', () => {
      const derniere = window.__frappe.touches.at(-1);
      if (derniere && derniere.texte === undefined) derniere.texte = el('saisie').value;
    });
    let dernierRendu = null;
    // The player has drawn a sequence's frame 0 when its next frame becomes 1 (the page's
    // modules call each other directly: the player's own step is watched, not replaced).
    let suivante = etat.apercu.i;
    Object.defineProperty(etat.apercu, 'i', {
      configurable: true,
      get: () => suivante,
      set: (i) => {
        suivante = i;
        if (i !== 1) return;
        const rendu = etat.rendus[etat.courant];
        if (rendu === dernierRendu) return;
        dernierRendu = rendu;
        const dessin = { t: performance.now(), texte: messageCourant().contenu.texte };
        window.__frappe.dessins.push(dessin);
        requestAnimationFrame((t) => {
          dessin.image = t;
        });
      },
    });
  });

  for (const { police, effet } of CAS) {
    await page.click(`.police[data-police="${police}"]`);
    await page.click(`.effet[data-effet="${effet}"]`);
    await page.click('#saisie', { clickCount: 3 });
    await page.keyboard.press('Backspace');
    await attendre(500);
    await page.evaluate(() => {
      window.__frappe.touches = [];
      window.__frappe.dessins = [];
    });
    for (let i = 0; i < LONGUEUR; i++) {
      const debut = performance.now();
      await page.keyboard.type(PHRASE[i % PHRASE.length]);
      // The next key once this one is drawn (or after a second), at the typist's pace.
      await page
        .waitForFunction((n) => window.__frappe.dessins.some((d) => d.texte.length === n && d.image), { timeout: 1000, polling: 'raf' }, i + 1)
        .catch(() => {});
      const reste = PAS_MS - (performance.now() - debut);
      if (reste > 0) await attendre(reste);
    }
    const { touches, dessins } = await page.evaluate(() => window.__frappe);
    const dessin = [];
    const image = [];
    let perdues = 0;
    for (const touche of touches) {
      const d = dessins.find((x) => x.t >= touche.t && x.texte === touche.texte);
      if (!d || d.image === undefined) {
        perdues += 1;
        continue;
      }
      dessin.push(d.t - touche.t);
      image.push(d.image - touche.t);
    }
    const ligne = (nom, v) =>
      `  ${nom.padEnd(8)} p50 ${centile(v, 50).toFixed(1).padStart(6)}  p95 ${centile(v, 95).toFixed(1).padStart(6)}  p99 ${centile(v, 99).toFixed(1).padStart(6)}  max ${Math.max(...v).toFixed(1).padStart(6)} ms`;
    console.log(`« ${police} » + « ${effet} » : ${touches.length} touches jusqu'à ${LONGUEUR} caractères` + (perdues ? `, ${perdues} sans dessin` : ''));
    console.log(ligne('dessin', dessin));
    console.log(ligne('image', image));
  }
} finally {
  await appli.arreter();
}
