// Ending the application: SIGTERM (as at the end of a session) closes the window the way
// the user does, and the process leaves its event loop with status 0.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { ARTEFACTS, demarrer, fenetresX } from './harnais.mjs';

test('la fenêtre fermée, le processus se termine avec le statut 0', async () => {
  const appli = await demarrer({ nom: 'fermeture' });
  let fin;
  try {
    assert.equal(await appli.page.evaluate(() => window.hote.invoquer('version')), '1.0.0');
    appli.navigateur.disconnect();
    const debut = Date.now();
    appli.application.kill('SIGTERM');
    fin = await appli.application.fin;
    assert.deepEqual(fin, { code: 0, signal: null });
    assert.ok(Date.now() - debut < 10_000, `arrêt en ${Date.now() - debut} ms`);
    if (appli.dossierEcran) {
      const restantes = (await fenetresX(appli.affichage)).filter((f) => f.titre === 'Lumivane LED Badge');
      assert.deepEqual(restantes, []);
    }
  } finally {
    await appli.arreter();
  }
  const journal = readFileSync(path.join(ARTEFACTS, 'fermeture.log'), 'utf8');
  assert.doesNotMatch(journal, /AddressSanitizer|runtime error:/);
});

test('un dialogue de fichier ouvert n’empêche pas la fermeture', async () => {
  const appli = await demarrer({ nom: 'fermeture-dialogue' });
  try {
    const reponse = appli.page.evaluate(() => window.hote.choisirFichierAEnregistrer('Fête.json'));
    reponse.catch(() => {});  // the page goes with the window
    if (appli.dossierEcran) {
      let dialogue = [];
      for (let essai = 0; essai < 100 && dialogue.length === 0; essai++) {
        await new Promise((r) => setTimeout(r, 50));
        dialogue = (await fenetresX(appli.affichage)).filter((f) => f.titre.startsWith('Enregistrer le programme'));
      }
      assert.equal(dialogue.length, 1, 'the save dialog shows');
    }
    appli.application.kill('SIGTERM');
    assert.deepEqual(await appli.application.fin, { code: 0, signal: null });
  } finally {
    await appli.arreter();
  }
});
