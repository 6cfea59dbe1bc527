// Hostile or unusual input through the real window: the page's content-security policy
// (no inline style, no plug-in, no base address, no form target) while the page is used,
// and named programmes whose listed name is not the name a save maps to.
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { demarrerPret } from './harnais.mjs';
import { cliquerDansLaModale, modaleOuverte } from './outils-page.mjs';
import {
  attendrePret,
  attendreQue,
  chargerProgramme,
  message,
  messageTexte,
  programmeDe,
  rafraichirListeProgrammes,
  statut,
} from './page-essai.mjs';

let appli;
let page;
let programmes;
before(async () => {
  appli = await demarrerPret({ nom: 'durcissement' });
  page = appli.page;
  programmes = path.join(appli.dossier, 'donnees', 'com.lumivane.ledbadge', 'programmes');
});
after(async () => {
  await appli?.arreter();
});

const attendreModale = (titre) => modaleOuverte(page, titre, 15000);

const repondre = (libelle) => cliquerDansLaModale(page, libelle);

test('la page se charge et s’utilise sans enfreindre sa politique de sécurité', async () => {
  // Every violation from the start of the document on, through a fresh load of the page.
  await page.evaluateOnNewDocument(() => {
    window.__violations = [];
    document.addEventListener('securitypolicyviolation', (e) =>
      window.__violations.push(`${e.violatedDirective} ${e.blockedURI}`),
    );
  });
  await page.reload({ waitUntil: 'load' });
  await attendrePret(page);

  // Inline-styled paths of the page: the gauge, the modals built from markup, the
  // picture tab and the mini previews.
  const long = messageTexte('X'.repeat(80));
  await chargerProgramme(page, { nom: 'Politique', messages: [long, long, long] });
  // The gauge's width is set from the script once the memory use has been answered.
  await page.waitForFunction(() => parseFloat(document.getElementById('jauge-memoire').style.width) > 0);
  await page.click('#btn-plus');
  await page.click('#btn-aide');
  await attendreModale("Mode d'emploi");
  await repondre('Fermer');
  const constat = await page.evaluate(() => ({
    violations: window.__violations,
    // The page's own style sheet and icon are loaded.
    fond: getComputedStyle(document.body).backgroundColor,
    icone: document.querySelector('.marque img').naturalWidth,
  }));
  assert.deepEqual(constat.violations, []);
  assert.notEqual(constat.fond, 'rgba(0, 0, 0, 0)');
  assert.ok(constat.icone > 0, 'icône chargée');
});

test('la politique refuse styles en ligne, plug-ins, adresse de base et envoi de formulaire', async () => {
  const resultat = await page.evaluate(async () => {
    const vues = [];
    const noter = (e) => vues.push(e.violatedDirective);
    document.addEventListener('securitypolicyviolation', noter);
    // Laid out (an object in a hidden box is never loaded), out of sight.
    const zone = document.createElement('div');
    zone.style.position = 'fixed';
    zone.style.left = '-10000px';
    document.body.appendChild(zone);

    const style = document.createElement('div');
    style.setAttribute('style', 'width: 123px');
    zone.appendChild(style);
    const feuille = document.createElement('style');
    feuille.textContent = '#barre { outline: 7px solid red; }';
    zone.appendChild(feuille);
    const objet = document.createElement('object');
    objet.data = 'icone.png';
    zone.appendChild(objet);
    const base = document.createElement('base');
    base.href = 'https://exemple.invalid/';
    document.head.appendChild(base);
    const formulaire = document.createElement('form');
    formulaire.action = 'lumivane://app/ailleurs';
    zone.appendChild(formulaire);
    formulaire.submit();

    await new Promise((r) => setTimeout(r, 300));
    document.removeEventListener('securitypolicyviolation', noter);
    const baseIgnoree = new URL('x', document.baseURI).href === 'lumivane://app/x';
    base.remove();
    zone.remove();
    return {
      vues,
      largeurEnLigne: style.style.width,
      contour: getComputedStyle(document.getElementById('barre')).outlineWidth,
      baseIgnoree,
      adresse: location.href,
    };
  });
  const refuse = (prefixe) => resultat.vues.some((d) => d.startsWith(prefixe));
  assert.ok(refuse('style-src'), JSON.stringify(resultat.vues));
  assert.ok(refuse('object-src'), JSON.stringify(resultat.vues));
  assert.ok(refuse('base-uri'), JSON.stringify(resultat.vues));
  assert.ok(refuse('form-action'), JSON.stringify(resultat.vues));
  assert.equal(resultat.contour, '0px', 'la feuille de style en ligne est ignorée');
  assert.equal(resultat.baseIgnoree, true);
  assert.equal(resultat.adresse, 'lumivane://app/index.html');
  // Style properties set from the script (the gauge, the progress bar) stay allowed.
  assert.equal(await page.evaluate(() => {
    const d = document.createElement('div');
    d.style.width = '42%';
    return d.style.width;
  }), '42%');
});

test('le nom choisi dans la liste ouvre et supprime ce fichier-là, pas celui de son nom enregistré', async () => {
  writeFileSync(path.join(programmes, 'Salon (2).json'), JSON.stringify({ nom: 'copie', messages: [messageTexte('Copie')] }));
  writeFileSync(path.join(programmes, 'Salon _2_.json'), JSON.stringify({ nom: 'autre', messages: [messageTexte('Autre')] }));
  await rafraichirListeProgrammes(page, '');

  await page.select('#liste-programmes', 'Salon (2)');
  await attendreModale('Ouvrir un programme');
  await repondre('Ouvrir');
  await attendreQue(page, (s) => s.programme.nom === 'copie');
  assert.equal((await message(page, 0)).contenu.texte, 'Copie');
  // The first test left a programme too long for the badge: once the opened one is measured,
  // the gauge says it fits again in the status line. Let that happen before deleting.
  await attendreQue(page, (s) => !s.capaciteDepassee);

  await page.click('#btn-supprimer');
  await attendreModale('Supprimer');
  await repondre('Supprimer');
  await page.waitForFunction(() => document.getElementById('statut-texte').textContent === 'Programme supprimé.');
  assert.equal(existsSync(path.join(programmes, 'Salon (2).json')), false);
  assert.match(readFileSync(path.join(programmes, 'Salon _2_.json'), 'utf8'), /Autre/);
});

test('enregistrer sous « #session » est refusé avec une phrase qui demande un autre nom', async () => {
  await chargerProgramme(page, programmeDe(messageTexte('Gardé')));
  await page.click('#btn-enregistrer');
  await attendreModale('Enregistrer le programme');
  await page.keyboard.type('#session');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('statut-texte').classList.contains('erreur'));
  assert.deepEqual(await statut(page), {
    texte: "Ce nom est réservé par l'application : choisissez un autre nom.",
    classe: 'erreur',
  });
  assert.equal(await page.$eval('#modale', (e) => e.hidden), true, 'aucune question de remplacement');
  assert.ok(!readdirSync(programmes).includes('#session.json'));
  assert.deepEqual(
    await page.$$eval('#liste-programmes option', (os) => os.map((o) => o.value)),
    ['', 'Salon _2_'],
  );
});
