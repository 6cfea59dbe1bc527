// A badge the system refuses to open, through the real window and the real command-line
// tool, with the stand-in hidapi playing the refusal as Linux does (errno EACCES and
// hidapi's text): the sentence names the remedy instead of unplugging, the journal keeps
// hidapi's detail, and the send is over; an open that fails otherwise keeps the
// communication sentence.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { after, afterEach, before, test } from 'node:test';

import { demarrerPret, environnementOutil, lignesJournal } from './harnais.mjs';
import { chargerProgramme, dansLaPage, MESSAGE_DEFAUT, programmeDe } from './page-essai.mjs';

const OUTIL = process.env.LUMIVANE_OUTIL;
const BADGE = 'appareil 0483 5750 /dev/hidraw3';
const ACCES_REFUSE =
  "Le système refuse l'accès au badge. Installez le paquet Lumivane LED Badge ou la règle d'accès USB " +
  "(voir l'aide), puis rebranchez le badge.";
const COMMUNICATION = 'Impossible de communiquer avec le badge. Débranchez-le puis rebranchez-le.';
const ECHEC = "Le badge n'a pas été programmé";
const PROGRAMME = programmeDe(MESSAGE_DEFAUT);

let appli;
let page;
let journalUsb;

const changerScenario = (...lignes) => appli.changerScenario([`journal ${journalUsb}`, ...lignes, ''].join('\n'));

// The application's journal lines without their time stamp, badge polls left out.
function journalEnvois() {
  return lignesJournal(appli)
    .map((ligne) => ligne.slice(24))
    .filter((ligne) => !ligne.startsWith('détection : '));
}

// The stand-in's calls: [[name, ...details]].
function appelsUsb() {
  if (!existsSync(journalUsb)) return [];
  return readFileSync(journalUsb, 'utf8')
    .split('\n')
    .filter(Boolean)
    .map((ligne) => ligne.split(' ').slice(2));
}

// Presses the send button as a person would and gives the box that answers.
async function envoyer() {
  await chargerProgramme(page, PROGRAMME);
  await page.click('#btn-envoyer');
  await page.waitForFunction(() => !document.getElementById('modale').hidden, { timeout: 15000 });
  return dansLaPage(page, (s) => ({
    titre: document.getElementById('modale-titre').textContent,
    phrase: document.querySelector('#modale-corps p').textContent,
    statut: [document.getElementById('statut-texte').textContent, document.getElementById('statut-texte').className],
    envoiEnCours: s.envoiEnCours,
    boutonActif: !document.getElementById('btn-envoyer').disabled,
  }));
}

before(async () => {
  appli = await demarrerPret({
    nom: 'acces',
    scenario: (dossier) => `journal ${path.join(dossier, 'usb.log')}\n${BADGE}\n`,
  });
  page = appli.page;
  journalUsb = path.join(appli.dossier, 'usb.log');
});
after(async () => {
  await appli?.arreter();
});
afterEach(async () => {
  await page.evaluate(() => {
    for (let i = 0; i < 5 && !document.getElementById('modale').hidden; i++) {
      document.querySelector('#modale-actions button:first-child')?.click();
    }
  });
});

test('accès refusé : la phrase du remède, hidapi dans le journal, l’envoi terminé', async () => {
  changerScenario(BADGE, 'refus_ouverture');
  const avant = journalEnvois().length;
  const boite = await envoyer();
  assert.deepEqual(boite, {
    titre: ECHEC,
    phrase: ACCES_REFUSE,
    statut: [ACCES_REFUSE, 'erreur'],
    envoiEnCours: false,
    boutonActif: true,
  });
  const lignes = journalEnvois().slice(avant);
  assert.equal(lignes.length, 2, lignes.join('\n'));
  assert.match(lignes[0], /^envoi : \d+ rapports, longueurs \[/);
  assert.equal(
    lignes[1],
    `échec d'envoi : AccesRefuse("Failed to open a device with path '/dev/hidraw3': Permission denied")`,
  );
  const appels = appelsUsb();
  assert.ok(appels.some(([nom, chemin]) => nom === 'ouverture_refusee' && chemin === '/dev/hidraw3'));
  assert.ok(!appels.some(([nom]) => nom === 'ecriture'));

  // Access granted (the rule installed, the badge plugged in again): the next send goes
  // through, so the application's send flag was cleared by the refused one.
  await page.click('#modale-actions button');
  changerScenario(BADGE);
  const reprise = await envoyer();
  assert.equal(reprise.titre, 'Programmation terminée');
  assert.equal(journalEnvois().at(-1), 'envoi : terminé');
});

test('une ouverture qui échoue sans refus du système garde la phrase de communication', async () => {
  changerScenario(BADGE, 'echec_ouverture Input/output error');
  const avant = journalEnvois().length;
  const boite = await envoyer();
  assert.equal(boite.titre, ECHEC);
  assert.equal(boite.phrase, COMMUNICATION);
  assert.deepEqual(boite.statut, [COMMUNICATION, 'erreur']);
  assert.equal(journalEnvois().slice(avant).at(-1), `échec d'envoi : Communication("Input/output error")`);
});

test('l’outil en ligne de commande répond la même phrase au refus, avec le statut 1', async () => {
  if (!OUTIL) throw new Error('LUMIVANE_OUTIL : chemin de lumivane-badge manquant');
  changerScenario(BADGE, 'refus_ouverture');
  const env = environnementOutil(appli);
  const enfant = spawn(OUTIL, ['envoyer', '--texte', 'Bonjour'], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let sortie = '';
  let erreur = '';
  enfant.stdout.on('data', (morceau) => (sortie += morceau));
  enfant.stderr.on('data', (morceau) => (erreur += morceau));
  const statut = await new Promise((resoudre, rejeter) => {
    enfant.once('error', rejeter);
    enfant.once('close', resoudre);
  });
  assert.deepEqual({ statut, sortie, erreur }, { statut: 1, sortie: '', erreur: `${ACCES_REFUSE}\n` });
  assert.match(journalEnvois().at(-1), /^échec d'envoi : AccesRefuse\("Failed to open a device with path/);
});
