// The preview exported as an animated GIF from the real window: the button beside the
// preview, reached by the keyboard and named for a screen reader, the save dialog replaced
// by a chosen path, the file byte for byte the one lumivane-badge writes for the same
// programme, message and size, and a clear sentence, with no file left, when the folder
// cannot be written.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { demarrerPret, lancerOutil } from './harnais.mjs';
import { attendreQue, chargerProgramme, messageImage, messageTexte, programmeDe, programmeMoteur } from './page-essai.mjs';

const OUTIL = process.env.LUMIVANE_OUTIL;

let appli;

before(async () => {
  if (!OUTIL) throw new Error('LUMIVANE_OUTIL : chemin de lumivane-badge manquant');
  appli = await demarrerPret({ nom: 'gif' });
  await chargerProgramme(
    appli.page,
    programmeDe(
      messageTexte('Salut ♥', { effet: 'fixe', bordure: true, vitesse: 6 }),
      messageTexte('caché', { actif: false }),
      messageImage(['#..#', '.##.', '#..#'], { effet: 'neige', clignotement: true, vitesse: 2 }),
    ),
  );
  // The save dialog answers the path the test chose, and keeps the name it was offered.
  await appli.page.evaluate(() => {
    window.hote.choisirGifAEnregistrer = async (nom) => {
      window.__nomPropose = nom;
      return window.__cheminGif;
    };
  });
});
after(async () => {
  await appli?.arreter();
});


const outil = (...args) => lancerOutil(appli, ...args);

const statutPage = () => appli.page.$eval('#statut-texte', (e) => ({ texte: e.textContent, classe: e.className }));

// Chooses what to export and its size, then presses the button with the keyboard: Tab from
// the size list reaches it, Enter presses it. Waits for the status line's outcome.
async function exporterParLeClavier(chemin, contenu, echelle) {
  const page = appli.page;
  await page.evaluate((c) => (window.__cheminGif = c), chemin);
  await page.select('#gif-contenu', contenu);
  await page.select('#gif-echelle', String(echelle));
  await page.focus('#gif-echelle');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'btn-gif');
  await page.evaluate(() => (document.getElementById('statut-texte').textContent = ''));
  await page.keyboard.press('Enter');
  await attendreQue(page, () => ['ok', 'erreur'].includes(document.getElementById('statut-texte').className), {
    timeout: 60_000,
  });
  return statutPage();
}

test('le bouton est nommé pour un lecteur d’écran', async () => {
  const arbre = await appli.page.accessibility.snapshot({ interestingOnly: true });
  const noms = [];
  const parcourir = (n) => {
    if (n.role === 'button' || n.role === 'combobox') noms.push(`${n.role}:${n.name}`);
    (n.children ?? []).forEach(parcourir);
  };
  parcourir(arbre);
  assert.ok(noms.includes('button:Exporter l’aperçu en GIF…') || noms.includes("button:Exporter l'aperçu en GIF…"), noms.join('\n'));
  assert.ok(noms.includes('combobox:Contenu du GIF'), noms.join('\n'));
  assert.ok(noms.includes('combobox:Taille des points'), noms.join('\n'));
});

test('le GIF de la fenêtre est celui de l’outil, octet pour octet', async () => {
  const fichier = path.join(appli.dossier, 'programme.json');
  writeFileSync(fichier, JSON.stringify(await programmeMoteur(appli.page)));
  const cas = [
    { nom: 'le message 1 à la taille 2', contenu: 'message', echelle: 2, options: ['--message', '1', '--echelle', '2'], propose: 'mes-messages-1.gif' },
    { nom: 'tout le programme à la taille 1', contenu: 'tout', echelle: 1, options: [], propose: 'mes-messages.gif' },
  ];
  for (const c of cas) {
    const fenetre = path.join(appli.dossier, `fenetre-${c.echelle}.gif`);
    const statut = await exporterParLeClavier(fenetre, c.contenu, c.echelle);
    assert.deepEqual(statut, { texte: `Aperçu exporté en GIF : « ${fenetre} ».`, classe: 'ok' }, c.nom);
    assert.equal(await appli.page.evaluate(() => window.__nomPropose), c.propose, c.nom);

    const ligne = path.join(appli.dossier, `outil-${c.echelle}.gif`);
    const r = await outil('apercu', fichier, '--gif', ligne, ...c.options);
    assert.equal(r.statut, 0, r.erreur);
    const octets = readFileSync(fenetre);
    assert.equal(octets.subarray(0, 6).toString('latin1'), 'GIF89a', c.nom);
    assert.ok(octets.equals(readFileSync(ligne)), `${c.nom} : ${octets.length} octets contre ${readFileSync(ligne).length}`);
  }
});

test('un dossier où l’on ne peut pas écrire : une phrase claire, aucun fichier', async () => {
  const chemin = path.join(appli.dossier, 'absent', 'apercu.gif');
  const statut = await exporterParLeClavier(chemin, 'tout', 1);
  assert.deepEqual(statut, {
    texte: `Impossible d'écrire le GIF « ${chemin} » : vérifiez le dossier et la place libre.`,
    classe: 'erreur',
  });
  assert.equal(existsSync(path.dirname(chemin)), false);
});
