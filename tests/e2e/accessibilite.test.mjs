// The accessibility audit of the real window: axe-core, injected through the DevTools
// connection, run on each state a person reaches (both editors, the narrow layout, a send
// under way, every kind of box, the programmes menu). No violation of impact "serious" or
// "critical" is allowed; the counts by impact of every state are printed as diagnostics.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { after, before, test } from 'node:test';

import { demarrerPret } from './harnais.mjs';
import { basculerDebug, cliquerDansLaModale, modaleOuverte as attendreModale, repartir } from './outils-page.mjs';
import {
  attendreQue,
  attendreRendu,
  chargerProgramme,
  envoiEnCours,
  MESSAGE_DEFAUT,
  messageImage,
  programmeDe,
} from './page-essai.mjs';

const BADGE = 'appareil 0483 5750 /dev/hidraw3';
const SOURCE_AXE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const IMPACTS = ['critical', 'serious', 'moderate', 'minor'];

let appli;
let page;

before(async () => {
  appli = await demarrerPret({ nom: 'accessibilite', scenario: `${BADGE}\n` });
  page = appli.page;
});
after(async () => {
  await appli?.arreter();
});

// Runs axe on the whole page as it is now: its violations as { id, impact, cibles }.
async function auditer() {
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
async function auditerEtat(t, nom) {
  const violations = await auditer();
  const compte = Object.fromEntries(IMPACTS.map((i) => [i, 0]));
  for (const v of violations) compte[v.impact] += v.cibles.length;
  t.diagnostic(`${nom} : ${IMPACTS.map((i) => `${i} ${compte[i]}`).join(', ')}`);
  for (const v of violations) t.diagnostic(`  ${v.impact} ${v.id} : ${v.cibles.join(' | ')}`);
  return violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${nom} : ${v.impact} ${v.id} : ${v.cibles.join(' | ')}`);
}

const modaleOuverte = (titre) => attendreModale(page, titre);

// Holds the answer of the next `envoyer` until `window.__libererEnvoi()` is called: the send
// itself runs to its end, with its progress, while the page still shows it under way.
function retenirEnvoi() {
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

test('l’audit s’exécute dans la page malgré sa politique de sécurité', async () => {
  await auditer();
  assert.equal(await page.evaluate(() => typeof window.axe.run), 'function');
  // The policy stays in force for the page's own scripts.
  const enLigne = await page.evaluate(async () => {
    const script = document.createElement('script');
    script.textContent = 'window.__scriptEnLigne = true;';
    document.body.appendChild(script);
    await new Promise((r) => setTimeout(r, 50));
    script.remove();
    return window.__scriptEnLigne === true;
  });
  assert.equal(enLigne, false);
});

test('éditeur de texte', async (t) => {
  await repartir(page);
  await page.click('#saisie');
  await page.keyboard.type('Bonjour');
  await attendreRendu(page, 0, (r) => r.largeur > 0);
  assert.deepEqual(await auditerEtat(t, 'éditeur de texte'), []);
});

test('éditeur d’image', async (t) => {
  await page.click('.onglet[data-mode="image"]');
  t.after(() => page.click('.onglet[data-mode="texte"]'));
  await page.click('#btn-texte-vers-image');
  await attendreQue(page, (s) => s.message.contenu.lignes?.some((l) => l.includes('#')));
  assert.deepEqual(await auditerEtat(t, 'éditeur d’image'), []);
});

test('fenêtre étroite (1000 × 760)', async (t) => {
  await page.setViewport({ width: 1000, height: 760 });
  t.after(async () => {
    const session = await page.target().createCDPSession();
    await session.send('Emulation.clearDeviceMetricsOverride');
    await session.detach();
  });
  assert.equal(await page.evaluate(() => innerWidth), 1000);
  // The main area scrolls as a whole there: its top, then its bottom.
  const graves = await auditerEtat(t, 'fenêtre étroite');
  await page.evaluate(() => document.getElementById('principal').scrollTo(0, document.getElementById('principal').scrollHeight));
  graves.push(...(await auditerEtat(t, 'fenêtre étroite, en bas')));
  await page.evaluate(() => document.getElementById('principal').scrollTo(0, 0));
  assert.deepEqual(graves, []);
});

test('menu des programmes', async (t) => {
  await page.click('#btn-plus');
  t.after(() => page.click('#btn-plus'));
  assert.equal(await page.$eval('#menu-plus', (m) => m.hidden), false);
  assert.deepEqual(await auditerEtat(t, 'menu des programmes'), []);
});

test('envoi en cours, puis la boîte de réussite', async (t) => {
  await retenirEnvoi();
  await page.click('#btn-envoyer');
  await page.waitForFunction(() => window.__envoiTermine && !document.getElementById('progression').hidden);
  assert.equal(await envoiEnCours(page), true);
  const graves = await auditerEtat(t, 'envoi en cours');
  await page.evaluate(() => window.__libererEnvoi());
  await modaleOuverte('Programmation terminée');
  graves.push(...(await auditerEtat(t, 'boîte de réussite')));
  await cliquerDansLaModale(page, 'Parfait');
  assert.deepEqual(graves, []);
});

test('boîte d’échec', async (t) => {
  appli.changerScenario('\n');
  t.after(() => appli.changerScenario(`${BADGE}\n`));
  await page.click('#btn-envoyer');
  await modaleOuverte("Le badge n'a pas été programmé");
  const graves = await auditerEtat(t, 'boîte d’échec');
  await cliquerDansLaModale(page, 'Compris');
  assert.deepEqual(graves, []);
});

test('boîte de confirmation, et celle qui demande un nom', async (t) => {
  await page.click('#btn-nouveau');
  await modaleOuverte('Nouveau');
  const graves = await auditerEtat(t, 'boîte de confirmation');
  await cliquerDansLaModale(page, 'Annuler');
  await page.click('#btn-enregistrer');
  await modaleOuverte('Enregistrer le programme');
  graves.push(...(await auditerEtat(t, 'boîte du nom')));
  await cliquerDansLaModale(page, 'Annuler');
  assert.deepEqual(graves, []);
});

test('boîte des rapports du mode debug', async (t) => {
  const basculer = () => basculerDebug(page);
  await basculer();
  t.after(basculer);
  await page.click('#btn-envoyer');
  await modaleOuverte('Rapports HID (mode debug)');
  const graves = await auditerEtat(t, 'rapports du mode debug');
  await cliquerDansLaModale(page, 'Fermer');
  assert.deepEqual(graves, []);
});

test('À propos et mode d’emploi', async (t) => {
  const graves = [];
  for (const [bouton, titre] of [
    ['#btn-apropos', 'À propos'],
    ['#btn-aide', "Mode d'emploi"],
  ]) {
    await page.click('#btn-plus');
    await page.click(bouton);
    await modaleOuverte(titre);
    graves.push(...(await auditerEtat(t, titre)));
    await cliquerDansLaModale(page, 'Fermer');
  }
  assert.deepEqual(graves, []);
});

// ---------------------------------------------------------------------------------------
// Names, roles and values as screen readers get them (the accessibility tree).

function noeuds(racine, predicat, trouves = []) {
  if (!racine) return trouves;
  if (predicat(racine)) trouves.push(racine);
  for (const enfant of racine.children ?? []) noeuds(enfant, predicat, trouves);
  return trouves;
}

test('noms et rôles : symboles, vignettes, aperçu, jauge, barre de progression', async () => {
  await chargerProgramme(
    page,
    programmeDe(MESSAGE_DEFAUT, messageImage(Array.from({ length: 11 }, () => '#.'.repeat(48)))),
  );
  // The gauge shows this programme's memory (not the one of an earlier test) once its
  // wording starts with the percentage the application gives for it.
  await attendreQue(page, async (s) => {
    const r = await window.hote.invoquer('capacite', { programme: s.moteur() });
    return document.getElementById('memoire-texte').textContent.startsWith(`${s.pourcentage(r.total, r.max)} %`);
  });
  let arbre = await page.accessibility.snapshot();

  const symboles = noeuds(arbre, (n) => n.role === 'button' && /^[\p{Ll}]/u.test(n.name)).map((n) => n.name);
  assert.deepEqual(symboles, [
    'cœur',
    'étoile',
    'visage souriant',
    'note de musique',
    'notes de musique',
    'euro',
    'flèche vers la gauche',
    'flèche vers la droite',
    'flèche vers le haut',
    'flèche vers le bas',
    'coche',
    'guillemet ouvrant',
    'guillemet fermant',
    'degré',
    'points de suspension',
  ]);
  // Every button has a name.
  assert.deepEqual(noeuds(arbre, (n) => n.role === 'button' && !n.name), []);

  // The web engine of Qt 6.4 calls the role of a picture "img", the one of Qt 6.8 "image".
  const images = noeuds(arbre, (n) => ['img', 'image'].includes(n.role)).map((n) => [n.name, n.description ?? '']);
  assert.deepEqual(images, [
    ['Bonjour', ''],
    ['dessin de 96 colonnes', ''],
    ...Array.from({ length: 6 }, () => ['message vide', '']),
    ['Aperçu du badge', 'Bonjour'],
  ]);
  // Each message of the list: its number, then what its thumbnail shows and its summary.
  const messages = noeuds(arbre, (n) => n.role === 'listitem').map((n) => [n.name, n.description]);
  assert.deepEqual(messages.slice(0, 3), [
    ['Message 1', 'Bonjour ← vitesse 4'],
    ['Message 2', 'dessin de 96 colonnes ← vitesse 4'],
    ['Message 3', 'message vide vide'],
  ]);
  await page.click('.message-item[data-k="1"] .numero');
  arbre = await page.accessibility.snapshot();
  assert.deepEqual(
    noeuds(arbre, (n) => n.name === 'Aperçu du badge').map((n) => n.description),
    ['dessin de 96 colonnes'],
  );

  // The gauge and the bar are not controls: only the whole tree holds them.
  arbre = await page.accessibility.snapshot({ interestingOnly: false });
  const [jauge] = noeuds(arbre, (n) => n.name === 'Mémoire du badge' && n.role !== 'StaticText');
  const texteJauge = await page.$eval('#memoire-texte', (e) => e.textContent);
  const pct = Number(texteJauge.match(/^(\d+) %/)[1]);
  assert.deepEqual([jauge.role, jauge.value, jauge.valuetext], ['meter', pct, texteJauge]);

  // The progress bar of a send, its value at the end of the send.
  await retenirEnvoi();
  await page.click('#btn-envoyer');
  await page.waitForFunction(() => window.__envoiTermine);
  arbre = await page.accessibility.snapshot({ interestingOnly: false });
  const [barre] = noeuds(arbre, (n) => n.role === 'progressbar');
  assert.deepEqual([barre.name, barre.value], ["Progression de l'envoi", 100]);
  await page.evaluate(() => window.__libererEnvoi());
  await modaleOuverte('Programmation terminée');
  await cliquerDansLaModale(page, 'Parfait');
});

test('l’indicateur du badge est lu poliment quand il change', async () => {
  const session = await page.target().createCDPSession();
  try {
    const { nodes } = await session.send('Accessibility.getFullAXTree');
    const parents = new Map();
    for (const n of nodes) for (const enfant of n.childIds ?? []) parents.set(enfant, n);
    const texte = nodes.find((n) => n.role?.value === 'StaticText' && n.name?.value === 'Badge connecté');
    assert.ok(texte, 'texte de l’indicateur');
    // The live setting of the nearest live region around the text.
    let live = null;
    for (let n = parents.get(texte.nodeId); n && live === null; n = parents.get(n.nodeId)) {
      live = (n.properties ?? []).find((p) => p.name === 'live')?.value.value ?? null;
    }
    assert.equal(live, 'polite');
  } finally {
    await session.detach();
  }
});

test('mouvement réduit : plus de transitions dans la page, l’aperçu joue toujours', async (t) => {
  const durees = () =>
    page.evaluate(() =>
      ['#jauge-memoire', '#progression-barre', '.glissiere'].map(
        (s) => getComputedStyle(document.querySelector(s)).transitionDuration,
      ),
    );
  assert.deepEqual(await durees(), ['0.2s', '0.08s', '0.15s']);
  await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
  t.after(() => page.emulateMediaFeatures(null));
  assert.deepEqual(await durees(), ['0s', '0s', '0s']);
  await chargerProgramme(page, programmeDe(MESSAGE_DEFAUT));
  await page.evaluate(() => (window.__imageApercu = document.getElementById('apercu').toDataURL()));
  await page.waitForFunction(() => document.getElementById('apercu').toDataURL() !== window.__imageApercu);
});
