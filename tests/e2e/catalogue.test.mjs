// The window with a damaged English catalogue beside it, English asked for: it starts, and
// both the page and the application's sentences are French (the page follows the language
// the C++ side chose, not the mere presence of the file). The window is copied into a
// folder of its own, where it finds its catalogues (<folder>/bin/../share/locale).
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, test } from 'node:test';

import { traduit } from './etats.mjs';
import { BINAIRE, demarrerPret } from './harnais.mjs';

const DOMAINE = 'lumivane-led-badge';
const intact = readFileSync(
  path.join(path.dirname(BINAIRE), '..', 'share', 'locale', 'en', 'LC_MESSAGES', `${DOMAINE}.mo`),
);
const prefixe = mkdtempSync(path.join(os.tmpdir(), 'lumivane-prefixe-'));
after(() => rmSync(prefixe, { recursive: true, force: true }));

// The window copied beside `catalogue` as its English catalogue.
function copieAvec(catalogue) {
  const programme = path.join(prefixe, 'bin', 'lumivane-led-badge');
  const mo = path.join(prefixe, 'share', 'locale', 'en', 'LC_MESSAGES', `${DOMAINE}.mo`);
  mkdirSync(path.dirname(programme), { recursive: true });
  mkdirSync(path.dirname(mo), { recursive: true });
  copyFileSync(BINAIRE, programme);
  writeFileSync(mo, catalogue);
  return programme;
}

const rejet = (page, commande) =>
  page.evaluate((c) => window.hote.invoquer(c, {}).then(() => null, (raison) => raison), commande);

for (const [nom, catalogue] of [
  ['vide', Buffer.alloc(0)],
  ['coupé en deux', intact.subarray(0, intact.length >> 1)],
]) {
  test(`catalogue anglais ${nom} : toute la fenêtre en français`, async () => {
    const appli = await demarrerPret({
      nom: `catalogue-${nom.replaceAll(' ', '-')}`,
      binaire: copieAvec(catalogue),
      environnement: { LANGUAGE: 'en' },
    });
    try {
      const { page } = appli;
      assert.equal(await page.evaluate(() => window.hote.invoquer('langue')), 'fr');
      assert.equal(await page.evaluate(() => document.documentElement.lang), 'fr');
      assert.equal(await traduit(page, 'Mes programmes'), 'Mes programmes');
      assert.equal(await rejet(page, 'afficher'), 'Commande inconnue : « afficher ».');
    } finally {
      await appli.arreter();
    }
  });
}

// The same copy with the intact catalogue speaks English: it does read this folder.
test('catalogue anglais intact : la même copie parle anglais', async () => {
  const appli = await demarrerPret({ nom: 'catalogue-intact', binaire: copieAvec(intact), environnement: { LANGUAGE: 'en' } });
  try {
    assert.equal(await appli.page.evaluate(() => document.documentElement.lang), 'en');
    assert.equal(await rejet(appli.page, 'afficher'), 'Unknown command: “afficher”.');
  } finally {
    await appli.arreter();
  }
});
