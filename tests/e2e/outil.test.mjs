// The command-line tool beside the running application, in the same home folder and with
// the same stand-in badge: sends from the two never interleave on the badge (the one that
// finds the other writing is refused at once), and the tool reads the programmes the
// application stores and words the memory as the page's gauge does.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { demarrer, ecrituresUsb, lancerOutil, rapportsDuVidage } from './harnais.mjs';
import { dansLaPage } from './page-essai.mjs';

const OUTIL = process.env.LUMIVANE_OUTIL;
const BADGE = 'appareil 0483 5750 /dev/hidraw3';
const DEJA_EN_COURS = 'Une programmation est déjà en cours.';
const TERMINE = 'Programmation terminée.';

let appli;
let journalUsb;

before(async () => {
  if (!OUTIL) throw new Error('LUMIVANE_OUTIL : chemin de lumivane-badge manquant');
  appli = await demarrer({
    nom: 'outil',
    scenario: (dossier) => `journal ${path.join(dossier, 'usb.log')}\n${BADGE}\n`,
  });
  journalUsb = path.join(appli.dossier, 'usb.log');
});
after(async () => {
  await appli?.arreter();
});

const outil = (...args) => lancerOutil(appli, ...args);
const ecritures = () => ecrituresUsb(journalUsb);

const invoquer = (commande, args = {}) =>
  appli.page.evaluate(
    (c, a) => window.hote.invoquer(c, a).then((ok) => ({ ok }), (rejet) => ({ rejet })),
    commande,
    args,
  );

async function attendreEcritures(nombre) {
  const limite = Date.now() + 10_000;
  while (ecritures().length < nombre) {
    if (Date.now() > limite) throw new Error(`aucune écriture après ${nombre - 1}`);
    await new Promise((r) => setTimeout(r, 10));
  }
}

const PROGRAMME_APPLI = {
  nom: 'Réunion',
  messages: [{ contenu: { type: 'texte', texte: 'Application', police: 'standard' }, effet: 'gauche' }],
};

async function flux() {
  const appliRapports = await invoquer('rapports_debug', { programme: PROGRAMME_APPLI });
  const outilRapports = await outil('rapports', '--texte', 'Outil');
  assert.equal(outilRapports.statut, 0, outilRapports.erreur);
  const deAppli = rapportsDuVidage(appliRapports.ok);
  const deOutil = rapportsDuVidage(outilRapports.sortie);
  assert.ok(deAppli.length >= 14 && deOutil.length >= 14);
  assert.notDeepEqual(deAppli, deOutil);
  return { deAppli, deOutil };
}

test("l'outil est refusé pendant un envoi de l'application, qui écrit son flux entier", async () => {
  const { deAppli } = await flux();
  const avant = ecritures().length;
  const envoiAppli = invoquer('envoyer', { programme: PROGRAMME_APPLI, debug: false });
  await attendreEcritures(avant + 1);

  const refus = await outil('envoyer', '--texte', 'Outil');
  assert.deepEqual(refus, { statut: 1, sortie: '', erreur: `${DEJA_EN_COURS}\n` });
  assert.deepEqual(await envoiAppli, { ok: TERMINE });
  assert.deepEqual(ecritures().slice(avant), deAppli);
});

test("l'application est refusée pendant un envoi de l'outil, qui écrit son flux entier", async () => {
  const { deOutil } = await flux();
  const avant = ecritures().length;
  const envoiOutil = outil('envoyer', '--texte', 'Outil');
  await attendreEcritures(avant + 1);

  assert.deepEqual(await invoquer('envoyer', { programme: PROGRAMME_APPLI, debug: false }), {
    rejet: DEJA_EN_COURS,
  });
  assert.deepEqual(await envoiOutil, { statut: 0, sortie: `${TERMINE}\n`, erreur: '' });
  assert.deepEqual(ecritures().slice(avant), deOutil);
});

test('deux envois lancés ensemble : un seul écrit, un flux entier', async () => {
  const { deAppli, deOutil } = await flux();
  const avant = ecritures().length;
  const [deLAppli, deLOutil] = await Promise.all([
    invoquer('envoyer', { programme: PROGRAMME_APPLI, debug: false }),
    outil('envoyer', '--texte', 'Outil'),
  ]);
  const ecrites = ecritures().slice(avant);
  if (deLAppli.ok === TERMINE) {
    assert.deepEqual(deLOutil, { statut: 1, sortie: '', erreur: `${DEJA_EN_COURS}\n` });
    assert.deepEqual(ecrites, deAppli);
  } else {
    assert.deepEqual(deLAppli, { rejet: DEJA_EN_COURS });
    assert.deepEqual(deLOutil, { statut: 0, sortie: `${TERMINE}\n`, erreur: '' });
    assert.deepEqual(ecrites, deOutil);
  }
});

test("l'outil lit les programmes de l'application et dit la mémoire comme la jauge", async () => {
  assert.deepEqual(await invoquer('enregistrer_programme', { programme: PROGRAMME_APPLI }), { ok: 'Réunion' });
  const liste = await outil('programmes');
  assert.equal(liste.statut, 0, liste.erreur);
  assert.ok(liste.sortie.split('\n').includes('Réunion'), liste.sortie);

  const apercu = await outil('apercu', '--programme', 'Réunion');
  assert.equal(apercu.statut, 0, apercu.erreur);
  const lignes = apercu.sortie.trimEnd().split('\n');
  const { ok: rendu } = await invoquer('rendre', { message: PROGRAMME_APPLI.messages[0] });
  assert.deepEqual(lignes.slice(0, 12), [`Message 1 (${rendu.largeur} colonnes)`, ...rendu.lignes]);

  const { ok: capacite } = await invoquer('capacite', { programme: PROGRAMME_APPLI });
  const jauge = await dansLaPage(
    appli.page,
    (s, reponse) => {
      s.afficherCapacite(reponse);
      return document.getElementById('memoire-texte').textContent;
    },
    capacite,
  );
  assert.equal(lignes.at(-1), `Mémoire du badge : ${jauge}`);
});
