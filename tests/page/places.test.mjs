// The page's one reading of a text's places, against the table of cases every reader of
// "{place}" shares (tests/cas/places.json): t(), tn() and morceaux() all cut a text with it.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import { decouperPlaces, remplirTexte } from '../../ui/langue.js';

const { cas } = JSON.parse(readFileSync(new URL('../cas/places.json', import.meta.url), 'utf8'));

test('la table des cas n’est pas vide et chaque cas a un nom à lui', () => {
  assert.ok(cas.length > 0);
  assert.equal(new Set(cas.map((c) => c.nom)).size, cas.length);
});

for (const { nom, texte, morceaux } of cas) {
  test(`places : ${nom}`, () => {
    assert.deepEqual(
      decouperPlaces(texte).map((p) => [p.genre, p.valeur]),
      morceaux,
    );
    // Filled in, each place gives its value and everything else is written as the table
    // says: text as it is, a lone brace as it is.
    const valeurs = Object.fromEntries(morceaux.filter(([genre]) => genre === 'place').map(([, n]) => [n, `<${n}>`]));
    const attendu = morceaux.map(([genre, valeur]) => (genre === 'place' ? `<${valeur}>` : valeur)).join('');
    assert.equal(remplirTexte(texte, valeurs), attendu);
  });
}
