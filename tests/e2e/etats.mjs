// The states a person reaches in the window, visited one after the other by the
// accessibility audit (in French) and by the English run: both editors, the narrow layout,
// the programmes menu, a send under way, every kind of box, About and the help. Each state
// brings the page there, calls `verifier(nom)` once the state is shown (several times when
// it passes through several), and puts the page back as it found it.
//
// Buttons and box titles are named by their French text, the language of the sources,
// which the page itself translates (its t()): the same visit runs in every language.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

import { gifDePoints } from './gif.mjs';
import { basculerDebug, cliquerDansLaModale, modaleOuverte, repartir } from './outils-page.mjs';
import { attendreQue, attendreRendu, envoiEnCours } from './page-essai.mjs';

export const BADGE = 'appareil 0483 5750 /dev/hidraw3';
const SOURCE_AXE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const IMPACTS = ['critical', 'serious', 'moderate', 'minor'];

// A text of the page in the page's language.
export const traduit = (page, texte) => page.evaluate((s) => t(s), texte);

const modale = async (page, titre) => modaleOuverte(page, await traduit(page, titre));
const cliquer = async (page, libelle) => cliquerDansLaModale(page, await traduit(page, libelle));

// Runs axe on the whole page as it is now: its violations as { id, impact, cibles }.
export async function auditer(page) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.evaluate(SOURCE_AXE);
  return page.evaluate(async () => {
    const { violations } = await window.axe.run(document, { resultTypes: ['violations'] });
    return violations.map((v) => ({
      id: v.id,
      impact: v.impact,
      cibles: v.nodes.map((n) => n.target.join(' ')),
    }));
  });
}

// Audits the page in the state `nom` and prints its counts by impact (elements per impact)
// and the rules found. Gives the serious and critical ones, each named by state, rule and
// elements, for the test to check once it has put the page back.
export async function auditerEtat(t, page, nom) {
  const violations = await auditer(page);
  const compte = Object.fromEntries(IMPACTS.map((i) => [i, 0]));
  for (const v of violations) compte[v.impact] += v.cibles.length;
  t.diagnostic(`${nom} : ${IMPACTS.map((i) => `${i} ${compte[i]}`).join(', ')}`);
  for (const v of violations) t.diagnostic(`  ${v.impact} ${v.id} : ${v.cibles.join(' | ')}`);
  return violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${nom} : ${v.impact} ${v.id} : ${v.cibles.join(' | ')}`);
}

// Holds the answer of the next `envoyer` until `window.__libererEnvoi()` is called: the send
// itself runs to its end, with its progress, while the page still shows it under way.
export function retenirEnvoi(page) {
  return page.evaluate(() => {
    const original = window.hote.invoquer;
    let liberer;
    const porte = new Promise((r) => (liberer = r));
    window.__libererEnvoi = liberer;
    window.__envoiTermine = false;
    window.hote.invoquer = function (commande, args) {
      const reponse = original.call(this, commande, args);
      if (commande !== 'envoyer') return reponse;
      window.hote.invoquer = original;
      const fin = () => (window.__envoiTermine = true);
      reponse.then(fin, fin);
      return porte.then(() => reponse);
    };
  });
}

// Each state: { nom, visiter(appli, verifier) }. `texteSaisi` is what the text editor's
// state types.
export const ETATS = [
  {
    nom: 'éditeur de texte',
    async visiter({ page }, verifier, texteSaisi = 'Bonjour') {
      await repartir(page);
      await page.click('#saisie');
      await page.keyboard.type(texteSaisi);
      await attendreRendu(page, 0, (r) => r.largeur > 0);
      await verifier('éditeur de texte');
    },
  },
  {
    nom: 'éditeur d’image',
    async visiter({ page }, verifier) {
      await page.click('.onglet[data-mode="image"]');
      await page.click('#btn-texte-vers-image');
      await attendreQue(page, (s) => s.message.contenu.lignes?.some((l) => l.includes('#')));
      await verifier('éditeur d’image');
      await page.click('.onglet[data-mode="texte"]');
    },
  },
  {
    nom: 'boîte d’une animation à importer',
    async visiter({ page, dossier }, verifier) {
      await page.click('.onglet[data-mode="image"]');
      const fichier = path.join(dossier, 'animation.gif');
      writeFileSync(fichier, gifDePoints(12));
      await (await page.$('#fichier-image')).uploadFile(fichier);
      await modale(page, 'Importer une animation');
      await verifier('boîte d’une animation à importer');
      await cliquer(page, 'Annuler');
      await page.click('.onglet[data-mode="texte"]');
    },
  },
  {
    nom: 'fenêtre étroite (1000 × 760)',
    async visiter({ page }, verifier) {
      await page.setViewport({ width: 1000, height: 760 });
      try {
        assert.equal(await page.evaluate(() => innerWidth), 1000);
        // The main area scrolls as a whole there: its top, then its bottom.
        await verifier('fenêtre étroite');
        await page.evaluate(() => document.getElementById('principal').scrollTo(0, document.getElementById('principal').scrollHeight));
        await verifier('fenêtre étroite, en bas');
        await page.evaluate(() => document.getElementById('principal').scrollTo(0, 0));
      } finally {
        const session = await page.target().createCDPSession();
        await session.send('Emulation.clearDeviceMetricsOverride');
        await session.detach();
      }
    },
  },
  {
    nom: 'menu des programmes',
    async visiter({ page }, verifier) {
      await page.click('#btn-plus');
      assert.equal(await page.$eval('#menu-plus', (m) => m.hidden), false);
      await verifier('menu des programmes');
      await page.click('#btn-plus');
    },
  },
  {
    nom: 'envoi en cours, puis la boîte de réussite',
    async visiter({ page }, verifier) {
      await retenirEnvoi(page);
      await page.click('#btn-envoyer');
      await page.waitForFunction(() => window.__envoiTermine && !document.getElementById('progression').hidden);
      assert.equal(await envoiEnCours(page), true);
      await verifier('envoi en cours');
      await page.evaluate(() => window.__libererEnvoi());
      await modale(page, 'Programmation terminée');
      await verifier('boîte de réussite');
      await cliquer(page, 'Parfait');
    },
  },
  {
    nom: 'boîte d’échec',
    async visiter(appli, verifier) {
      const { page } = appli;
      appli.changerScenario('\n');
      try {
        await page.click('#btn-envoyer');
        await modale(page, "Le badge n'a pas été programmé");
        await verifier('boîte d’échec');
        await cliquer(page, 'Compris');
      } finally {
        appli.changerScenario(`${BADGE}\n`);
      }
    },
  },
  {
    nom: 'boîte de confirmation, et celle qui demande un nom',
    async visiter({ page }, verifier) {
      await page.click('#btn-nouveau');
      await modale(page, 'Nouveau');
      await verifier('boîte de confirmation');
      await cliquer(page, 'Annuler');
      await page.click('#btn-enregistrer');
      await modale(page, 'Enregistrer le programme');
      await verifier('boîte du nom');
      await cliquer(page, 'Annuler');
    },
  },
  {
    nom: 'boîte des rapports du mode debug',
    async visiter({ page }, verifier) {
      await basculerDebug(page);
      try {
        await page.click('#btn-envoyer');
        await modale(page, 'Rapports HID (mode debug)');
        await verifier('rapports du mode debug');
        await cliquer(page, 'Fermer');
      } finally {
        await basculerDebug(page);
      }
    },
  },
  {
    nom: 'boîte de la série, sa liste lue',
    async visiter({ page, dossier }, verifier) {
      // Names and places that read the same in every language.
      const liste = path.join(dossier, 'list.csv');
      writeFileSync(liste, 'name;city\nAda;Oslo\nBob;Rome\n');
      await page.evaluate((chemin) => {
        window.__choisirListe = window.hote.choisirListeAOuvrir;
        window.hote.choisirListeAOuvrir = async () => chemin;
      }, liste);
      try {
        await page.click('#btn-plus');
        await page.click('#btn-serie');
        await modale(page, 'Programmer une série de badges');
        await page.click('#serie-choisir');
        await page.waitForFunction(() => document.querySelectorAll('#serie-rangees tbody tr').length === 2);
        await verifier('boîte de la série');
        await cliquer(page, 'Fermer');
      } finally {
        await page.evaluate(() => (window.hote.choisirListeAOuvrir = window.__choisirListe));
      }
    },
  },
  {
    nom: 'À propos et mode d’emploi',
    async visiter({ page }, verifier) {
      for (const [bouton, titre] of [
        ['#btn-apropos', 'À propos'],
        ['#btn-aide', "Mode d'emploi"],
      ]) {
        await page.click('#btn-plus');
        await page.click(bouton);
        await modale(page, titre);
        await verifier(titre);
        await cliquer(page, 'Fermer');
      }
    },
  },
];
