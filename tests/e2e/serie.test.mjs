// A badge series in the real window: a list of three names, a programme whose first text is
// {nom}, the stand-in badge plugged in and unplugged on cue for each row; and "Arrêter"
// while the series waits for a badge.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, afterEach, before, test } from 'node:test';

import { demarrerPret, lignesJournal } from './harnais.mjs';
import { modaleOuverte } from './outils-page.mjs';
import { chargerProgramme, dansLaPage, messageTexte, programmeDe } from './page-essai.mjs';

const BADGE = 'appareil 0483 5750 /dev/hidraw3';
const NOMS = ['Alice', 'Bob', 'Chloé'];

let appli;
let page;
let journalUsb;
let liste;

const brancher = (branche) => appli.changerScenario([`journal ${journalUsb}`, ...(branche ? [BADGE] : []), ''].join('\n'));

// The streams the stand-in badge received: one opening of the device each.
function ouverturesUsb() {
  if (!existsSync(journalUsb)) return 0;
  return readFileSync(journalUsb, 'utf8')
    .split('\n')
    .filter((ligne) => ligne.split(' ')[2] === 'ouverture').length;
}

const phrase = () => page.$eval('#serie-phrase', (p) => p.textContent);
const attendrePhrase = (texte, timeout = 15000) =>
  page
    .waitForFunction((t) => document.getElementById('serie-phrase').textContent === t, { timeout }, texte)
    .catch(async (e) => {
      throw new Error(`« ${texte} » attendue, la boîte dit « ${await phrase()} » (${e.message})`);
    });

// Opens the series box from the "⋯" menu, with the dialog answering the list's path.
async function ouvrirSerie() {
  await page.evaluate((chemin) => {
    window.hote.choisirListeAOuvrir = async () => chemin;
  }, liste);
  await page.click('#btn-plus');
  await page.click('#btn-serie');
  await modaleOuverte(page, 'Programmer une série de badges');
  await page.click('#serie-choisir');
  await page.waitForFunction(() => document.querySelectorAll('#serie-rangees tbody tr').length === 3);
}

before(async () => {
  appli = await demarrerPret({ nom: 'serie', scenario: (dossier) => `journal ${path.join(dossier, 'usb.log')}\n` });
  page = appli.page;
  journalUsb = path.join(appli.dossier, 'usb.log');
  liste = path.join(appli.dossier, 'noms.csv');
  writeFileSync(liste, `nom;ville\n${NOMS.map((n) => `${n};Lyon`).join('\n')}\n`);
  await chargerProgramme(page, programmeDe(messageTexte('{nom}'), messageTexte('de {ville}')));
});
after(async () => {
  await appli?.arreter();
});
afterEach(async () => {
  if (!appli) return;
  brancher(false);
  await page.evaluate(() => {
    const fermer = document.querySelector('#modale-actions button');
    if (!document.getElementById('modale').hidden && fermer && !fermer.disabled) fermer.click();
  });
});

test('la boîte montre la liste et les places, puis programme trois badges branchés tour à tour', async () => {
  await ouvrirSerie();
  const vue = await page.evaluate(() => ({
    places: document.getElementById('serie-places').textContent,
    refus: document.getElementById('serie-refus').textContent,
    cellules: [...document.querySelectorAll('#serie-rangees tbody tr')].map((tr) => [...tr.cells].map((c) => c.textContent)),
    commencer: !document.getElementById('serie-commencer').disabled,
  }));
  assert.equal(vue.places, 'Places des textes du programme : {nom}, {ville}');
  assert.equal(vue.refus, '');
  assert.deepEqual(vue.cellules, NOMS.map((n, k) => [String(k + 1), n, 'Lyon', 'à programmer']));
  assert.ok(vue.commencer);

  const avant = ouverturesUsb();
  await page.click('#serie-commencer');
  for (const [k, nom] of NOMS.entries()) {
    await attendrePhrase(`Badge ${k + 1}/3 — ${nom} : branchez-le.`);
    assert.equal(await page.$eval('#modale-actions button', (b) => b.disabled), true, 'la boîte reste ouverte');
    brancher(true);
    // The last badge ends the series without waiting for it to be unplugged.
    await attendrePhrase(k < 2 ? `Badge ${k + 1}/3 programmé : débranchez-le.` : '3 badges programmés : la série est terminée.');
    brancher(false);
  }
  const fin = await page.evaluate(() => ({
    etats: [...document.querySelectorAll('#serie-rangees tbody tr')].map((tr) => tr.dataset.etat),
    fermer: !document.querySelector('#modale-actions button').disabled,
    arreter: document.getElementById('serie-arreter').hidden,
  }));
  assert.deepEqual(fin, { etats: ['programme', 'programme', 'programme'], fermer: true, arreter: true });
  assert.equal(ouverturesUsb() - avant, 3);
  const journal = lignesJournal(appli).map((l) => l.slice(24));
  for (const k of [1, 2, 3]) assert.ok(journal.includes(`série : badge ${k}/3 programmé`), `badge ${k} au journal`);
  // The template is left as it was.
  assert.equal(await dansLaPage(page, (s) => s.programme.messages[0].contenu.texte), '{nom}');
});

test('« Arrêter » pendant l’attente d’un badge finit la série aussitôt, sans rien envoyer', async () => {
  await ouvrirSerie();
  await page.click('#serie-commencer');
  await attendrePhrase('Badge 1/3 — Alice : branchez-le.');
  const avant = ouverturesUsb();
  const debut = Date.now();
  await page.click('#serie-arreter');
  await attendrePhrase("0 badge programmé sur 3 : la série s'est arrêtée avant le badge 1.", 2000);
  assert.ok(Date.now() - debut < 2000);
  assert.equal(ouverturesUsb(), avant);
  assert.deepEqual(
    await page.$$eval('#serie-rangees tbody tr', (trs) => trs.map((tr) => tr.dataset.etat)),
    ['branchement', 'attente', 'attente'],
  );
  assert.equal(await page.$eval('#modale-actions button', (b) => b.disabled), false);
});

test('une liste changée après avoir été montrée n’est pas envoyée : la boîte le dit et laisse la choisir à nouveau', async () => {
  const contenu = readFileSync(liste, 'utf8');
  try {
    await ouvrirSerie();
    // Another program rewrites the file while the box shows Alice, Bob and Chloé.
    writeFileSync(liste, contenu.replace('Alice', 'Zoé'));
    brancher(true);
    const avant = ouverturesUsb();
    await page.click('#serie-commencer');
    await page.waitForFunction(() => document.getElementById('serie-refus').textContent !== '', { timeout: 15000 });
    const vue = await page.evaluate(() => ({
      refus: document.getElementById('serie-refus').textContent,
      noms: [...document.querySelectorAll('#serie-rangees tbody tr')].map((tr) => [tr.cells[1].textContent, tr.dataset.etat]),
      choisir: !document.getElementById('serie-choisir').disabled,
      commencer: document.getElementById('serie-commencer').disabled,
      fermer: !document.querySelector('#modale-actions button').disabled,
    }));
    assert.equal(
      vue.refus,
      "La liste a changé depuis qu'elle a été vérifiée : rien n'a été envoyé. Choisissez-la à nouveau pour voir ses lignes.",
    );
    assert.deepEqual(vue.noms, NOMS.map((n) => [n, 'attente']));
    assert.deepEqual({ choisir: vue.choisir, commencer: vue.commencer, fermer: vue.fermer }, { choisir: true, commencer: true, fermer: true });
    // A badge was plugged in all along: nothing reached it.
    await new Promise((r) => setTimeout(r, 600));
    assert.equal(ouverturesUsb(), avant);

    // Checked again, the box shows the rows the file holds now.
    await page.click('#serie-choisir');
    await page.waitForFunction(() => document.querySelector('#serie-rangees tbody tr')?.cells[1].textContent === 'Zoé');
    assert.equal(await page.$eval('#serie-commencer', (b) => b.disabled), false);
  } finally {
    writeFileSync(liste, contenu);
  }
});

test('une série arrêtée après le premier badge reprend à la ligne 2 et ne programme que les suivants', async () => {
  await ouvrirSerie();
  const avant = ouverturesUsb();
  const journalAvant = lignesJournal(appli).length;
  await page.click('#serie-commencer');
  await attendrePhrase('Badge 1/3 — Alice : branchez-le.');
  brancher(true);
  await attendrePhrase('Badge 1/3 programmé : débranchez-le.');
  await page.click('#serie-arreter');
  await attendrePhrase("1 badge programmé sur 3 : la série s'est arrêtée avant le badge 2.");
  brancher(false);
  const arretee = await page.evaluate(() => ({
    reprendre: document.getElementById('serie-reprendre').hidden ? null : document.getElementById('serie-reprendre').textContent,
    commencer: document.getElementById('serie-commencer').hidden,
    fermer: !document.querySelector('#modale-actions button').disabled,
  }));
  assert.deepEqual(arretee, { reprendre: 'Reprendre à la ligne 2', commencer: true, fermer: true });
  assert.equal(ouverturesUsb() - avant, 1);

  await page.click('#serie-reprendre');
  for (const [k, nom] of NOMS.entries()) {
    if (k === 0) continue;
    await attendrePhrase(`Badge ${k + 1}/3 — ${nom} : branchez-le.`);
    brancher(true);
    await attendrePhrase(k < 2 ? `Badge ${k + 1}/3 programmé : débranchez-le.` : '2 badges programmés : la série est terminée.');
    brancher(false);
  }
  const fin = await page.evaluate(() => ({
    etats: [...document.querySelectorAll('#serie-rangees tbody tr')].map((tr) => tr.dataset.etat),
    reprendre: document.getElementById('serie-reprendre').hidden,
  }));
  assert.deepEqual(fin, { etats: ['programme', 'programme', 'programme'], reprendre: true });
  // Three sends in all: Alice's badge was not written again.
  assert.equal(ouverturesUsb() - avant, 3);
  const journal = lignesJournal(appli)
    .slice(journalAvant)
    .map((l) => l.slice(24))
    .filter((l) => l.startsWith('série : '));
  assert.deepEqual(journal, ['série : badge 1/3 programmé', 'série : badge 2/3 programmé', 'série : badge 3/3 programmé']);
});

test('une liste de 100 000 lignes s’ouvre dans la boîte : ses premières lignes, « Commencer » permis, la suite à la demande', async () => {
  const longue = path.join(appli.dossier, 'longue.csv');
  const lignes = ['nom;ville'];
  // Short rows (about 0.9 MB for 100,000): what is tested is the box, not the reading.
  for (let k = 1; k <= 100000; k++) lignes.push(`${k};L`);
  writeFileSync(longue, `${lignes.join('\n')}\n`);
  await page.evaluate((chemin) => {
    window.hote.choisirListeAOuvrir = async () => chemin;
  }, longue);
  await page.click('#btn-plus');
  await page.click('#btn-serie');
  await modaleOuverte(page, 'Programmer une série de badges');
  await page.click('#serie-choisir');
  await page.waitForFunction(() => !document.getElementById('serie-commencer').disabled || document.getElementById('serie-refus').textContent !== '', {
    timeout: 60000,
  });
  const lire = () =>
    page.evaluate(() => {
      const rangs = [...document.querySelectorAll('#serie-rangees tbody tr')];
      return {
        refus: document.getElementById('serie-refus').textContent,
        commencer: !document.getElementById('serie-commencer').disabled,
        legende: document.querySelector('#serie-rangees caption')?.textContent.replace(/\s/gu, ''),
        rangs: rangs.length,
        premiere: rangs[0] ? [...rangs[0].cells].map((c) => c.textContent) : null,
        derniere: rangs.at(-1)?.cells[1].textContent,
        plus: document.getElementById('serie-plus').hidden ? null : document.getElementById('serie-plus').textContent,
      };
    });
  const vue = await lire();
  assert.deepEqual(vue, {
    refus: '',
    commencer: true,
    legende: '100000lignesdanslaliste',
    rangs: 200,
    premiere: ['1', '1', 'L', 'à programmer'],
    derniere: '200',
    plus: 'Montrer 200 lignes de plus',
  });
  // The next lot comes from the application, read again from the bytes checked.
  await page.click('#serie-plus');
  await page.waitForFunction(() => document.querySelectorAll('#serie-rangees tbody tr').length > 200, { timeout: 30000 });
  const suite = await lire();
  assert.equal(suite.rangs, 400);
  assert.equal(suite.derniere, '400');
  assert.equal(suite.refus, '');
});

test('fermer la fenêtre pendant qu’une série attend un badge termine l’application', async () => {
  await ouvrirSerie();
  await page.click('#serie-commencer');
  await attendrePhrase('Badge 1/3 — Alice : branchez-le.');
  const debut = Date.now();
  const fin = await appli.arreter();
  appli = null;
  assert.deepEqual(fin, { code: 0, signal: null });
  assert.ok(Date.now() - debut < 5000);
});
