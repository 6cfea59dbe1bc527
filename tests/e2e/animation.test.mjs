// Animated pictures imported in the real window: the web view decodes the GIF (written
// here from the table of cases the tool's tests share, tests/cas/images.json), a box lets
// the user keep frames for the badge memory, each kept frame becomes a page of an
// "animation" message; an unreadable GIF changes nothing; and the stream sent to the
// stand-in badge equals the reports the tool makes from the same GIF.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, beforeEach, test } from 'node:test';

import { CAS_IMAGES, ecrireGif, gifDePoints, lignesDesPages } from './gif.mjs';
import { demarrerPret, ecrituresUsb, lancerOutil, rapportsDuVidage } from './harnais.mjs';
import { attendre, cliquerDansLaModale, modaleOuverte, repartir, texteDe } from './outils-page.mjs';
import { attendreQue, dansLaPage, messageCourant, statut } from './page-essai.mjs';

const OUTIL = process.env.LUMIVANE_OUTIL;
const ILLISIBLE = 'Cette image ne peut pas être ouverte.';
const TITRE = 'Importer une animation';

let appli;
let page;
let dossier;
let journalUsb;

before(async () => {
  if (!OUTIL) throw new Error('LUMIVANE_OUTIL : chemin de lumivane-badge manquant');
  dossier = mkdtempSync(path.join(os.tmpdir(), 'lumivane-animation-'));
  journalUsb = path.join(dossier, 'usb.log');
  appli = await demarrerPret({
    nom: 'animation',
    scenario: [`journal ${journalUsb}`, 'appareil 0483 5750 /dev/hidraw3', ''].join('\n'),
  });
  page = appli.page;
});
after(async () => {
  await appli?.arreter();
  if (dossier) rmSync(dossier, { recursive: true, force: true });
});
beforeEach(async () => {
  await repartir(page);
  await page.click('.onglet[data-mode="image"]');
  // Lets the memory answer of the load arrive before a test reads the figures.
  await attendre(300);
});

function ecrire(nom, octets) {
  const fichier = path.join(dossier, nom);
  writeFileSync(fichier, octets);
  return fichier;
}

const gifDuTableau = () => {
  const { largeur, hauteur, images } = CAS_IMAGES.animation;
  return ecrireGif(largeur, hauteur, images);
};

// Chooses the file in the picture chooser, as the file dialog would.
async function choisir(fichier) {
  const entree = await page.$('#fichier-image');
  await entree.uploadFile(fichier);
}

const contenuEtEffet = () => dansLaPage(page, (s) => ({ contenu: s.message.contenu, effet: s.message.effet }));

async function attendreStatut(texte) {
  await page.waitForFunction((t) => document.getElementById('statut-texte').textContent === t, { timeout: 10_000 }, texte);
  return statut(page);
}


const outil = (...args) => lancerOutil(appli, ...args);
const ecritures = () => ecrituresUsb(journalUsb);

test('la vue web a ImageDecoder et décode le GIF', async () => {
  const vu = await page.evaluate(async () => ({
    present: typeof ImageDecoder === 'function',
    gif: typeof ImageDecoder === 'function' && (await ImageDecoder.isTypeSupported('image/gif')),
    version: navigator.userAgent.match(/Chrome\/[\d.]+/)?.[0],
  }));
  assert.deepEqual({ present: vu.present, gif: vu.gif }, { present: true, gif: true }, vu.version);
});

test('un GIF animé devient un message « animation », une page par image, après la boîte', async () => {
  const avant = await contenuEtEffet();
  await choisir(ecrire('anime.gif', gifDuTableau()));
  await modaleOuverte(page, TITRE);
  const boite = await page.evaluate(() => {
    const corps = document.getElementById('modale-corps');
    const decrit = (id) => document.getElementById(id).getAttribute('aria-describedby');
    return {
      explication: document.getElementById('animation-explication').textContent,
      resume: document.getElementById('animation-resume').textContent,
      pas: document.getElementById('animation-pas').value,
      premieres: document.getElementById('animation-premieres').value,
      coche: document.getElementById('animation-par-pas').checked,
      decrit: [decrit('animation-pas'), decrit('animation-premieres'), decrit('animation-choix')],
      legende: corps.querySelector('legend').textContent,
      nomPas: document.getElementById('animation-pas').getAttribute('aria-label'),
    };
  });
  assert.deepEqual(boite, {
    explication: 'Cette animation a 3 images ; la mémoire du badge en tient 10 pour ce message (une image : 6 blocs de 8 colonnes).',
    resume: '3 images gardées sur 3.',
    pas: '1',
    premieres: '3',
    coche: true,
    decrit: Array(3).fill('animation-explication animation-resume'),
    legende: 'Images à garder',
    nomPas: 'Une image sur',
  });
  // Nothing changes while the box is open.
  assert.deepEqual(await contenuEtEffet(), avant);
  await cliquerDansLaModale(page, 'Importer');
  await attendreQue(page, (s) => s.message.effet === 'animation' && s.message.contenu.lignes[0].length === 144, { timeout: 10_000 });
  assert.deepEqual(await contenuEtEffet(), {
    contenu: { type: 'image', lignes: lignesDesPages(CAS_IMAGES.animation.pages) },
    effet: 'animation',
  });
  assert.deepEqual(await statut(page), { texte: 'Animation importée : ses 3 images, une page chacune.', classe: 'ok' });
  assert.equal(await page.$eval('.effet[data-effet="animation"]', (b) => b.getAttribute('aria-checked')), 'true');
  assert.equal(await page.$eval('#largeur-image', (s) => s.value), '144');
});

test('Annuler dans la boîte ne change rien', async () => {
  const avant = await contenuEtEffet();
  await choisir(ecrire('annule.gif', gifDuTableau()));
  await modaleOuverte(page, TITRE);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.getElementById('modale').hidden);
  await attendre(200);
  assert.deepEqual(await contenuEtEffet(), avant);
});

test('trop d’images pour la mémoire : la boîte propose une sur K, on garde les N premières au clavier', async () => {
  await page.waitForFunction(() => !document.getElementById('memoire-images').hidden);
  assert.equal(await texteDe(page, '#memoire-images'), 'Place pour 10 images d’animation dans ce message');
  await choisir(ecrire('douze.gif', gifDePoints(12)));
  await modaleOuverte(page, TITRE);
  assert.deepEqual(
    await page.evaluate(() => [
      document.getElementById('animation-explication').textContent,
      document.getElementById('animation-pas').value,
      document.getElementById('animation-premieres').value,
      document.getElementById('animation-resume').textContent,
    ]),
    [
      'Cette animation a 12 images ; la mémoire du badge en tient 10 pour ce message (une image : 6 blocs de 8 colonnes).',
      '2',
      '10',
      '6 images gardées sur 12.',
    ],
  );
  // By keys: Tab from the button reaches the fields; the first N, then 11 (too many), then 9.
  await page.focus('#animation-premieres');
  await page.keyboard.press('ArrowUp');
  assert.equal(
    await texteDe(page, '#animation-resume'),
    '11 images gardées sur 12 : trop pour la mémoire du badge, qui en tient 10 pour ce message.',
  );
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  assert.equal(await texteDe(page, '#animation-resume'), '9 images gardées sur 12.');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Importer');
  await page.keyboard.press('Enter');
  await attendreQue(page, (s) => s.message.effet === 'animation', { timeout: 10_000 });
  const { contenu } = await contenuEtEffet();
  assert.deepEqual(contenu.lignes, lignesDesPages(Array.from({ length: 9 }, (_, i) => [[i, 0]])));
  assert.deepEqual(await statut(page), {
    texte: 'Animation importée : 9 images sur 12, 3 écartées (les 9 premières gardées) : la mémoire du badge en tient 10 pour ce message.',
    classe: 'ok',
  });
});

test('un GIF illisible est refusé avec la phrase des images et ne change rien', async () => {
  const avant = await contenuEtEffet();
  const bon = gifDuTableau();
  for (const [nom, octets] of [
    ['bruit.gif', Buffer.concat([Buffer.from('GIF89a', 'latin1'), Buffer.alloc(40, 0x7f)])],
    ['coupe.gif', bon.subarray(0, 40)],
  ]) {
    await dansLaPage(page, (s) => s.statut('', ''));
    await choisir(ecrire(nom, octets));
    assert.deepEqual(await attendreStatut(ILLISIBLE), { texte: ILLISIBLE, classe: 'erreur' }, nom);
    assert.equal(await page.$eval('#modale', (m) => m.hidden), true, nom);
    assert.deepEqual(await contenuEtEffet(), avant, nom);
  }
});

test('une image fixe s’importe comme avant, sans boîte', async () => {
  // One frame of 3 × 1 pixels, black between white: 33 columns in 44, the middle ones lit
  // (the web view's own smoothing decides the edges, as for any still picture).
  await choisir(ecrire('fixe.gif', ecrireGif(3, 1, [{ pixels: ['BNB'] }])));
  await attendreQue(page, (s) => s.message.contenu.lignes[0] !== '.'.repeat(44), { timeout: 10_000 });
  const { contenu, effet } = await contenuEtEffet();
  assert.equal(effet, 'gauche');
  assert.equal(contenu.lignes.length, 11);
  assert.ok(contenu.lignes.every((l) => l === contenu.lignes[0] && l.length === 44), contenu.lignes[0]);
  const allumees = [...contenu.lignes[0]].flatMap((c, x) => (c === '#' ? [x] : []));
  assert.ok(allumees.length > 0 && allumees.every((x) => x >= 8 && x <= 24), contenu.lignes[0]);
  assert.equal(await page.$eval('#modale', (m) => m.hidden), true);
});

// Three frames of 17 × 13 pixels (scaled by 11/13: points blend) of black, white, red and
// transparent points in a fixed scatter, the second one a smaller area cleared after it.
function gifMele() {
  const lettres = ['N', 'B', 'r', '_', '_', 'N'];
  const motif = (l, h, graine) =>
    Array.from({ length: h }, (_, y) => Array.from({ length: l }, (_, x) => lettres[(x * 7 + y * 13 + graine * 5 + ((x * y) % 3)) % 6]).join(''));
  return ecrireGif(17, 13, [
    { delai_centiemes: 8, dessin: 'garder', pixels: motif(17, 13, 1) },
    { gauche: 3, haut: 2, delai_centiemes: 30, dessin: 'effacer', pixels: motif(9, 7, 2) },
    { delai_centiemes: 8, dessin: 'garder', pixels: motif(17, 13, 3).map((r, y) => (y % 4 === 0 ? '_'.repeat(17) : r)) },
  ]);
}

test('envoyé au badge, le GIF importé donne les rapports de l’outil pour le même GIF', async () => {
  const fichier = ecrire('envoi.gif', gifMele());
  await choisir(fichier);
  await modaleOuverte(page, TITRE);
  await cliquerDansLaModale(page, 'Importer');
  await attendreQue(page, (s) => s.message.effet === 'animation', { timeout: 10_000 });
  const avant = ecritures().length;
  await page.click('#btn-envoyer');
  await attendreStatut('Programmation terminée. Vous pouvez débrancher votre badge.');
  await page.waitForFunction(() => !document.getElementById('modale').hidden);
  await page.click('#modale-actions button');
  const rapports = await outil('rapports', '--dessin', fichier, '--effet', 'animation');
  assert.equal(rapports.statut, 0, rapports.erreur);
  const attendus = rapportsDuVidage(rapports.sortie);
  assert.ok(attendus.length > 3, rapports.sortie);
  assert.deepEqual(ecritures().slice(avant), attendus);
});
