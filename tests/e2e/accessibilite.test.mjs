// The accessibility audit of the real window: axe-core, injected through the DevTools
// connection, run on each state a person reaches (both editors, the narrow layout, a send
// under way, every kind of box, the programmes menu). No violation of impact "serious" or
// "critical" is allowed; the counts by impact of every state are printed as diagnostics.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { demarrerPret } from './harnais.mjs';
import { auditer, auditerEtat, BADGE, ETATS, retenirEnvoi as retenirEnvoiDe } from './etats.mjs';
import { basculerDebug, cliquerDansLaModale, modaleOuverte as attendreModale } from './outils-page.mjs';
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
  // The effect in words, and an empty message said once.
  assert.deepEqual(messages.slice(0, 3), [
    ['Message 1', 'Bonjour effet Vers la gauche, vitesse 4'],
    ['Message 2', 'dessin de 96 colonnes effet Vers la gauche, vitesse 4'],
    ['Message 3', 'message vide'],
  ]);
  // Each check box names its message.
  assert.deepEqual(
    noeuds(arbre, (n) => n.role === 'checkbox' && n.name.startsWith('Envoyer le')).map((n) => n.name),
    Array.from({ length: 8 }, (_, k) => `Envoyer le message ${k + 1}`),
  );
  // No name holds a glyph in place of a word.
  assert.deepEqual(
    noeuds(arbre, (n) => /[▶◻✏→■←]/u.test(n.name ?? '')).map((n) => `${n.role} « ${n.name} »`),
    [],
  );
  await page.click('.message-item[data-k="1"] .numero');
  arbre = await page.accessibility.snapshot();
  assert.deepEqual(
    noeuds(arbre, (n) => n.name === 'Aperçu du badge').map((n) => n.description),
    ['dessin de 96 colonnes'],
  );

  // The gauge and the bar are not controls: only the whole tree holds them.
  arbre = await page.accessibility.snapshot({ interestingOnly: false });
  // Its figure is in its name as well, for screen readers that read no value.
  const [jauge] = noeuds(arbre, (n) => n.role === 'meter');
  const texteJauge = await page.$eval('#memoire-texte', (e) => e.textContent);
  const pct = Number(texteJauge.match(/^(\d+) %/)[1]);
  assert.deepEqual([jauge.name, jauge.value, jauge.valuetext], [`Mémoire du badge ${pct} %`, pct, texteJauge]);
  // The status line is named.
  assert.deepEqual(
    noeuds(arbre, (n) => n.role === 'status').map((n) => n.name),
    ["Ligne d'état"],
  );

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

// The open box as screen readers get it: its role, name and description, and the focused
// control.
async function boiteOuverte() {
  const arbre = await page.accessibility.snapshot({ interestingOnly: false });
  const [boite] = noeuds(arbre, (n) => n.role === 'dialog' || n.role === 'alertdialog');
  const [focus] = noeuds(arbre, (n) => n.focused);
  return { role: boite.role, nom: boite.name, description: boite.description, focus: `${focus.role} « ${focus.name} »` };
}

test('les boîtes disent ce qu’elles demandent ; celles qui détruisent commencent sur « Annuler »', async (t) => {
  await chargerProgramme(page, programmeDe(MESSAGE_DEFAUT));
  await page.evaluate(async () => {
    await window.hote.invoquer('enregistrer_programme', { programme: { nom: 'Kermesse', messages: [messageVide()] } });
    await rafraichirListeProgrammes('Kermesse');
  });
  appli.changerScenario('\n');
  // The badge comes back for the tests after this one, and the indicator shows it.
  t.after(async () => {
    appli.changerScenario(`${BADGE}\n`);
    await page.waitForFunction(() => document.getElementById('etat-badge').dataset.etat === 'connecte', { timeout: 10000 });
  });
  const cas = [
    {
      bouton: '#btn-nouveau',
      attendu: {
        role: 'alertdialog',
        nom: 'Nouveau',
        description: 'Effacer les 8 messages et repartir de zéro ?',
        focus: 'button « Annuler »',
      },
    },
    {
      bouton: '#btn-supprimer',
      attendu: {
        role: 'alertdialog',
        nom: 'Supprimer',
        description: 'Supprimer définitivement le programme « Kermesse » ?',
        focus: 'button « Annuler »',
      },
    },
    {
      // The field is named by the instruction, not by its example.
      bouton: '#btn-enregistrer',
      attendu: {
        role: 'dialog',
        nom: 'Enregistrer le programme',
        description: 'Donnez un nom à cet ensemble de 8 messages :',
        focus: 'textbox « Donnez un nom à cet ensemble de 8 messages : »',
      },
    },
    {
      bouton: '#btn-envoyer',
      attendu: {
        role: 'alertdialog',
        nom: "Le badge n'a pas été programmé",
        description:
          'Aucun badge détecté. Branchez votre badge LED sur un port USB. Vos messages sont conservés : corrigez le problème puis cliquez de nouveau sur « Envoyer au badge ».',
        focus: 'button « Compris »',
      },
    },
  ];
  for (const { bouton, attendu } of cas) {
    await page.click(bouton);
    await modaleOuverte(attendu.nom);
    assert.deepEqual(await boiteOuverte(), attendu, bouton);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.getElementById('modale').hidden);
  }
  // The help box is described by its whole text.
  await page.click('#btn-plus');
  await page.click('#btn-aide');
  await modaleOuverte("Mode d'emploi");
  const aide = await boiteOuverte();
  assert.deepEqual([aide.role, aide.focus], ['dialog', 'button « Fermer »']);
  assert.match(aide.description, /^Branchez votre badge sur un port USB.*Besoin d'aide \?/);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.getElementById('modale').hidden);
});

test('la boîte du mode debug : sa description est courte, ses rapports ont un nom court', async () => {
  await basculerDebug(page);
  try {
    await page.click('#btn-envoyer');
    await modaleOuverte('Rapports HID (mode debug)');
    const boite = await boiteOuverte();
    assert.deepEqual(
      [boite.role, boite.description],
      ['dialog', "Rien n'a été envoyé au badge : voici les rapports qu'un envoi lui écrirait."],
    );
    const arbre = await page.accessibility.snapshot({ interestingOnly: false });
    assert.deepEqual(
      noeuds(arbre, (n) => n.role === 'region' && n.name === 'Rapports HID').length,
      1,
    );
    await cliquerDansLaModale(page, 'Fermer');
  } finally {
    await basculerDebug(page);
  }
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
