// The window program taken out of the package starts under Xvfb with what the package
// holds, and its page answers through window.hote; it runs natively on Wayland too (in
// weston without a screen); the command-line tool answers too.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { demarrer } from '../e2e/harnais.mjs';
import { verifierFenetreWayland } from '../e2e/wayland.mjs';
import { executer, extrairePaquet } from './outils.mjs';

let paquet;
let appli;

before(() => {
  paquet = extrairePaquet();
});
after(async () => {
  await appli?.arreter();
  paquet?.retirer();
});

test('le programme du paquet démarre et sa page répond à « version » par le pont', async () => {
  appli = await demarrer({ nom: 'paquet', binaire: path.join(paquet.racine, 'usr/bin/lumivane-led-badge') });
  const { page } = appli;
  assert.equal(await page.evaluate(() => window.hote.invoquer('version', {})), '1.0.0');
  assert.equal(await page.title(), 'Lumivane LED Badge');
  // The page drew its eight messages from the program's own answers.
  await page.waitForFunction(() => typeof etat !== 'undefined' && etat.rendus.every((r) => r !== null));
  const fin = await appli.arreter();
  appli = null;
  assert.deepEqual(fin, { code: 0, signal: null });
});

test('le programme du paquet s’affiche nativement sous Wayland (weston sans écran) et sa page répond', async (t) => {
  const { affichage, phrase } = await verifierFenetreWayland(path.join(paquet.racine, 'usr/bin/lumivane-led-badge'), 'paquet-wayland');
  t.diagnostic(`fenêtre sur la prise Wayland ${affichage} ; deuxième lancement : ${phrase}`);
});

test('l’outil du paquet répond à « version »', () => {
  const r = executer(path.join(paquet.racine, 'usr/bin/lumivane-badge'), ['version']);
  assert.deepEqual(r, { statut: 0, sortie: '1.0.0\n', erreur: '' });
});
