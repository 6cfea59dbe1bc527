// The badge through the real application: badge state as the badge is plugged and
// unplugged, and a real send, with the stand-in hidapi library in front of the real one.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { demarrer, lignesJournal } from './harnais.mjs';

const BADGE = 'appareil 0483 5750 /dev/hidraw3';
const CLAVIER = 'appareil 046d c52b /dev/hidraw0';

let appli;
let dossierUsb;
let journalUsb;

function scenario(...lignes) {
  return [`journal ${journalUsb}`, ...lignes, ''].join('\n');
}

const changerScenario = (...lignes) => appli.changerScenario(scenario(...lignes));

// The application's journal lines without their time stamp.
function journal() {
  return lignesJournal(appli)
    .map((ligne) => {
      assert.match(ligne, /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} UTC /);
      return ligne.slice(24);
    });
}

// Calls the stand-in received: [{ fil, nom, details }].
function appelsUsb() {
  if (!existsSync(journalUsb)) return [];
  return readFileSync(journalUsb, 'utf8')
    .split('\n')
    .filter(Boolean)
    .map((ligne) => {
      const [, fil, nom, ...details] = ligne.split(' ');
      return { fil, nom, details };
    });
}

function invoquer(commande, args) {
  return appli.page.evaluate((c, a) => window.hote.invoquer(c, a), commande, args);
}

before(async () => {
  dossierUsb = mkdtempSync(path.join(os.tmpdir(), 'lumivane-usb-'));
  journalUsb = path.join(dossierUsb, 'usb.log');
  appli = await demarrer({ nom: 'envoi', scenario: scenario(CLAVIER, BADGE) });
});
after(async () => {
  await appli?.arreter();
  if (dossierUsb) rmSync(dossierUsb, { recursive: true, force: true });
});

test('etat_badge suit le badge, une ligne « détection : » par changement', async () => {
  const un = { connecte: true, plusieurs: false };
  const aucun = { connecte: false, plusieurs: false };
  const etapes = [
    [[CLAVIER, BADGE], un],
    [[CLAVIER, BADGE], un],
    [[CLAVIER, BADGE], un],
    [[CLAVIER], aucun],
    [[CLAVIER], aucun],
    [[BADGE, BADGE, CLAVIER], un],
    [[BADGE, 'appareil 0483 5750 /dev/hidraw4'], { connecte: false, plusieurs: true }],
  ];
  for (const [lignes, attendu] of etapes) {
    changerScenario(...lignes);
    const reponse = await invoquer('etat_badge', {});
    assert.deepEqual(reponse, attendu);
    assert.deepEqual(Object.keys(reponse), ['connecte', 'plusieurs']);
  }
  const detections = journal().filter((ligne) => ligne.startsWith('détection : '));
  assert.deepEqual(detections, [
    'détection : Ok(1)',
    'détection : Ok(0)',
    'détection : Ok(1)',
    'détection : Ok(2)',
  ]);
  assert.ok(appelsUsb().every((appel) => appel.fil === 'usb-badge'));
});

test('un envoi réel écrit le vidage de rapports_debug, 65 octets par rapport', async () => {
  changerScenario(BADGE);
  const programme = {
    nom: 'salon',
    messages: [
      { contenu: { type: 'texte', texte: 'Bonjour', police: 'standard' }, effet: 'gauche' },
      { contenu: { type: 'image', lignes: ['#'.repeat(8)] }, effet: 'gauche' },
    ],
  };
  const vidage = await invoquer('rapports_debug', { programme });
  const octetsAttendus = vidage
    .split('\n')
    .filter((ligne) => ligne.startsWith('    '))
    .map((ligne) => ligne.trim().split(' ').join(''));
  const rapports = [];
  for (let i = 0; i < octetsAttendus.length; i += 4) rapports.push(octetsAttendus.slice(i, i + 4).join(''));

  const avant = journal().length;
  const ecrituresAvant = appelsUsb().filter((a) => a.nom === 'ecriture').length;
  const { reponse, progressions } = await appli.page.evaluate(async (p) => {
    const recues = [];
    const oublier = window.hote.ecouter('progression', (charge) => recues.push(charge));
    try {
      const reponse = await window.hote.invoquer('envoyer', { programme: p, debug: false });
      return { reponse, progressions: recues };
    } finally {
      oublier();
    }
  }, programme);

  assert.equal(reponse, 'Programmation terminée.');
  const n = rapports.length;
  assert.ok(n >= 14 && n <= 16, `${n} rapports`);
  assert.deepEqual(
    progressions,
    Array.from({ length: n }, (_, k) => ({ envoyes: k + 1, total: n })),
  );
  const ecritures = appelsUsb()
    .filter((a) => a.nom === 'ecriture')
    .slice(ecrituresAvant);
  assert.equal(ecritures.length, n);
  ecritures.forEach((ecriture, k) => {
    const [resultat, longueur, octets] = ecriture.details;
    assert.equal(resultat, '65');
    assert.equal(longueur, '65');
    assert.equal(octets, `00${rapports[k]}`, `rapport ${k + 1}`);
    assert.equal(ecriture.fil, 'usb-badge');
  });
  const { blocs } = await invoquer('capacite', { programme });
  // The page polls the badge meanwhile and may record a change of detection: only the
  // send's own lines are looked at.
  const lignesEnvoi = journal()
    .slice(avant)
    .filter((ligne) => !ligne.startsWith('détection : '));
  assert.deepEqual(lignesEnvoi, [
    `envoi : ${n} rapports, longueurs [${blocs.join(', ')}]`,
    'envoi : terminé',
  ]);
});
