// The page's figures and the shape of its script, without a window.
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { test } from 'node:test';

import { etat, messageCourant } from '../../ui/etat.js';
import { pourcentage } from '../../ui/programme.js';

test('pourcentage : arrondi à l’entier, la moitié vers le haut, sans dérive des flottants', () => {
  const cas = [
    // memory blocks of 64, as the gauge shows them
    [24, 64, 38],
    [40, 64, 63],
    [63, 64, 98],
    [64, 64, 100],
    [65, 64, 102],
    // reports sent of a total, as the progress bar shows them
    [0, 14, 0],
    [1, 200, 1],
    [1, 3, 33],
    [2, 3, 67],
    // 29 / 200 × 100 is 14.499999999999998 in floating point.
    [29, 200, 15],
  ];
  for (const [a, b, attendu] of cas) assert.equal(pourcentage(a, b), attendu, `${a} / ${b}`);
});

test('l’état modifiable de la page tient dans le seul objet etat', () => {
  const dossier = new URL('../../ui/', import.meta.url);
  const modules = readdirSync(dossier).filter((f) => f.endsWith('.js'));
  assert.ok(modules.includes('etat.js'), modules.join());
  for (const module of modules) {
    const source = readFileSync(new URL(module, dossier), 'utf8');
    assert.deepEqual(source.match(/^(export\s+)?(let|var)\s+\w+/gm), null, module);
  }
  assert.equal(etat.courant, 0);
  assert.equal(etat.programme.messages.length, 8);
  assert.equal(messageCourant(), etat.programme.messages[0]);
});
