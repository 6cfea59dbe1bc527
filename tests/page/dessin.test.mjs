// The picture editor's logic without a window: the widths a drawing is fitted to, and the
// threshold that lights the figure of an imported picture.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  fixerLargeur,
  largeurImage,
  largeurImageSelect,
  largeurImportee,
  largeurOfferte,
  libelleLargeur,
  seuillerPixels,
} from '../../ui/images.js';

// ---------------------------------------------------------------------------------------
// Widths

test('les largeurs offertes et leurs libellés', () => {
  const cas = [
    // columns to hold, offered width, label of that width
    [0, 44, '44 colonnes (1 écran)'],
    [44, 44, '44 colonnes (1 écran)'],
    [45, 48, '1 image (48 colonnes)'],
    [50, 96, '2 images (96 colonnes)'],
    [145, 192, '4 images (192 colonnes)'],
    [512, 512, '512 colonnes'],
    // Beyond the largest, the width itself.
    [600, 600, '600 colonnes'],
  ];
  for (const [w, offerte, libelle] of cas) {
    assert.equal(largeurOfferte(w), offerte, `${w} colonnes`);
    assert.equal(libelleLargeur(offerte), libelle, `${w} colonnes`);
  }
});

test('la largeur d’un dessin : sa plus longue ligne parmi les onze, en caractères', () => {
  const cas = [
    // rows, width, entry of the width list
    [[], 0, 44],
    [undefined, 0, 44],
    [['#'.repeat(8), '#'.repeat(30)], 30, 44],
    [['#'.repeat(60)], 60, 96],
    [['😀'.repeat(45)], 45, 48],
    // A twelfth row is not part of the picture.
    [[...Array(11).fill('#'), '#'.repeat(100)], 1, 44],
    [['.'.repeat(600)], 600, 512],
  ];
  for (const [lignes, largeur, entree] of cas) {
    assert.equal(largeurImage(lignes), largeur, JSON.stringify(lignes));
    assert.equal(largeurImageSelect(lignes), entree, JSON.stringify(lignes));
  }
});

test('fixerLargeur : onze lignes complétées de points puis coupées, en caractères', () => {
  assert.deepEqual(fixerLargeur(['#'.repeat(8), '#'.repeat(30)], 10), [
    '########..',
    '##########',
    ...Array(9).fill('..........'),
  ]);
  assert.deepEqual(fixerLargeur(['😀#.😀', null], 3), ['😀#.', '...', ...Array(9).fill('...')]);
  assert.deepEqual(fixerLargeur(undefined, 0), Array(11).fill(''));
});

test('une image importée fait 11 lignes, de 1 à 512 colonnes, arrondies au plus proche', () => {
  const cas = [
    [100, 50, 22],
    [4000, 10, 512],
    [44, 11, 44],
    [3, 2, 17],
    [1, 1000, 1],
  ];
  for (const [largeur, hauteur, w] of cas) assert.equal(largeurImportee(largeur, hauteur), w, `${largeur} × ${hauteur}`);
});

// ---------------------------------------------------------------------------------------
// Threshold

const NOIR = [0, 0, 0, 255];
const BLANC = [255, 255, 255, 255];

// 44 × 11 pixels: the figure, drawn with diagonals and a block.
const estFigure = (x, y) => (x + 2 * y) % 7 === 0 || (x >= 30 && x < 36 && y >= 2 && y < 9);
const FIGURE = Array.from({ length: 11 }, (_, y) =>
  Array.from({ length: 44 }, (_, x) => (estFigure(x, y) ? '#' : '.')).join(''),
);

// The RGBA bytes of a 44 × 11 picture whose pixel (x, y) is couleur(x, y).
function pixels(couleur) {
  const donnees = new Uint8ClampedArray(44 * 11 * 4);
  for (let y = 0; y < 11; y++) for (let x = 0; x < 44; x++) donnees.set(couleur(x, y), 4 * (y * 44 + x));
  return donnees;
}

test('seuil : la figure s’allume qu’elle soit noire sur blanc, blanche sur noir ou sur fond transparent', () => {
  const cas = [
    ['noir sur blanc', (x, y) => (estFigure(x, y) ? NOIR : BLANC), FIGURE],
    ['blanc sur noir', (x, y) => (estFigure(x, y) ? BLANC : NOIR), FIGURE],
    // The transparent background is white underneath: it still stays unlit.
    ['blanc sur transparent', (x, y) => (estFigure(x, y) ? BLANC : [255, 255, 255, 0]), FIGURE],
    // A dark logo on a transparent background: the drawn part is the figure.
    ['noir sur transparent', (x, y) => (estFigure(x, y) ? NOIR : [0, 0, 0, 0]), FIGURE],
    // A light picture with a wide transparent band (18 of 44 columns): the band reads
    // (0, 0, 0, 0), dark, yet the white of the picture is the background and the band stays off.
    [
      'bande transparente',
      (x, y) => (x >= 26 ? [0, 0, 0, 0] : estFigure(x, y) ? NOIR : BLANC),
      FIGURE.map((l) => l.slice(0, 26) + '.'.repeat(18)),
    ],
    // Alpha 128 is opaque, 127 is not.
    ['figure d’alpha 128', (x, y) => (estFigure(x, y) ? [0, 0, 0, 128] : BLANC), FIGURE],
    ['figure d’alpha 127', (x, y) => (estFigure(x, y) ? [0, 0, 0, 127] : BLANC), Array(11).fill('.'.repeat(44))],
  ];
  for (const [nom, couleur, attendu] of cas) {
    assert.deepEqual(seuillerPixels(pixels(couleur), 44), attendu, nom);
  }
});
