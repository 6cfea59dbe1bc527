// The window natively on Wayland: started in weston without a screen (no X display in its
// environment, QT_QPA_PLATFORM=wayland), its page answering through the bridge. Shared by
// the package checks on Debian 12 and on Debian 13.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';

import { demarrer } from './harnais.mjs';

const PRET = () => typeof etat !== 'undefined' && etat.rendus.every((r) => r !== null);

/**
 * Starts `binaire` natively on Wayland and checks that:
 *  - its page answers « version » through the bridge and draws its eight messages;
 *  - the window runs on Qt's Wayland platform, not through XWayland: a second start
 *    outside any display (Qt's offscreen platform) is told the display of the open window,
 *    which names weston's socket (the window gives it only on its Wayland platform; under
 *    X11 or XWayland it would be an X display, ":N");
 *  - the second start's sentence says what really happened: passed to the front when the
 *    page has the focus, kept behind otherwise.
 * Gives { affichage, phrase, devant } and closes the window (status 0).
 */
export async function verifierFenetreWayland(binaire, nom = 'wayland') {
  const appli = await demarrer({ nom, binaire, wayland: true });
  let fin = null;
  try {
    const { page, affichage, environnement } = appli;
    assert.equal(environnement.DISPLAY, undefined, 'aucun affichage X');
    assert.equal(await page.evaluate(() => window.hote.invoquer('version', {})), '1.0.0');
    assert.equal(await page.title(), 'Lumivane LED Badge');
    await page.waitForFunction(PRET);

    const seconde = spawnSync(binaire, [], {
      env: { ...environnement, QT_QPA_PLATFORM: 'offscreen', QTWEBENGINE_REMOTE_DEBUGGING: '' },
      cwd: appli.dossier,
      encoding: 'utf8',
      timeout: 60_000,
    });
    const sortie = `${seconde.stdout}${seconde.stderr}`;
    assert.deepEqual([seconde.status, seconde.signal], [0, null], sortie);
    const devant = await page.evaluate(() => document.hasFocus());
    const phrase = devant
      ? `Lumivane LED Badge est déjà ouvert sur l'affichage ${affichage} : sa fenêtre y passe au premier plan.`
      : `Lumivane LED Badge est déjà ouvert sur l'affichage ${affichage}, mais le bureau n'a pas laissé sa fenêtre y passer au premier plan.`;
    assert.ok(sortie.includes(phrase), `attendu « ${phrase} », reçu : ${sortie}`);

    fin = await appli.arreter();
    assert.deepEqual(fin, { code: 0, signal: null });
    return { affichage, phrase, devant };
  } finally {
    if (!fin) await appli.arreter().catch(() => {});
  }
}
