// The animated preview in the real application: the frames of every effect, the falling
// points, the blinking and border overlays, the step timing by speed, and the player with
// its queue, its loop and the two play buttons. The preview's steps are driven by hand:
// the page's setTimeout is replaced so that the player's pending step is kept, not run,
// and `avancer` runs it.
import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';

import { demarrer } from './harnais.mjs';
import { ledsAttendues, lireLeds, repartir, saisir } from './outils-page.mjs';

let appli;
let page;

// Keeps the player's steps (callbacks `tic` and `suivantDansFile`) instead of running them;
// every other timer of the page runs as usual.
function installerHorloge() {
  return page.evaluate(() => {
    const vraiSetTimeout = window.setTimeout;
    const vraiClearTimeout = window.clearTimeout;
    let numero = 1e9;
    window.__horloge = { attente: null, delais: [] };
    window.setTimeout = function (rappel, ms, ...args) {
      if (rappel !== tic && rappel !== suivantDansFile) return vraiSetTimeout.call(window, rappel, ms, ...args);
      const id = ++numero;
      window.__horloge.attente = { id, rappel, ms };
      window.__horloge.delais.push(ms);
      return id;
    };
    window.clearTimeout = function (id) {
      if (window.__horloge.attente?.id === id) window.__horloge.attente = null;
      return vraiClearTimeout.call(window, id);
    };
  });
}

// Runs the pending step `fois` times; each step may schedule the next.
function avancer(fois = 1) {
  return page.evaluate((fois) => {
    for (let j = 0; j < fois; j++) {
      const a = window.__horloge.attente;
      if (!a) throw new Error(`aucun pas en attente au pas ${j}`);
      window.__horloge.attente = null;
      a.rappel();
    }
  }, fois);
}

// What is playing: the index of the played message, the next frame, the loop flag, the
// pending delay (null when nothing is pending).
function etatLecteur() {
  return page.evaluate(() => ({
    k: programme.messages.indexOf(apercu.message),
    i: apercu.i,
    boucle: apercu.boucle,
    delai: window.__horloge.attente ? window.__horloge.attente.ms : null,
  }));
}

before(async () => {
  appli = await demarrer({ nom: 'apercu' });
  page = appli.page;
  await page.waitForFunction(() => typeof rendus !== 'undefined' && rendus.every((r) => r !== null));
  await installerHorloge();
});
after(async () => {
  await appli?.arreter();
});
beforeEach(async () => {
  await repartir(page);
});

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

// Frames of `sequence(message, render)` in the page, as 11 strings of "#" and ".".
async function images(message, r, frames) {
  return page.evaluate(
    (m, r, frames) => {
      const seq = sequence(m, r);
      const image = (i) =>
        Array.from({ length: 11 }, (_, y) =>
          Array.from({ length: 44 }, (_, x) => (seq.pixel(i, x, y) ? '#' : '.')).join(''),
        );
      return { n: seq.n, images: frames.map(image) };
    },
    message,
    r,
    frames,
  );
}

const points = (image) => image.flatMap((ligne, y) => [...ligne].flatMap((c, x) => (c === '#' ? [`${x},${y}`] : [])));

async function verifierImages(cas) {
  for (const { nom, message, r, n, frames } of cas) {
    const numeros = Object.keys(frames).map(Number);
    const obtenu = await images(message, r, numeros);
    assert.equal(obtenu.n, n, `${nom} : nombre d'images`);
    numeros.forEach((i, j) => assert.deepEqual(obtenu.images[j], frames[i], `${nom}, image ${i}`));
  }
}

// A programme of the messages given (completed with empty ones) loaded into the page,
// once all its renders are in.
async function charger(messages) {
  await page.evaluate((messages) => {
    chargerDans({
      nom: '',
      messages: messages.map((m) => ({
        ...messageVide(),
        ...m,
        contenu: { type: 'texte', texte: m.texte ?? '', police: 'standard' },
      })),
    });
  }, messages);
  await page.waitForFunction(() => rendus.every((r) => r !== null));
}

// The preview canvas against frame i of the sequence the player holds.
async function apercuEgalImage(i) {
  const attendu = await page.evaluate((i) => {
    return Array.from({ length: 11 }, (_, y) => Array.from({ length: 44 }, (_, x) => !!apercu.seq.pixel(i, x, y)));
  }, i);
  assert.deepEqual(await lireLeds(page, '#apercu', 16), attendu, `image ${i} sur le canevas`);
  return attendu;
}

// ---------------------------------------------------------------------------------------
// Sequences

test('hachage : valeurs et délais des points qui tombent', async () => {
  const obtenu = await page.evaluate(() => [0, 1, 997].map((n) => [hachage(n), hachage(n) % 16]));
  assert.deepEqual(obtenu, [
    [3232319850, 10],
    [663891101, 13],
    [664565029, 5],
  ]);
});

test('défilement d’un rendu de 10 colonnes : w = 16, 60 images', async () => {
  const r = renduSigne(10);
  await verifierImages([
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

test('rendu de 58 colonnes : deux pages, la page 1 montre les colonnes 48 à 57', async () => {
  const r = renduSigne(58);
  const page0 = decale(r, 0);
  const page1 = decale(r, -48);
  assert.notDeepEqual(page0, page1);
  await verifierImages([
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

test('haut et bas avec une page pleine : entrée, maintien, sortie', async () => {
  const plein = rendu(48, () => true);
  const tout = rangees(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10);
  await verifierImages([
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

test('neige : chaque point tombe avec son délai et se pose sur sa ligne', async () => {
  // Points: (0, 0) delay 10, (0, 1) delay 13, (1, 10) delay 5 on page 0; render column 48
  // row 0 is (0, 0) of page 1, delay 5.
  const r = rendu(49, (x, y) => (x === 0 && y <= 1) || (x === 1 && y === 10) || (x === 48 && y === 0));
  const obtenu = await images({ effet: 'neige' }, r, [5, 6, 10, 16, 20, 21, 23, 24, 52, 53, 68, 69, 105]);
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

test('clignotement : 7 images montrées, 7 éteintes', async () => {
  const plein = rendu(44, () => true);
  const frames = Array.from({ length: 15 }, (_, i) => i);
  const obtenu = await images({ effet: 'fixe', clignotement: true }, plein, frames);
  const allumees = obtenu.images.map((image) => points(image).length);
  assert.deepEqual(allumees, [...Array(7).fill(484), ...Array(7).fill(0), 484]);
});

test('bordure : le motif tourne seul sur les 106 LED du bord', async () => {
  const vide = rendu(10, () => false);
  const { images: [image0, image1, image3] } = await images({ effet: 'gauche', bordure: true }, vide, [0, 1, 3]);
  assert.deepEqual(image0, BORDURE_0);
  assert.equal(image1[0], '#..#'.repeat(11));
  // One LED a frame towards the lower numbers: LED p of frame 1 is LED p + 1 of frame 0.
  assert.equal(image1[0].slice(0, 43), image0[0].slice(1));

  // Over a full page with blinking: the edge shows the border alone, also when dark.
  const plein = rendu(44, () => true);
  const bord = (image) => image.map((ligne, y) => (y === 0 || y === 10 ? ligne : ligne[0] + ligne[43]));
  const interieur = (image) => image.slice(1, 10).map((ligne) => ligne.slice(1, 43));
  const { images: [montre, eteint] } = await images(
    { effet: 'fixe', bordure: true, clignotement: true },
    plein,
    [3, 7],
  );
  assert.deepEqual(bord(montre), bord(image3));
  assert.deepEqual(bord(eteint), bord(image3));
  assert.equal(bord(montre).join('').length, 106);
  assert.deepEqual(interieur(montre), Array(9).fill('#'.repeat(42)));
  assert.deepEqual(interieur(eteint), Array(9).fill('.'.repeat(42)));
});

test('sans rendu ou effet inconnu : rien d’allumé hors la bordure', async () => {
  await verifierImages([
    { nom: 'gauche sans rendu', message: { effet: 'gauche' }, r: null, n: 44, frames: { 0: SOMBRE, 43: SOMBRE } },
    { nom: 'neige sans rendu', message: { effet: 'neige' }, r: null, n: 53, frames: { 30: SOMBRE } },
    { nom: 'effet inconnu', message: { effet: 'spirale' }, r: renduSigne(20), n: 1, frames: { 0: SOMBRE } },
  ]);
  const { images: [image] } = await images({ effet: 'haut', bordure: true }, null, [0]);
  assert.deepEqual(image, BORDURE_0);
});

// ---------------------------------------------------------------------------------------
// The player in the page

test('le canevas de l’aperçu montre l’image de la séquence', async () => {
  const cas = [
    { effet: 'neige', bordure: true, image: 20 },
    { effet: 'gauche', clignotement: true, image: 30 },
    { effet: 'haut', image: 6 },
    { effet: 'centre', clignotement: true, bordure: true, image: 16 },
  ];
  for (const { image, ...reglages } of cas) {
    await charger([{ texte: 'Lumi 42', ...reglages }]);
    await page.click('#btn-lire');
    assert.equal((await etatLecteur()).i, 1, 'l’image 0 est dessinée au clic');
    await avancer(image);
    const leds = await apercuEgalImage(image);
    const allumees = leds.flat().filter(Boolean).length;
    assert.ok(allumees > 0 && allumees < 484, `${reglages.effet} : ${allumees} LED allumées`);
  }
});

test('l’intervalle de chaque pas suit la vitesse lue à ce pas', async () => {
  await charger([{ texte: 'Vite', vitesse: 1 }]);
  assert.equal((await etatLecteur()).delai, 94);
  const delais = [];
  for (let vitesse = 1; vitesse <= 8; vitesse++) {
    await page.evaluate((v) => (programme.messages[0].vitesse = v), vitesse);
    await avancer();
    delais.push((await etatLecteur()).delai);
  }
  assert.deepEqual(delais, [94, 87, 80, 73, 67, 60, 53, 46]);

  // Through the slider, as a person does.
  await page.$eval('#vitesse', (curseur) => {
    curseur.value = '3';
    curseur.dispatchEvent(new Event('input', { bubbles: true }));
  });
  assert.deepEqual(await etatLecteur(), { k: 0, i: 1, boucle: true, delai: 80 });
  await avancer(5);
  assert.equal((await etatLecteur()).delai, 80);

  // A speed out of 1..8 counts as the nearest end, never as a 0 ms step.
  for (const [vitesse, attendu] of [
    [0, 94],
    [12, 46],
  ]) {
    await page.evaluate((v) => (programme.messages[0].vitesse = v), vitesse);
    await avancer();
    assert.equal((await etatLecteur()).delai, attendu, `vitesse ${vitesse}`);
  }
});

test('« ▶ Lire ce message » joue depuis l’image 0 puis répète la même séquence', async () => {
  // 7 images; the border tells the images apart.
  await charger([{ texte: 'Un', effet: 'animation', bordure: true }]);
  await page.click('#btn-lire');
  assert.deepEqual(await etatLecteur(), { k: 0, i: 1, boucle: false, delai: 73 });
  await page.evaluate(() => (window.__seqJouee = apercu.seq));
  await avancer(6);
  // The last image is held for its step, then image 0 of the same sequence comes back.
  assert.equal((await etatLecteur()).i, 0);
  await apercuEgalImage(6);
  await avancer();
  assert.equal((await etatLecteur()).i, 1);
  assert.ok(await page.evaluate(() => apercu.seq === window.__seqJouee));

  // The looping preview builds its sequence afresh at each round and skips the held image.
  await page.evaluate(() => lancerLecture([courant], true));
  await page.evaluate(() => (window.__seqJouee = apercu.seq));
  await avancer(6);
  assert.equal((await etatLecteur()).i, 1);
  await apercuEgalImage(0);
  assert.ok(await page.evaluate(() => apercu.seq !== window.__seqJouee));
});

test('rien à envoyer : l’aperçu montre le message courant immobile', async () => {
  await charger([{ texte: 'Seul', actif: false }, { texte: 'Autre', actif: false }]);
  const r = await page.evaluate(() => rendus[0]);
  for (const bouton of ['#btn-lire', '#btn-lire-tout']) {
    await page.click(bouton);
    assert.equal((await etatLecteur()).delai, null, `${bouton} : aucun pas en attente`);
    assert.deepEqual(await lireLeds(page, '#apercu', 16), ledsAttendues(r), bouton);
  }
  // Unticking the current message while it plays stops the animation the same way.
  await page.$eval('#actif', (e) => e.click());
  await page.waitForFunction(() => apercu.seq !== null && window.__horloge.attente !== null);
  await page.$eval('#actif', (e) => e.click());
  await page.waitForFunction(() => apercu.seq === null);
  assert.equal((await etatLecteur()).delai, null);
  assert.deepEqual(await lireLeds(page, '#apercu', 16), ledsAttendues(r));
});

test('« ▶▶ Lire tous les messages » : les messages envoyés dans l’ordre, puis le dernier', async () => {
  // Sent: 0, 3 and 5 (7 images each); 1 and 4 are empty, 2 is unticked.
  const messages = [
    { texte: 'Un', effet: 'animation' },
    {},
    { texte: 'Deux', effet: 'animation', actif: false },
    { texte: 'Trois', effet: 'animation', vitesse: 2 },
    {},
    { texte: 'Cinq', effet: 'animation', vitesse: 8 },
  ];
  await charger(messages);
  await page.click('#btn-lire-tout');
  const joues = [];
  const delais = [];
  for (let pas = 0; pas <= 20; pas++) {
    if (pas > 0) await avancer();
    const etat = await etatLecteur();
    joues.push(etat.k);
    delais.push(etat.delai);
    assert.equal(etat.boucle, false);
    // Where a message ends, the next one's image 0 replaces its last image in the same step.
    if (pas === 6) await apercuEgalImage(0);
  }
  assert.deepEqual(joues, [...Array(6).fill(0), ...Array(6).fill(3), ...Array(9).fill(5)]);
  assert.deepEqual(delais, [...Array(6).fill(73), ...Array(6).fill(87), ...Array(9).fill(46)]);
});

test('modifier ou choisir un message pendant « Lire tous » revient à l’aperçu en boucle', async () => {
  const messages = [
    { texte: 'Un', effet: 'animation' },
    { texte: 'Deux', effet: 'animation' },
    { texte: 'Trois', effet: 'animation' },
  ];
  const lireToutJusquA = async (k) => {
    await page.click('#btn-lire-tout');
    await avancer(7 * k);
    assert.equal((await etatLecteur()).k, k);
  };
  await charger(messages);

  // Speed: no render asked, the looping preview restarts at once.
  await lireToutJusquA(2);
  await page.$eval('#vitesse', (curseur) => {
    curseur.value = '5';
    curseur.dispatchEvent(new Event('input', { bubbles: true }));
  });
  assert.deepEqual(await etatLecteur(), { k: 0, i: 1, boucle: true, delai: 67 });
  await avancer(20);
  assert.equal((await etatLecteur()).k, 0, 'la boucle reste sur le message courant');

  // Typing: the looping preview restarts when the new render arrives.
  await lireToutJusquA(1);
  const { largeur } = await page.evaluate(() => {
    const contenu = { type: 'texte', texte: 'Encore', police: 'standard' };
    const message = { ...messagePropre(messageCourant()), contenu };
    return window.hote.invoquer('rendre', { message });
  });
  await saisir(page, 'Encore');
  await page.waitForFunction((l) => rendus[0].largeur === l, {}, largeur);
  assert.deepEqual(await etatLecteur(), { k: 0, i: 1, boucle: true, delai: 67 });

  // Choosing another message in the list.
  await lireToutJusquA(1);
  await page.click('.message-item[data-k="2"] .numero');
  assert.deepEqual(await etatLecteur(), { k: 2, i: 1, boucle: true, delai: 73 });
});

test('une séquence d’une seule image tient son pas au lieu de boucler sans fin', async () => {
  await charger([{ texte: 'Un' }, { texte: 'Deux' }]);
  await page.evaluate(() => {
    programme.messages[0].effet = 'spirale';
    programme.messages[1].effet = 'spirale';
    lancerLecture([0], true);
  });
  assert.deepEqual(await etatLecteur(), { k: 0, i: 1, boucle: true, delai: 73 });
  await avancer();
  assert.deepEqual(await etatLecteur(), { k: 0, i: 1, boucle: true, delai: 73 });
  await page.evaluate(() => lancerLecture([0, 1], false));
  await avancer();
  assert.equal((await etatLecteur()).k, 1, 'le message suivant vient au pas suivant');
});
