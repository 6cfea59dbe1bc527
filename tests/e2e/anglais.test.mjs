// The window in English (LANGUAGE=en): every state a person reaches shows no French outside
// what the user typed, the application's own sentences come translated, the gauge's plural
// follows English, and the accessibility audit still finds nothing serious.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { auditerEtat, BADGE, ETATS, traduit } from './etats.mjs';
import { demarrerPret } from './harnais.mjs';
import { modaleOuverte } from './outils-page.mjs';

let appli;
let page;

before(async () => {
  appli = await demarrerPret({ nom: 'anglais', scenario: `${BADGE}\n`, environnement: { LANGUAGE: 'en' } });
  page = appli.page;
});
after(async () => {
  await appli?.arreter();
});

// What the user typed in these tests: the only words the page may show that are not its own.
const SAISI = 'Hello';

// The texts of the page that hold French, each as "where: text": every text node, and every
// attribute a person reads or hears, of the whole document (what is hidden included, so
// that a box or a menu not shown yet is checked too). A text is French when it holds a
// letter only French uses here, or a French word that English does not have.
function francaisDeLaPage() {
  return page.evaluate((saisi) => {
    const LETTRES = /[àâçéèêëîïôùûüœ]/i;
    const MOTS = new Set(
      ('le la les des du un une est et ou pas pour sur dans avec vos votre vous nous mes ce cette ces qui que au aux ' +
        'sans tous puis encore texte police effet vitesse bordure clignotement aperçu aide fermer annuler enregistrer ' +
        'supprimer nouveau choisir ouvrir dessin envoyer branchez mémoire caractères caractère programmation').split(' '),
    );
    const francais = (texte) =>
      LETTRES.test(texte) || texte.toLowerCase().split(/[^a-zà-ÿœ]+/).some((mot) => MOTS.has(mot));
    const trouves = [];
    const lire = (ou, texte) => {
      const propre = texte.replaceAll(saisi, '').replace(/\s+/g, ' ').trim();
      if (/\p{L}/u.test(propre) && francais(propre)) trouves.push(`${ou}: ${propre}`);
    };
    const parcours = document.createTreeWalker(document.documentElement, NodeFilter.SHOW_TEXT);
    for (let n = parcours.nextNode(); n; n = parcours.nextNode()) {
      const parent = n.parentElement;
      if (['SCRIPT', 'STYLE'].includes(parent.tagName)) continue;
      lire(parent.id ? `#${parent.id}` : parent.tagName.toLowerCase(), n.data);
    }
    for (const el of document.querySelectorAll('*')) {
      for (const nom of ['title', 'aria-label', 'aria-description', 'aria-valuetext', 'aria-roledescription', 'alt', 'placeholder']) {
        const valeur = el.getAttribute(nom);
        if (valeur) lire(`${el.id ? `#${el.id}` : el.tagName.toLowerCase()}[${nom}]`, valeur);
      }
    }
    return trouves;
  }, SAISI);
}

test('la page est en anglais, et le dit', async () => {
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'en');
  assert.equal(await traduit(page, 'Mes programmes'), 'My programmes');
});

test('chaque état de la fenêtre : aucun mot français, aucun défaut grave d’accessibilité', async (t) => {
  const francais = [];
  const graves = [];
  for (const etat of ETATS) {
    await etat.visiter(
      appli,
      async (nom) => {
        francais.push(...(await francaisDeLaPage()).map((f) => `${nom} — ${f}`));
        graves.push(...(await auditerEtat(t, page, nom)));
      },
      SAISI,
    );
  }
  assert.deepEqual(francais, []);
  assert.deepEqual(graves, []);
});

test('les noms lus par un lecteur d’écran, en anglais', async () => {
  const noeuds = (n, predicat, trouves = []) => {
    if (predicat(n)) trouves.push(n);
    for (const enfant of n.children ?? []) noeuds(enfant, predicat, trouves);
    return trouves;
  };
  const noms = async (role) =>
    noeuds(await page.accessibility.snapshot({ interestingOnly: false }), (n) => n.role === role).map((n) => n.name);
  await page.click('.onglet[data-mode="image"]');
  try {
    assert.deepEqual(await noms('grid'), ['Dot-by-dot drawing']);
    assert.equal((await noms('gridcell'))[0], 'column 1, row 1, off');
  } finally {
    await page.click('.onglet[data-mode="texte"]');
  }
  assert.equal((await noms('checkbox'))[0], 'Send message 1');
  assert.deepEqual(await noms('toolbar'), ['Symbols']);
  assert.deepEqual(await noms('status'), ['Status line']);
  assert.match((await noms('meter'))[0], /^Badge memory \d+%$/);
});

test('une phrase de l’application : un envoi sans badge', async (t) => {
  appli.changerScenario('\n');
  t.after(() => appli.changerScenario(`${BADGE}\n`));
  await page.click('#btn-envoyer');
  await modaleOuverte(page, await traduit(page, "Le badge n'a pas été programmé"));
  const corps = await page.$eval('#modale-corps', (c) => c.textContent);
  assert.match(corps, /No badge detected\. Plug your LED badge into a USB port\./);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.getElementById('modale').hidden);
});

// A picture message that scrolls, `colonnes` wide with one LED lit: ⌈colonnes / 8⌉ blocks of
// the badge's memory.
function image(colonnes) {
  const eteinte = '.'.repeat(colonnes);
  const lignes = [`#${eteinte.slice(1)}`, ...new Array(10).fill(eteinte)];
  return { contenu: { type: 'image', lignes }, effet: 'gauche', vitesse: 4, clignotement: false, bordure: false, actif: true };
}

test('la jauge au pluriel anglais, comme l’application l’écrit', async () => {
  // The gauge of the page's own programme, read before the page shows others below.
  const jauge = await page.$eval('#memoire-texte', (e) => e.textContent);
  assert.match(jauge, /^\d+% · about \d+ characters? left$/);
  // The gauge's words for programmes of 63, 40, 64 and 65 blocks out of 64, as the page
  // shows the answer of `capacite`.
  const mots = [];
  for (const colonnes of [504, 320, 512, 520]) {
    const programme = { nom: '', messages: [image(colonnes)] };
    mots.push(
      await page.evaluate(async (p) => {
        afficherCapacite(await window.hote.invoquer('capacite', { programme: p }));
        return document.getElementById('memoire-texte').textContent;
      }, programme),
    );
  }
  assert.deepEqual(mots, [
    '98% · about 1 character left',
    '63% · about 32 characters left',
    '100% · about 0 characters left',
    'too long!',
  ]);
});
