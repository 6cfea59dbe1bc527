// The window installed by the package, started the way the end-to-end tests start it
// (Xvfb, fresh home, DevTools port): its page must answer « version » through the bridge
// and draw its eight messages, and the window must close cleanly. Prints the start time.
// Run by scripts/debian13.sh inside the Debian 13 chroot: node debian13-fenetre.mjs [binaire]
import assert from 'node:assert/strict';

import { demarrer } from '../tests/e2e/harnais.mjs';

const binaire = process.argv[2] ?? '/usr/bin/lumivane-led-badge';
const debut = performance.now();
const appli = await demarrer({ nom: 'debian13', binaire });
let fin = null;
try {
  const { page } = appli;
  assert.equal(await page.evaluate(() => window.hote.invoquer('version', {})), '1.0.0');
  const pret = performance.now() - debut;
  assert.equal(await page.title(), 'Lumivane LED Badge');
  await page.waitForFunction(() => typeof etat !== 'undefined' && etat.rendus.every((r) => r !== null));
  const dessine = performance.now() - debut;
  fin = await appli.arreter();
  assert.deepEqual(fin, { code: 0, signal: null });
  console.log(`fenêtre : page prête (version 1.0.0) en ${Math.round(pret)} ms, huit messages dessinés en ${Math.round(dessine)} ms`);
} catch (erreur) {
  if (!fin) await appli.arreter().catch(() => {});
  throw erreur;
}
