// The page's keyboard rules and words for screen readers, without a window: the choice an
// arrow key gives in a group, the drawing cursor's moves, what is read out of a cell and
// what a message's previews are said to show.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { annonceCellule, colonnesDesCases, curseurParTouche, descriptionContenu, indexParTouche } from '../../ui/touches.js';

test('indexParTouche : flèches d’un pas en faisant le tour, Début et Fin, rien pour les autres touches', () => {
  const cas = [
    [0, 9, 'ArrowRight', 1],
    [0, 9, 'ArrowDown', 1],
    [8, 9, 'ArrowRight', 0],
    [0, 9, 'ArrowLeft', 8],
    [0, 9, 'ArrowUp', 8],
    [4, 8, 'Home', 0],
    [4, 8, 'End', 7],
    [0, 1, 'ArrowRight', 0],
    [3, 8, 'Enter', null],
    [3, 8, 'a', null],
  ];
  for (const [i, n, touche, attendu] of cas) assert.equal(indexParTouche(i, n, touche), attendu, `${i}/${n} ${touche}`);
});

test('curseurParTouche : un pas par flèche, arrêté aux bords, Début et Fin de la ligne', () => {
  const cas = [
    [{ x: 3, y: 4 }, 44, 'ArrowRight', { x: 4, y: 4 }],
    [{ x: 3, y: 4 }, 44, 'ArrowLeft', { x: 2, y: 4 }],
    [{ x: 3, y: 4 }, 44, 'ArrowUp', { x: 3, y: 3 }],
    [{ x: 3, y: 4 }, 44, 'ArrowDown', { x: 3, y: 5 }],
    [{ x: 0, y: 0 }, 44, 'ArrowLeft', { x: 0, y: 0 }],
    [{ x: 0, y: 0 }, 44, 'ArrowUp', { x: 0, y: 0 }],
    [{ x: 43, y: 10 }, 44, 'ArrowRight', { x: 43, y: 10 }],
    [{ x: 43, y: 10 }, 44, 'ArrowDown', { x: 43, y: 10 }],
    [{ x: 20, y: 2 }, 96, 'End', { x: 95, y: 2 }],
    [{ x: 20, y: 2 }, 96, 'Home', { x: 0, y: 2 }],
  ];
  for (const [curseur, w, touche, attendu] of cas) {
    assert.deepEqual(curseurParTouche(curseur, w, touche), attendu, `${JSON.stringify(curseur)} ${touche}`);
  }
  assert.equal(curseurParTouche({ x: 1, y: 1 }, 44, ' '), null);
});

test('colonnesDesCases : la page de 48 colonnes qui tient le curseur, coupée à la largeur', () => {
  const cas = [
    // cursor column, width, cells built
    [0, 44, { debut: 0, fin: 44 }],
    [43, 44, { debut: 0, fin: 44 }],
    [47, 96, { debut: 0, fin: 48 }],
    [48, 96, { debut: 48, fin: 96 }],
    [500, 512, { debut: 480, fin: 512 }],
    // A cursor past the edge (a narrower picture loaded) counts as the last column.
    [300, 60, { debut: 48, fin: 60 }],
    [-3, 44, { debut: 0, fin: 44 }],
    [0, 0, { debut: 0, fin: 0 }],
  ];
  for (const [x, w, attendu] of cas) assert.deepEqual(colonnesDesCases(x, w), attendu, `${x} sur ${w}`);
});

test('annonceCellule et descriptionContenu : les mots lus par un lecteur d’écran', () => {
  assert.equal(annonceCellule({ x: 2, y: 4 }, true), 'colonne 3, ligne 5, allumée');
  assert.equal(annonceCellule({ x: 0, y: 10 }, false), 'colonne 1, ligne 11, éteinte');
  const cas = [
    [{ type: 'texte', texte: 'Bonjour', police: 'standard' }, 'Bonjour'],
    [{ type: 'texte', texte: '', police: 'gras' }, 'message vide'],
    [{ type: 'image', lignes: new Array(11).fill('.'.repeat(96)) }, 'dessin de 96 colonnes'],
    // The longest row counts, as for the grid.
    [{ type: 'image', lignes: ['#', '...'] }, 'dessin de 3 colonnes'],
    [{ type: 'image', lignes: ['#'] }, 'dessin de 1 colonne'],
  ];
  for (const [contenu, attendu] of cas) assert.equal(descriptionContenu(contenu), attendu);
});
