// Helpers for the tests of the editing page: a recorder put around `hote.invoquer` (which
// can also hold back or replace `rendre` answers), reading LED centres off a canvas, and
// bringing the page back to a fresh programme between tests. What the page keeps inside
// (its state, its functions) is reached through page-essai.mjs only.

import assert from 'node:assert/strict';

import { attendreEnvoi, attendreQue, chargerProgrammeNeuf } from './page-essai.mjs';

export const attendre = (ms) => new Promise((resoudre) => setTimeout(resoudre, ms));

/**
 * Wraps `window.hote.invoquer` in the page. Every call is kept in `window.__appels` as
 * { commande, args, t } (t: the page's performance.now()). Options, changeable later
 * through `window.__options`:
 *  - retarder: { texte, ms }: the `rendre` answer for a message with that exact text is
 *    handed over ms later (the late answer is counted in `window.__tardives`);
 *  - largeur: a number: `rendre` answers an all-dark render of that width, without cut word.
 */
export async function espionner(page, options = {}) {
  await page.evaluate((opts) => {
    if (!window.__invoquerOriginal) window.__invoquerOriginal = window.hote.invoquer;
    const original = window.__invoquerOriginal;
    window.__appels = [];
    window.__tardives = 0;
    window.__options = opts;
    window.hote.invoquer = function (commande, args) {
      window.__appels.push({ commande, args: JSON.parse(JSON.stringify(args ?? {})), t: performance.now() });
      const o = window.__options;
      if (commande === 'rendre' && typeof o.largeur === 'number') {
        return Promise.resolve({
          largeur: o.largeur,
          lignes: new Array(11).fill('.'.repeat(o.largeur)),
          mot_coupe: null,
        });
      }
      const reponse = original.call(this, commande, args);
      const texte = args?.message?.contenu?.texte;
      if (commande === 'rendre' && o.retarder && texte === o.retarder.texte) {
        return reponse.then(
          (valeur) =>
            new Promise((resoudre) =>
              setTimeout(() => {
                window.__tardives += 1;
                resoudre(valeur);
              }, o.retarder.ms),
            ),
        );
      }
      return reponse;
    };
  }, options);
}

/**
 * Puts the page's timers on a hand-driven clock: setTimeout only records the callback with
 * its delay, and `window.__minuteries.declencher(delai)` runs the pending ones of that delay,
 * oldest first. Delays are thus checked as values, never by waiting. `rendre()` puts the
 * real timers back, with the pending ones on them.
 */
export function figerMinuteries(page) {
  return page.evaluate(() => {
    if (window.__minuteries) return;
    const reel = { setTimeout: window.setTimeout, clearTimeout: window.clearTimeout };
    const enAttente = new Map();
    let suivant = 1;
    window.setTimeout = (rappel, delai = 0, ...args) => {
      const id = `minuterie-${suivant++}`;
      enAttente.set(id, { rappel, delai, args });
      return id;
    };
    window.clearTimeout = (id) => {
      if (!enAttente.delete(id)) reel.clearTimeout.call(window, id);
    };
    window.__minuteries = {
      enAttente: (delai) => [...enAttente.values()].filter((m) => m.delai === delai).length,
      declencher(delai) {
        const prets = [...enAttente].filter(([, m]) => m.delai === delai);
        for (const [id, m] of prets) {
          enAttente.delete(id);
          m.rappel(...m.args);
        }
        return prets.length;
      },
      // Real timers again; the pending ones are set on the real clock, and the page may
      // still cancel them with the ids it holds.
      rendre() {
        const reels = new Map();
        for (const [id, m] of enAttente) reels.set(id, reel.setTimeout.call(window, m.rappel, m.delai, ...m.args));
        enAttente.clear();
        window.setTimeout = reel.setTimeout;
        window.clearTimeout = (id) => reel.clearTimeout.call(window, reels.get(id) ?? id);
        delete window.__minuteries;
      },
    };
  });
}

export function appels(page, commande) {
  return page.evaluate((c) => window.__appels.filter((a) => a.commande === c), commande);
}

// Puts the real bridge back and loads a fresh programme; waits for its eight renders.
export async function repartir(page) {
  await page.evaluate(() => {
    if (window.__invoquerOriginal) {
      window.hote.invoquer = window.__invoquerOriginal;
      delete window.__invoquerOriginal;
    }
  });
  await chargerProgrammeNeuf(page);
}

// The lit state of the 11 × 44 LEDs of a canvas, read at each LED centre: true when the
// centre pixel is the lit colour (#ff8a2a), false when it is the unlit one (#2a2422);
// anything else is reported as a string so that a test shows it.
export function lireLeds(page, selecteur, cellule) {
  return page.evaluate(
    (sel, c) => {
      const canvas = document.querySelector(sel);
      const donnees = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      const leds = [];
      for (let y = 0; y < 11; y++) {
        const ligne = [];
        for (let x = 0; x < 44; x++) {
          const i = ((y * c + c / 2) * canvas.width + (x * c + c / 2)) * 4;
          const [r, v, b] = [donnees[i], donnees[i + 1], donnees[i + 2]];
          if (r === 0xff && v === 0x8a && b === 0x2a) ligne.push(true);
          else if (r === 0x2a && v === 0x24 && b === 0x22) ligne.push(false);
          else ligne.push(`rgb(${r},${v},${b}) en ${x},${y}`);
        }
        leds.push(ligne);
      }
      return leds;
    },
    selecteur,
    cellule,
  );
}

// The LEDs a render should light when drawn still: its first 44 columns.
export function ledsAttendues(rendu) {
  return Array.from({ length: 11 }, (_, y) =>
    Array.from({ length: 44 }, (_, x) => x < rendu.largeur && rendu.lignes[y][x] === '#'),
  );
}

// Empties the text field and types a new text, as a person would.
export async function saisir(page, texte, options = {}) {
  await page.click('#saisie', { clickCount: 3 });
  await page.keyboard.press('Backspace');
  if (texte) await page.keyboard.type(texte, options);
}

export function texteDe(page, selecteur) {
  return page.$eval(selecteur, (e) => e.textContent);
}

// Clicks a button of the open modal, as a person would, and waits for the modal to close
// (or to give way to the next box).
export async function cliquerDansLaModale(page, libelle) {
  const rang = await page.$$eval('#modale-actions button', (bs, l) => bs.findIndex((b) => b.textContent === l), libelle);
  assert.ok(rang >= 0, `bouton « ${libelle} »`);
  const bouton = `#modale-actions button:nth-child(${rang + 1})`;
  await page.$eval(bouton, (b) => (b.dataset.vu = 'oui'));
  await page.click(bouton);
  await page.waitForFunction(() => !document.querySelector('#modale-actions button[data-vu]'));
}

/**
 * A real click at the centre of the first element matching the selector (and showing
 * the given text, if any), found by its coordinates: no element handle is made, since a
 * handle of the DevTools connection keeps its node alive after the page dropped it.
 */
export async function cliquerAuCentre(page, selecteur, libelle) {
  const centre = await page.evaluate(
    (s, l) => {
      const e = [...document.querySelectorAll(s)].find((x) => l === undefined || x.textContent === l);
      if (!e) return null;
      const r = e.getBoundingClientRect();
      return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
    },
    selecteur,
    libelle,
  );
  assert.ok(centre, `rien à cliquer : ${selecteur} ${libelle ?? ''}`);
  await page.mouse.click(centre.x, centre.y);
}

// Waits for the box with this title to be open; on a time-out, says which box is open.
export async function modaleOuverte(page, titre, delai = 10_000) {
  try {
    await page.waitForFunction(
      (t) => !document.getElementById('modale').hidden && document.getElementById('modale-titre').textContent === t,
      { timeout: delai },
      titre,
    );
  } catch {
    const vu = await page.evaluate(() => [document.getElementById('modale-titre').textContent, document.getElementById('modale-corps').textContent]);
    throw new Error(`boîte « ${titre} » attendue, la page montre : ${vu.join(' — ')}`);
  }
}

// Ctrl+Shift+D, the key chord that switches debug mode on and off.
export async function basculerDebug(page) {
  await page.keyboard.down('Control');
  await page.keyboard.down('Shift');
  await page.keyboard.press('KeyD');
  await page.keyboard.up('Shift');
  await page.keyboard.up('Control');
}

// The actions of a long session, by clicks at coordinates and keys only (see
// cliquerAuCentre): the leak test and the long-session benchmark repeat them.

// Clicks the box's button of that label and waits until the box is closed.
export async function fermerModalePar(page, libelle) {
  await cliquerAuCentre(page, '#modale-actions button', libelle);
  await page.waitForFunction(() => document.getElementById('modale').hidden);
}

// Saves the working programme under this name (with a text in the first message, so
// that debug sends have something to send) and switches debug mode on.
export async function preparerSessionDebug(page, texte, nom) {
  await cliquerAuCentre(page, '#saisie');
  await page.keyboard.type(texte);
  await cliquerAuCentre(page, '#btn-enregistrer');
  await modaleOuverte(page, 'Enregistrer le programme');
  await page.keyboard.type(nom);
  await fermerModalePar(page, 'Enregistrer');
  await page.waitForFunction(
    (n) => [...document.querySelectorAll('#liste-programmes option')].some((o) => o.value === n),
    {},
    nom,
  );
  await basculerDebug(page);
  await attendreQue(page, (s) => s.debug);
}

// A send in debug mode: the send button, then the dump's "Fermer".
export async function envoyerEnDebug(page) {
  await cliquerAuCentre(page, '#btn-envoyer');
  await modaleOuverte(page, 'Rapports HID (mode debug)');
  await fermerModalePar(page, 'Fermer');
  await attendreEnvoi(page, false);
}

// Opens the saved programme again from the list. The list holds "— Choisir —" and that
// programme: the arrow keys on the closed list choose it and Enter opens it, as a person
// using the keyboard does.
export async function rouvrirProgramme(page, nom) {
  await page.evaluate(() => document.getElementById('liste-programmes').focus());
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await modaleOuverte(page, 'Ouvrir un programme');
  await fermerModalePar(page, 'Ouvrir');
  await page.waitForFunction(
    (texte) => document.getElementById('statut-texte').textContent === texte,
    {},
    `Programme « ${nom} » ouvert.`,
  );
  // The next opening is told from this one by its status line.
  await page.evaluate(() => (document.getElementById('statut-texte').textContent = ''));
}
