// The preview's frames without a window: every effect's sequence from a render, the falling
// points, the blinking and border overlays, and the step interval of each speed.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { hachage, intervalle, sequence } from '../../ui/sequences.js';

// ---------------------------------------------------------------------------------------
// Fixtures and frames

const SOMBRE = Array(11).fill('.'.repeat(44));
// The border over a dark screen at frame 0.
const BORDURE_0 = [
  '##..'.repeat(11),
  ...[...'#..##..##'].map((c) => c + '.'.repeat(42) + c),
  '.##.'.repeat(11),
];

function rendu(largeur, allume) {
  return {
    largeur,
    lignes: Array.from({ length: 11 }, (_, y) =>
      Array.from({ length: largeur }, (_, x) => (allume(x, y) ? '#' : '.')).join(''),
    ),
    mot_coupe: null,
  };
}

// Each column c carries its own mark, the bits of c + 1 on rows 0 to 10, so that a screen
// column tells which render column it shows.
const renduSigne = (largeur) => rendu(largeur, (x, y) => ((x + 1) >> y) & 1);

// The screen when screen column x shows render column x − d (lit only inside the render),
// limited to the screen columns that `garde` keeps.
function decale(r, d, garde = () => true) {
  return Array.from({ length: 11 }, (_, y) =>
    Array.from({ length: 44 }, (_, x) => {
      const s = x - d;
      return garde(x) && s >= 0 && s < r.largeur && r.lignes[y][s] === '#' ? '#' : '.';
    }).join(''),
  );
}

// The screen with the rows named fully lit.
const rangees = (...lignes) => Array.from({ length: 11 }, (_, y) => (lignes.includes(y) ? '#' : '.').repeat(44));

// Frames of `sequence(message, render)`, as 11 strings of "#" and ".".
function images(message, r, frames) {
  const seq = sequence(message, r);
  const image = (i) =>
    Array.from({ length: 11 }, (_, y) =>
      Array.from({ length: 44 }, (_, x) => (seq.pixel(i, x, y) ? '#' : '.')).join(''),
    );
  return { n: seq.n, images: frames.map(image) };
}

const points = (image) => image.flatMap((ligne, y) => [...ligne].flatMap((c, x) => (c === '#' ? [`${x},${y}`] : [])));

function verifierImages(cas) {
  for (const { nom, message, r, n, frames } of cas) {
    const numeros = Object.keys(frames).map(Number);
    const obtenu = images(message, r, numeros);
    assert.equal(obtenu.n, n, `${nom} : nombre d'images`);
    numeros.forEach((i, j) => assert.deepEqual(obtenu.images[j], frames[i], `${nom}, image ${i}`));
  }
}

// ---------------------------------------------------------------------------------------
// Sequences

test('hachage : valeurs et délais des points qui tombent', () => {
  const obtenu = [0, 1, 997].map((n) => [hachage(n), hachage(n) % 16]);
  assert.deepEqual(obtenu, [
    [3232319850, 10],
    [663891101, 13],
    [664565029, 5],
  ]);
});

test('défilement d’un rendu de 10 colonnes : w = 16, 60 images', () => {
  const r = renduSigne(10);
  verifierImages([
    {
      nom: 'gauche',
      message: { effet: 'gauche' },
      r,
      n: 60,
      frames: { 0: SOMBRE, 1: decale(r, 43), 44: decale(r, 0), 50: decale(r, -6), 59: SOMBRE },
    },
    {
      nom: 'droite',
      message: { effet: 'droite' },
      r,
      n: 60,
      frames: {
        0: SOMBRE,
        1: SOMBRE,
        6: SOMBRE,
        7: decale(r, -9),
        44: decale(r, 28),
        59: decale(r, 43),
      },
    },
  ]);
});

test('rendu de 58 colonnes : deux pages, la page 1 montre les colonnes 48 à 57', () => {
  const r = renduSigne(58);
  const page0 = decale(r, 0);
  const page1 = decale(r, -48);
  assert.notDeepEqual(page0, page1);
  verifierImages([
    { nom: 'haut', message: { effet: 'haut' }, r, n: 96, frames: { 20: page0, 68: page1 } },
    { nom: 'bas', message: { effet: 'bas' }, r, n: 96, frames: { 20: page0, 68: page1 } },
    { nom: 'fixe', message: { effet: 'fixe' }, r, n: 104, frames: { 10: page0, 51: page0, 52: page1, 103: page1 } },
    { nom: 'animation', message: { effet: 'animation' }, r, n: 14, frames: { 3: page0, 6: page0, 7: page1 } },
    { nom: 'neige', message: { effet: 'neige' }, r, n: 106, frames: { 52: page0, 105: page1 } },
    {
      nom: 'centre',
      message: { effet: 'centre' },
      r,
      n: 140,
      frames: {
        0: decale(r, 0, (x) => x === 0),
        69: page0,
        75: decale(r, -48, (x) => x <= 5),
        139: page1,
      },
    },
    { nom: 'gauche', message: { effet: 'gauche' }, r, n: 108, frames: { 44: page0 } },
    { nom: 'droite', message: { effet: 'droite' }, r, n: 108, frames: { 64: page0 } },
  ]);
});

test('haut et bas avec une page pleine : entrée, maintien, sortie', () => {
  const plein = rendu(48, () => true);
  const tout = rangees(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10);
  verifierImages([
    {
      nom: 'haut',
      message: { effet: 'haut' },
      r: plein,
      n: 48,
      frames: {
        0: SOMBRE,
        1: rangees(10),
        5: rangees(6, 7, 8, 9, 10),
        10: rangees(1, 2, 3, 4, 5, 6, 7, 8, 9, 10),
        11: tout,
        24: tout,
        37: tout,
        38: rangees(0, 1, 2, 3, 4, 5, 6, 7, 8, 9),
        47: rangees(0),
      },
    },
    {
      nom: 'bas',
      message: { effet: 'bas' },
      r: plein,
      n: 48,
      frames: { 0: SOMBRE, 1: rangees(0), 5: rangees(0, 1, 2, 3, 4), 11: tout, 37: tout, 47: rangees(10) },
    },
  ]);
});

test('neige : chaque point tombe avec son délai et se pose sur sa ligne', () => {
  // Points: (0, 0) delay 10, (0, 1) delay 13, (1, 10) delay 5 on page 0; render column 48
  // row 0 is (0, 0) of page 1, delay 5.
  const r = rendu(49, (x, y) => (x === 0 && y <= 1) || (x === 1 && y === 10) || (x === 48 && y === 0));
  const obtenu = images({ effet: 'neige' }, r, [5, 6, 10, 16, 20, 21, 23, 24, 52, 53, 68, 69, 105]);
  assert.equal(obtenu.n, 106);
  assert.deepEqual(obtenu.images.map(points), [
    [],
    ['1,0'],
    ['1,4'],
    ['1,10'],
    ['1,10'],
    ['0,0', '1,10'],
    ['0,0', '1,10'],
    ['0,0', '0,1', '1,10'],
    ['0,0', '0,1', '1,10'],
    [],
    [],
    ['0,0'],
    ['0,0'],
  ]);
});

test('clignotement : 7 images montrées, 7 éteintes', () => {
  const plein = rendu(44, () => true);
  const frames = Array.from({ length: 15 }, (_, i) => i);
  const obtenu = images({ effet: 'fixe', clignotement: true }, plein, frames);
  const allumees = obtenu.images.map((image) => points(image).length);
  assert.deepEqual(allumees, [...Array(7).fill(484), ...Array(7).fill(0), 484]);
});

test('bordure : le motif tourne seul sur les 106 LED du bord', () => {
  const vide = rendu(10, () => false);
  const { images: [image0, image1, image3] } = images({ effet: 'gauche', bordure: true }, vide, [0, 1, 3]);
  assert.deepEqual(image0, BORDURE_0);
  assert.equal(image1[0], '#..#'.repeat(11));
  // One LED a frame towards the lower numbers: LED p of frame 1 is LED p + 1 of frame 0.
  assert.equal(image1[0].slice(0, 43), image0[0].slice(1));

  // Over a full page with blinking: the edge shows the border alone, also when dark.
  const plein = rendu(44, () => true);
  const bord = (image) => image.map((ligne, y) => (y === 0 || y === 10 ? ligne : ligne[0] + ligne[43]));
  const interieur = (image) => image.slice(1, 10).map((ligne) => ligne.slice(1, 43));
  const { images: [montre, eteint] } = images({ effet: 'fixe', bordure: true, clignotement: true }, plein, [3, 7]);
  assert.deepEqual(bord(montre), bord(image3));
  assert.deepEqual(bord(eteint), bord(image3));
  assert.equal(bord(montre).join('').length, 106);
  assert.deepEqual(interieur(montre), Array(9).fill('#'.repeat(42)));
  assert.deepEqual(interieur(eteint), Array(9).fill('.'.repeat(42)));
});

test('sans rendu ou effet inconnu : rien d’allumé hors la bordure', () => {
  verifierImages([
    { nom: 'gauche sans rendu', message: { effet: 'gauche' }, r: null, n: 44, frames: { 0: SOMBRE, 43: SOMBRE } },
    { nom: 'neige sans rendu', message: { effet: 'neige' }, r: null, n: 53, frames: { 30: SOMBRE } },
    { nom: 'effet inconnu', message: { effet: 'spirale' }, r: renduSigne(20), n: 1, frames: { 0: SOMBRE } },
  ]);
  const { images: [image] } = images({ effet: 'haut', bordure: true }, null, [0]);
  assert.deepEqual(image, BORDURE_0);
});

// ---------------------------------------------------------------------------------------
// Step interval

test('l’intervalle de chaque vitesse, une vitesse hors de 1..8 comptant comme le bout le plus proche', () => {
  const delais = [1, 2, 3, 4, 5, 6, 7, 8].map((vitesse) => intervalle({ vitesse }));
  assert.deepEqual(delais, [94, 87, 80, 73, 67, 60, 53, 46]);
  // A speed out of 1..8 counts as the nearest end, never as a 0 ms step.
  for (const [vitesse, attendu] of [
    [0, 94],
    [12, 46],
    // Not a whole number: the default speed.
    [2.5, 73],
    [undefined, 73],
  ]) {
    assert.equal(intervalle({ vitesse }), attendu, `vitesse ${vitesse}`);
  }
});
