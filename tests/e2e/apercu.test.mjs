// The animated preview's player in the real application: the canvas against the sequence,
// the step timing read at each step, its queue, its loop and the two play buttons (the
// frames themselves are checked without a window, in tests/page). The preview's steps are
// driven by hand: the page's setTimeout is replaced so that the player's pending step is
// kept, not run, and `avancer` runs it.
import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';

import { demarrerPret } from './harnais.mjs';
import { ledsAttendues, lireLeds, repartir, saisir } from './outils-page.mjs';
import {
  attendreQue,
  attendreRendu,
  chargerProgramme,
  dansLaPage,
  messageTexte,
  modifierMessage,
  programmeDe,
  rendu as renduDe,
} from './page-essai.mjs';

let appli;
let page;

// Keeps the player's steps (callbacks `tic` and `suivantDansFile`) instead of running them;
// every other timer of the page runs as usual.
function installerHorloge() {
  return dansLaPage(page, (s) => {
    const vraiSetTimeout = window.setTimeout;
    const vraiClearTimeout = window.clearTimeout;
    let numero = 1e9;
    window.__horloge = { attente: null, delais: [] };
    window.setTimeout = function (rappel, ms, ...args) {
      if (!s.pasDuLecteur(rappel)) return vraiSetTimeout.call(window, rappel, ms, ...args);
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
  return dansLaPage(page, (s) => ({
    k: s.programme.messages.indexOf(s.lecteur.message),
    i: s.lecteur.i,
    boucle: s.lecteur.boucle,
    delai: window.__horloge.attente ? window.__horloge.attente.ms : null,
  }));
}

before(async () => {
  appli = await demarrerPret({ nom: 'apercu' });
  page = appli.page;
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
  await chargerProgramme(page, programmeDe(...messages.map(({ texte = '', ...reglages }) => messageTexte(texte, reglages))));
}

// The preview canvas against frame i of the sequence the player holds.
async function apercuEgalImage(i) {
  const attendu = await dansLaPage(
    page,
    (s, i) => Array.from({ length: 11 }, (_, y) => Array.from({ length: 44 }, (_, x) => !!s.lecteur.seq.pixel(i, x, y))),
    i,
  );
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
    await modifierMessage(page, 0, { vitesse });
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
  await dansLaPage(page, (s) => void (window.__seqJouee = s.lecteur.seq));
  await avancer(6);
  // The last image is held for its step, then image 0 of the same sequence comes back.
  assert.equal((await etatLecteur()).i, 0);
  await apercuEgalImage(6);
  await avancer();
  assert.equal((await etatLecteur()).i, 1);
  assert.ok(await dansLaPage(page, (s) => s.lecteur.seq === window.__seqJouee));

  // The looping preview builds its sequence afresh at each round and skips the held image.
  await dansLaPage(page, (s) => void s.lancerLecture([s.courant], true));
  await dansLaPage(page, (s) => void (window.__seqJouee = s.lecteur.seq));
  await avancer(6);
  assert.equal((await etatLecteur()).i, 1);
  await apercuEgalImage(0);
  assert.ok(await dansLaPage(page, (s) => s.lecteur.seq !== window.__seqJouee));
});

test('rien à envoyer : l’aperçu montre le message courant immobile', async () => {
  await charger([{ texte: 'Seul', actif: false }, { texte: 'Autre', actif: false }]);
  const r = await renduDe(page, 0);
  for (const bouton of ['#btn-lire', '#btn-lire-tout']) {
    await page.click(bouton);
    assert.equal((await etatLecteur()).delai, null, `${bouton} : aucun pas en attente`);
    assert.deepEqual(await lireLeds(page, '#apercu', 16), ledsAttendues(r), bouton);
  }
  // Unticking the current message while it plays stops the animation the same way.
  await page.$eval('#actif', (e) => e.click());
  await attendreQue(page, (s) => s.lecteur.seq !== null && window.__horloge.attente !== null);
  await page.$eval('#actif', (e) => e.click());
  await attendreQue(page, (s) => s.lecteur.seq === null);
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
  const { largeur } = await dansLaPage(page, (s) => {
    const contenu = { type: 'texte', texte: 'Encore', police: 'standard' };
    const message = { ...s.messagePropre(s.message), contenu };
    return window.hote.invoquer('rendre', { message });
  });
  await saisir(page, 'Encore');
  await attendreRendu(page, 0, (r, l) => r.largeur === l, largeur);
  assert.deepEqual(await etatLecteur(), { k: 0, i: 1, boucle: true, delai: 67 });

  // Choosing another message in the list.
  await lireToutJusquA(1);
  await page.click('.message-item[data-k="2"] .numero');
  assert.deepEqual(await etatLecteur(), { k: 2, i: 1, boucle: true, delai: 73 });
});

test('une séquence d’une seule image tient son pas au lieu de boucler sans fin', async () => {
  await charger([{ texte: 'Un' }, { texte: 'Deux' }]);
  await dansLaPage(page, (s) => {
    s.programme.messages[0].effet = 'spirale';
    s.programme.messages[1].effet = 'spirale';
    s.lancerLecture([0], true);
  });
  assert.deepEqual(await etatLecteur(), { k: 0, i: 1, boucle: true, delai: 73 });
  await avancer();
  assert.deepEqual(await etatLecteur(), { k: 0, i: 1, boucle: true, delai: 73 });
  await dansLaPage(page, (s) => void s.lancerLecture([0, 1], false));
  await avancer();
  assert.equal((await etatLecteur()).k, 1, 'le message suivant vient au pas suivant');
});
