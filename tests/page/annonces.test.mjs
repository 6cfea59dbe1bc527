// The page's announcements without a window: what reaches hote.annoncer (a stand-in that
// records), with which politeness, when a sentence is said once, and the quarters of a send.
import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';

import { annoncer, ecrireRegion, politesseDe, quartFranchi } from '../../ui/annonces.js';

let dites;
// Each test starts far from the last announcement of the one before.
let horloge = 1e6;
beforeEach(() => {
  dites = [];
  globalThis.window = { hote: { annoncer: (texte, politesse) => dites.push([texte, politesse]) } };
  horloge += 1e6;
});

// A live region as the page has them: its attributes and its text.
function region(attributs) {
  return { textContent: '', getAttribute: (nom) => attributs[nom] ?? null };
}

test('annoncer : la phrase et sa politesse vont à la fenêtre ; un mot inconnu est poli', () => {
  annoncer('Badge détecté.', 'polite', horloge);
  annoncer('Le badge a été débranché pendant l’envoi.', 'assertive', horloge + 10);
  annoncer('Fichier ouvert.', 'criarde', horloge + 20);
  assert.deepEqual(dites, [
    ['Badge détecté.', 'polite'],
    ['Le badge a été débranché pendant l’envoi.', 'assertive'],
    ['Fichier ouvert.', 'polite'],
  ]);
});

test('annoncer : une phrase vide n’est pas dite ; la même phrase redite aussitôt ne l’est qu’une fois', () => {
  assert.equal(annoncer('   ', 'polite', horloge), false);
  assert.equal(annoncer('Programme « Salon » enregistré.', 'polite', horloge), true);
  assert.equal(annoncer('Programme « Salon » enregistré.', 'polite', horloge + 300), false);
  // Said again later (a second save): heard again.
  assert.equal(annoncer('Programme « Salon » enregistré.', 'polite', horloge + 1500), true);
  assert.equal(dites.length, 2);
});

test('annoncer : sans fenêtre (la page seule), rien ne casse', () => {
  globalThis.window = {};
  assert.equal(annoncer('Badge détecté.', 'polite', horloge), true);
  delete globalThis.window;
  assert.equal(annoncer('Fichier ouvert.', 'polite', horloge + 5000), true);
});

test('politesseDe : aria-live d’abord, puis le rôle (alert pressant, status poli)', () => {
  const cas = [
    [{ 'aria-live': 'polite' }, 'polite'],
    [{ 'aria-live': 'assertive', role: 'status' }, 'assertive'],
    [{ role: 'alert' }, 'assertive'],
    [{ role: 'status' }, 'polite'],
    [{}, 'polite'],
  ];
  for (const [attributs, attendue] of cas) assert.equal(politesseDe(region(attributs)), attendue, JSON.stringify(attributs));
});

test('ecrireRegion : le texte change et il est dit ; le même texte n’est ni réécrit ni redit', () => {
  const alerte = region({ role: 'alert' });
  ecrireRegion(alerte, 'Votre travail n’est pas enregistré.');
  assert.equal(alerte.textContent, 'Votre travail n’est pas enregistré.');
  ecrireRegion(alerte, 'Votre travail n’est pas enregistré.');
  assert.deepEqual(dites, [['Votre travail n’est pas enregistré.', 'assertive']]);
});

test('quartFranchi : 25, 50 et 75 % une fois chacun, ni 0 ni 100 (le résultat le dit)', () => {
  const cas = [
    [0, 10, null],
    [10, 25, 25],
    [24, 60, 50],
    [50, 74, null],
    [74, 75, 75],
    [75, 100, null],
    [90, 100, null],
  ];
  for (const [avant, apres, attendu] of cas) assert.equal(quartFranchi(avant, apres), attendu, `${avant} → ${apres}`);
});
