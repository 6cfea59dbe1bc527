// The window installed by the package, started the way the end-to-end tests start it
// (Xvfb, fresh home, DevTools port): its page must answer « version » through the bridge
// and draw its eight messages, and the window must close cleanly. Prints the start time.
// With --wayland: the same natively on Wayland, in weston without a screen (see
// tests/e2e/wayland.mjs).
// Run by scripts/debian13.sh inside the Debian 13 chroot:
//   node debian13-fenetre.mjs [--wayland] [binaire]
import assert from 'node:assert/strict';

import { demarrer } from '../tests/e2e/harnais.mjs';
import { verifierFenetreWayland } from '../tests/e2e/wayland.mjs';

const args = process.argv.slice(2);
const wayland = args[0] === '--wayland';
if (wayland) args.shift();
const binaire = args[0] ?? '/usr/bin/lumivane-led-badge';
if (wayland) {
  const debutWayland = performance.now();
  const { affichage, phrase } = await verifierFenetreWayland(binaire, 'debian13-wayland');
  console.log(`Wayland : page prête et fenêtre fermée en ${Math.round(performance.now() - debutWayland)} ms, sur la prise ${affichage} ; deuxième lancement : ${phrase}`);
  process.exit(0);
}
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
