// What a long session must not pile up: the boxes opened and closed, the programmes
// opened again and again and the debug sends leave the page with as many DOM nodes and
// event listeners as before (counted by the web engine after a garbage collection).
// Everything is done by clicks and keys at the page's coordinates: an element handle of
// the DevTools connection would keep its node alive and be counted as the page's own.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { demarrer } from './harnais.mjs';
import {
  attendre,
  cliquerAuCentre,
  envoyerEnDebug,
  fermerModalePar,
  modaleOuverte,
  preparerSessionDebug,
  rouvrirProgramme,
} from './outils-page.mjs';

const FOIS = 20;

let appli;
let page;
let cdp;

before(async () => {
  appli = await demarrer({ nom: 'fuites', scenario: 'appareil 0483 5750 /dev/hidraw3\n' });
  page = appli.page;
  cdp = await page.target().createCDPSession();
  await cdp.send('Performance.enable');
});
after(async () => {
  await appli?.arreter();
});

async function comptes() {
  await cdp.send('HeapProfiler.collectGarbage');
  await attendre(300);
  await cdp.send('HeapProfiler.collectGarbage');
  const m = Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((x) => [x.name, x.value]));
  return { noeuds: m.Nodes, ecouteurs: m.JSEventListeners };
}

async function aPropos() {
  await cliquerAuCentre(page, '#btn-plus');
  await cliquerAuCentre(page, '#btn-apropos');
  await modaleOuverte(page, 'À propos');
  await fermerModalePar(page, 'Fermer');
}

test('boîtes, programmes ouverts et envois en mode debug ne laissent ni nœud ni écouteur derrière eux', async () => {
  await page.waitForFunction(() => performance.getEntriesByName('pret').length > 0);
  await preparerSessionDebug(page, 'Bonne soirée', 'Soirée');

  // Once each first: what is made on first use only is not a leak.
  await envoyerEnDebug(page);
  await rouvrirProgramme(page, 'Soirée');
  await aPropos();
  const avant = await comptes();
  for (let i = 0; i < FOIS; i++) {
    await envoyerEnDebug(page);
    await rouvrirProgramme(page, 'Soirée');
    await aPropos();
  }
  const apres = await comptes();
  // A node or a listener left behind by any of the three would be FOIS more.
  assert.ok(apres.noeuds - avant.noeuds < FOIS / 2, `nœuds : ${avant.noeuds} → ${apres.noeuds}`);
  assert.ok(apres.ecouteurs - avant.ecouteurs < FOIS / 2, `écouteurs : ${avant.ecouteurs} → ${apres.ecouteurs}`);
});
