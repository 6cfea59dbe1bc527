// The page's preview frames against the engine's, which the GIF export draws: for every
// effect, with and without blinking and border, at every speed, on a text of several pages
// and on pictures narrower and wider than the screen, the frame count, the step and each
// frame must be the same. The engine's side comes from the test program moteur-trames
// (LUMIVANE_TRAMES), fed the same messages.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { test } from 'node:test';

import { aUnPointAllume } from '../../ui/programme.js';
import { intervalle, sequence } from '../../ui/sequences.js';
import { EFFETS } from '../../ui/vocabulaire.js';

const programme = process.env.LUMIVANE_TRAMES;

const CONTENUS = {
  texte: { type: 'texte', texte: 'Lumivane ♥ badge 2026', police: 'standard' },
  petit: { type: 'image', lignes: ['#..#', '.##.', '#..#'] },
  // 100 columns: three pages, and a scrolled width that is not whole blocks.
  large: {
    type: 'image',
    lignes: Array.from({ length: 11 }, (_, y) =>
      Array.from({ length: 100 }, (_, x) => ((x * 7 + y * 3) % 5 === 0 ? '#' : '.')).join(''),
    ),
  },
};

function cas() {
  const liste = [];
  let k = 0;
  for (const [nomContenu, contenu] of Object.entries(CONTENUS))
    for (const { id: effet } of EFFETS)
      for (const clignotement of [false, true])
        for (const bordure of [false, true]) {
          // Every speed comes back across the rows, 0 and 9 brought into 1..8.
          const vitesse = k++ % 10;
          liste.push({
            nom: `${nomContenu} ${effet} vitesse ${vitesse}${clignotement ? ' clignote' : ''}${bordure ? ' bordure' : ''}`,
            message: { contenu, effet, vitesse, clignotement, bordure, actif: true },
          });
        }
  return liste;
}

test('les images de l’aperçu de la page sont celles du moteur', () => {
  assert.ok(programme, 'LUMIVANE_TRAMES : le programme moteur-trames (CTest le donne)');
  const liste = cas();
  const sortie = execFileSync(programme, {
    input: JSON.stringify(liste.map((c) => c.message)),
    maxBuffer: 1 << 30,
  });
  const moteur = JSON.parse(sortie);
  assert.equal(moteur.length, liste.length);
  liste.forEach(({ nom, message }, j) => {
    const attendu = moteur[j];
    const seq = sequence(message, attendu.rendu);
    assert.equal(seq.n, attendu.n, `${nom} : nombre d'images`);
    assert.equal(intervalle(message), attendu.intervalle, `${nom} : pas`);
    assert.equal(aUnPointAllume(attendu.rendu), attendu.joue, `${nom} : joué`);
    for (let i = 0; i < seq.n; i++) {
      let image = '';
      for (let y = 0; y < 11; y++) for (let x = 0; x < 44; x++) image += seq.pixel(i, x, y) ? '#' : '.';
      if (image !== attendu.trames[i]) assert.fail(`${nom}, image ${i} :\n${image}\n≠\n${attendu.trames[i]}`);
    }
  });
});
