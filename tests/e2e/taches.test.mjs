// Commands run on the task pool: their answers and the events they emit from other
// threads reach the page, in order, while the interface thread keeps answering; the
// handle's folders are the per-user folders of the application.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { demarrer } from './harnais.mjs';

let appli;
before(async () => {
  appli = await demarrer({
    nom: 'taches',
    scenario: (dossier) =>
      `appareil 0483 5750 /dev/hidraw-faux\ndelai_ecriture_ms 30\njournal ${path.join(dossier, 'usb.txt')}\n`,
  });
});
after(async () => {
  await appli?.arreter();
});

const PROGRAMME = {
  nom: 'Essai',
  messages: [{ contenu: { type: 'texte', texte: 'Bonjour', police: 'standard' }, effet: 'gauche' }],
};

test('envoyer : les progressions arrivent toutes, dans l’ordre, avant la réponse', async () => {
  const issue = await appli.page.evaluate(async (programme) => {
    const progressions = [];
    window.hote.ecouter('progression', (charge) => progressions.push(charge));
    let versionPendantEnvoi = null;
    const envoi = window.hote.invoquer('envoyer', { programme, debug: false }).then((reponse) => ({
      reponse,
      progressionsALaReponse: progressions.length,
      versionPendantEnvoi,
    }));
    // The interface thread is free while the task writes to the badge.
    versionPendantEnvoi = await window.hote.invoquer('version');
    const avantFin = progressions.length;
    return { ...(await envoi), versionPendantEnvoi, progressions, avantFin };
  }, PROGRAMME);

  assert.equal(issue.reponse, 'Programmation terminée.');
  assert.equal(issue.versionPendantEnvoi, '1.0.0');
  const total = issue.progressions.length;
  assert.ok(total >= 3, `${total} progressions`);
  assert.ok(issue.avantFin < total, 'version answered before the send had ended');
  assert.equal(issue.progressionsALaReponse, total);
  assert.deepEqual(
    issue.progressions,
    Array.from({ length: total }, (_, i) => ({ envoyes: i + 1, total })),
  );

  const ecritures = readFileSync(path.join(appli.dossier, 'usb.txt'), 'utf8')
    .split('\n')
    .filter((ligne) => ligne.includes(' ecriture '));
  assert.equal(ecritures.length, total);
  assert.ok(ecritures.every((ligne) => ligne.split(' ')[1] === 'usb-badge'));
});

test('le journal et les programmes vont dans les dossiers de l’application', async () => {
  const donnees = path.join(appli.dossier, 'donnees', 'com.lumivane.ledbadge');
  const journal = readFileSync(path.join(donnees, 'logs', 'journal.txt'), 'utf8');
  assert.match(journal, /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC envoi : \d+ rapports, longueurs \[6, 0, 0, 0, 0, 0, 0, 0\]$/m);
  assert.match(journal, / UTC envoi : terminé$/m);

  const nom = await appli.page.evaluate((programme) => window.hote.invoquer('enregistrer_programme', { programme }), PROGRAMME);
  assert.equal(nom, 'Essai');
  assert.ok(existsSync(path.join(donnees, 'programmes', 'Essai.json')));
});

test('deux envois simultanés : un seul a lieu, l’autre est refusé', async () => {
  const issues = await appli.page.evaluate(async (programme) => {
    const envoyer = () =>
      window.hote.invoquer('envoyer', { programme, debug: false }).then(
        (r) => ({ ok: r }),
        (e) => ({ rejet: e }),
      );
    return Promise.all([envoyer(), envoyer()]);
  }, PROGRAMME);
  const reussis = issues.filter((issue) => issue.ok === 'Programmation terminée.');
  const refuses = issues.filter((issue) => typeof issue.rejet === 'string' && issue.rejet.length > 0);
  assert.equal(reussis.length, 1, JSON.stringify(issues));
  assert.equal(refuses.length, 1, JSON.stringify(issues));
});
