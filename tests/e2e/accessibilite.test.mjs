// The accessibility audit of the real window: axe-core, injected through the DevTools
// connection, run on each state a person reaches (both editors, the narrow layout, a send
// under way, every kind of box, the programmes menu). No violation of impact "serious" or
// "critical" is allowed; the counts by impact of every state are printed as diagnostics.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { demarrerPret } from './harnais.mjs';
import { auditer, auditerEtat, BADGE, ETATS, retenirEnvoi as retenirEnvoiDe } from './etats.mjs';
import { cliquerDansLaModale, modaleOuverte as attendreModale } from './outils-page.mjs';
import { attendreQue, chargerProgramme, MESSAGE_DEFAUT, messageImage, programmeDe } from './page-essai.mjs';

let appli;
let page;

before(async () => {
  appli = await demarrerPret({ nom: 'accessibilite', scenario: `${BADGE}\n` });
  page = appli.page;
});
after(async () => {
  await appli?.arreter();
});

const modaleOuverte = (titre) => attendreModale(page, titre);
const retenirEnvoi = () => retenirEnvoiDe(page);

test('l’audit s’exécute dans la page malgré sa politique de sécurité', async () => {
  await auditer(page);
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

// Each state a person reaches: no serious or critical violation there.
for (const etat of ETATS) {
  test(etat.nom, async (t) => {
    const graves = [];
    await etat.visiter(appli, async (nom) => graves.push(...(await auditerEtat(t, page, nom))));
    assert.deepEqual(graves, []);
  });
}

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
