// The animated preview's player in the real application: the canvas against the sequence,
// the step timing read at each step, its queue, its loop and the two play buttons (the
// frames themselves are checked without a window, in tests/page). The preview's steps are
// driven by hand: the page's setTimeout is replaced so that the player's pending step is
// kept, not run, and `avancer` runs it.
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
    k: etat.programme.messages.indexOf(etat.apercu.message),
    i: etat.apercu.i,
    boucle: etat.apercu.boucle,
    delai: window.__horloge.attente ? window.__horloge.attente.ms : null,
  }));
}

before(async () => {
  appli = await demarrer({ nom: 'apercu' });
  page = appli.page;
  await page.waitForFunction(() => typeof etat !== 'undefined' && etat.rendus.every((r) => r !== null));
  await installerHorloge();
});
after(async () => {
  await appli?.arreter();
});
beforeEach(async () => {
  await repartir(page);
});

// ---------------------------------------------------------------------------------------
// Fixtures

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
  await page.waitForFunction(() => etat.rendus.every((r) => r !== null));
}

// The preview canvas against frame i of the sequence the player holds.
async function apercuEgalImage(i) {
  const attendu = await page.evaluate((i) => {
    return Array.from({ length: 11 }, (_, y) => Array.from({ length: 44 }, (_, x) => !!etat.apercu.seq.pixel(i, x, y)));
  }, i);
  assert.deepEqual(await lireLeds(page, '#apercu', 16), attendu, `image ${i} sur le canevas`);
  return attendu;
}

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
    await page.evaluate((v) => (etat.programme.messages[0].vitesse = v), vitesse);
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
});

test('« ▶ Lire ce message » joue depuis l’image 0 puis répète la même séquence', async () => {
  // 7 images; the border tells the images apart.
  await charger([{ texte: 'Un', effet: 'animation', bordure: true }]);
  await page.click('#btn-lire');
  assert.deepEqual(await etatLecteur(), { k: 0, i: 1, boucle: false, delai: 73 });
  await page.evaluate(() => (window.__seqJouee = etat.apercu.seq));
  await avancer(6);
  // The last image is held for its step, then image 0 of the same sequence comes back.
  assert.equal((await etatLecteur()).i, 0);
  await apercuEgalImage(6);
  await avancer();
  assert.equal((await etatLecteur()).i, 1);
  assert.ok(await page.evaluate(() => etat.apercu.seq === window.__seqJouee));

  // The looping preview builds its sequence afresh at each round and skips the held image.
  await page.evaluate(() => lancerLecture([etat.courant], true));
  await page.evaluate(() => (window.__seqJouee = etat.apercu.seq));
  await avancer(6);
  assert.equal((await etatLecteur()).i, 1);
  await apercuEgalImage(0);
  assert.ok(await page.evaluate(() => etat.apercu.seq !== window.__seqJouee));
});

test('rien à envoyer : l’aperçu montre le message courant immobile', async () => {
  await charger([{ texte: 'Seul', actif: false }, { texte: 'Autre', actif: false }]);
  const r = await page.evaluate(() => etat.rendus[0]);
  for (const bouton of ['#btn-lire', '#btn-lire-tout']) {
    await page.click(bouton);
    assert.equal((await etatLecteur()).delai, null, `${bouton} : aucun pas en attente`);
    assert.deepEqual(await lireLeds(page, '#apercu', 16), ledsAttendues(r), bouton);
  }
  // Unticking the current message while it plays stops the animation the same way.
  await page.$eval('#actif', (e) => e.click());
  await page.waitForFunction(() => etat.apercu.seq !== null && window.__horloge.attente !== null);
  await page.$eval('#actif', (e) => e.click());
  await page.waitForFunction(() => etat.apercu.seq === null);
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
    const lecteur = await etatLecteur();
    joues.push(lecteur.k);
    delais.push(lecteur.delai);
    assert.equal(lecteur.boucle, false);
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
  await page.waitForFunction((l) => etat.rendus[0].largeur === l, {}, largeur);
  assert.deepEqual(await etatLecteur(), { k: 0, i: 1, boucle: true, delai: 67 });

  // Choosing another message in the list.
  await lireToutJusquA(1);
  await page.click('.message-item[data-k="2"] .numero');
  assert.deepEqual(await etatLecteur(), { k: 2, i: 1, boucle: true, delai: 73 });
});

test('une séquence d’une seule image tient son pas au lieu de boucler sans fin', async () => {
  await charger([{ texte: 'Un' }, { texte: 'Deux' }]);
  await page.evaluate(() => {
    etat.programme.messages[0].effet = 'spirale';
    etat.programme.messages[1].effet = 'spirale';
    lancerLecture([0], true);
  });
  assert.deepEqual(await etatLecteur(), { k: 0, i: 1, boucle: true, delai: 73 });
  await avancer();
  assert.deepEqual(await etatLecteur(), { k: 0, i: 1, boucle: true, delai: 73 });
  await page.evaluate(() => lancerLecture([0, 1], false));
  await avancer();
  assert.equal((await etatLecteur()).k, 1, 'le message suivant vient au pas suivant');
});
