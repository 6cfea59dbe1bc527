// The application with the keyboard alone, through real key events: the Tab order and its
// focus ring, the main tasks from a message to a send, the boxes (focus kept inside, given
// back, Escape), the arrow keys in the groups of choices, the message list and the drawing
// grid. What is checked is what a person perceives: the focused control as the
// accessibility tree names it, its ring, the announcements, the drawn cursor.
import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';

import { demarrerPret } from './harnais.mjs';
import { attendre, modaleOuverte as attendreModale, repartir } from './outils-page.mjs';
import { attendreEnvoi, attendreQue, chargerProgramme, dansLaPage, messageCourant, messageImage, programmeDe } from './page-essai.mjs';

const BADGE = 'appareil 0483 5750 /dev/hidraw3';
// The ring's colour: the accent's deep shade (#803300), and on the dark drawing grid the
// accent itself (#ff7a1a).
const ANNEAU = 'rgb(128, 51, 0)';
const ANNEAU_GRILLE = 'rgb(255, 122, 26)';

let appli;
let page;

before(async () => {
  appli = await demarrerPret({ nom: 'clavier', scenario: `${BADGE}\n` });
  page = appli.page;
});
after(async () => {
  await appli?.arreter();
});
beforeEach(async () => {
  // A box left open by a failed test is closed first.
  await page.evaluate(() => {
    for (let i = 0; i < 5 && !document.getElementById('modale').hidden; i++) document.querySelector('#modale-actions button')?.click();
  });
  await repartir(page);
  await depuisLeHaut();
});

// A text in the current message, so that there is something to send.
const ecrire = (texte) => dansLaPage(page, (s, t) => s.ecrireTexte(t), texte);

// A click on the brand, which takes no focus: the next Tab goes to the page's first control.
async function depuisLeHaut() {
  await page.click('.marque-texte h1');
  assert.equal(await page.evaluate(() => document.activeElement === document.body), true);
}

// ---------------------------------------------------------------------------------------
// Helpers

function chercher(noeud, predicat) {
  if (!noeud) return null;
  if (predicat(noeud)) return noeud;
  for (const enfant of noeud.children ?? []) {
    const trouve = chercher(enfant, predicat);
    if (trouve) return trouve;
  }
  return null;
}

// The accessibility tree as screen readers get it.
const arbre = () => page.accessibility.snapshot();

// The focused control as a screen reader names it ({ role, name, checked, … }), and the
// ring a person sees around it: its own outline, or for a switch, the outline of the drawn
// switch beside its hidden box; with the colours it lies between: the control's own
// background (when it has one) and the first background behind it.
async function focus() {
  const noeud = chercher(await arbre(), (n) => n.focused);
  const anneau = await page.evaluate(() => {
    const e = document.activeElement;
    if (!e || e === document.body) return null;
    const dessine = e.closest('.interrupteur') ? e.closest('.interrupteur').querySelector('.glissiere') : e;
    const s = getComputedStyle(dessine);
    const opaque = (c) => c !== 'rgba(0, 0, 0, 0)' && c !== 'transparent';
    let derriere = dessine.parentElement;
    while (derriere && !opaque(getComputedStyle(derriere).backgroundColor)) derriere = derriere.parentElement;
    return {
      style: s.outlineStyle,
      largeur: parseFloat(s.outlineWidth),
      couleur: s.outlineColor,
      voisins: [s.backgroundColor, getComputedStyle(derriere ?? document.body).backgroundColor].filter(opaque),
    };
  });
  return { ...noeud, anneau };
}

// The contrast ratio of two colours written rgb(r, g, b).
function contraste(a, b) {
  const luminance = (c) => {
    const [r, v, b] = c.match(/\d+/g).slice(0, 3).map((x) => {
      const y = Number(x) / 255;
      return y <= 0.04045 ? y / 12.92 : ((y + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * v + 0.0722 * b;
  };
  const [l1, l2] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (l1 + 0.05) / (l2 + 0.05);
}

// A ring of the page's colour, at least 2 px wide, at least 3:1 against what it lies between.
function anneauVisible(f) {
  const attendu = f.role === 'gridcell' ? ANNEAU_GRILLE : ANNEAU;
  return (
    !!f.anneau &&
    f.anneau.style !== 'none' &&
    f.anneau.largeur >= 2 &&
    f.anneau.couleur === attendu &&
    f.anneau.voisins.every((v) => contraste(f.anneau.couleur, v) >= 3)
  );
}

const decrire = (f) => `${f.role} « ${f.name} »`;

// Presses a key and checks that the focus is then visible.
async function appuyer(touche, message) {
  await page.keyboard.press(touche);
  const f = await focus();
  assert.ok(anneauVisible(f), `${message ?? touche} : focus sans anneau visible sur ${decrire(f)} (${JSON.stringify(f.anneau)})`);
  return f;
}

// Presses Tab (Shift+Tab backwards) until the focused control is `role` « nom » (`nom` a
// text, or a pattern), checking the ring at every stop on the way. Gives the stops passed.
async function tabulerVers(role, nom, { arriere = false, max = 80 } = {}) {
  const passes = [];
  for (let i = 0; i < max; i++) {
    if (arriere) await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    if (arriere) await page.keyboard.up('Shift');
    const f = await focus();
    assert.ok(anneauVisible(f), `focus sans anneau visible sur ${decrire(f)} (${JSON.stringify(f.anneau)})`);
    passes.push(f);
    if (f.role === role && (nom instanceof RegExp ? nom.test(f.name) : f.name === nom)) return passes;
  }
  assert.fail(`${role} « ${nom} » non atteint en ${max} tabulations : ${passes.map(decrire).join(', ')}`);
}

const modaleOuverte = (titre) => attendreModale(page, titre);
const modaleFermee = () => page.waitForFunction(() => document.getElementById('modale').hidden);

// The picture of the current message, row by row.
const lignes = async () => (await messageCourant(page)).contenu.lignes;

// The colour drawn at the middle of the top edge of cell (x, y) of the grid, where the
// cursor's square goes.
const bordCellule = (x, y) =>
  dansLaPage(
    page,
    (s, cx, cy) => {
      const c = s.celluleGrille;
      const d = document.getElementById('grille').getContext('2d').getImageData(cx * c + c / 2, cy * c + 1, 1, 1).data;
      return `rgb(${d[0]}, ${d[1]}, ${d[2]})`;
    },
    x,
    y,
  );

// ---------------------------------------------------------------------------------------

test('Tab parcourt la page dans l’ordre de lecture, une étape par groupe, l’anneau toujours visible', async () => {
  const passes = await tabulerVers('button', 'ENVOYER AU BADGE');
  const envoyer = Array.from({ length: 8 }, (_, k) => `checkbox « Envoyer le message ${k + 1} »`);
  assert.deepEqual(passes.map(decrire), [
    'combobox « Mes programmes »',
    'button « Enregistrer »',
    'button « Supprimer »',
    'button « Nouveau »',
    "button « Plus d'options »",
    'listitem « Message 1 »',
    ...envoyer,
    'button « Lire ce message »',
    'button « Lire tous les messages »',
    'tab « Texte »',
    'textbox « Votre texte »',
    'radio « Standard »',
    // The symbols' toolbar is one stop.
    'button « cœur »',
    'radio « Vers la gauche »',
    'slider « Vitesse : 4 / 8 »',
    'checkbox « Clignotement »',
    'checkbox « Bordure animée »',
    'checkbox « Envoyer ce message »',
    'button « ENVOYER AU BADGE »',
  ]);
});

test('les tâches principales au clavier seul : écrire, police, effet, dessin, enregistrer, envoyer', async () => {
  // Write a message.
  await tabulerVers('textbox', 'Votre texte');
  await page.keyboard.type('Salut');
  await attendreQue(page, (s) => s.rendus[0]?.largeur > 0 && s.message.contenu.texte === 'Salut');

  // A font, with the arrows of its group.
  await tabulerVers('radio', 'Standard');
  await appuyer('ArrowRight');
  const grand = await appuyer('ArrowRight');
  assert.deepEqual([grand.name, grand.checked], ['GRAND', true]);
  assert.equal((await messageCourant(page)).contenu.police, 'grand');

  // An effect.
  await tabulerVers('radio', 'Vers la gauche');
  for (let i = 0; i < 3; i++) await appuyer('ArrowRight');
  const fixe = await appuyer('ArrowRight');
  assert.deepEqual([fixe.name, fixe.checked], ['Fixe', true]);
  assert.equal((await messageCourant(page)).effet, 'fixe');

  // The picture tab, then the text turned into a drawing.
  await tabulerVers('tab', 'Texte', { arriere: true });
  const onglet = await appuyer('ArrowRight');
  assert.deepEqual([onglet.name, onglet.selected], ['Image / dessin', true]);
  await tabulerVers('button', 'Texte en dessin');
  await appuyer('Enter');
  await attendreQue(page, (s) => s.message.contenu.lignes?.some((l) => l.includes('#')));
  const avant = await lignes();

  // Three cells toggled from the keyboard: (2, 3), then (3, 3), then (3, 4).
  await tabulerVers('gridcell', /^colonne /);
  for (const touche of ['ArrowRight', 'ArrowRight', 'ArrowDown', 'ArrowDown', 'ArrowDown']) await appuyer(touche);
  await appuyer('Space');
  await appuyer('ArrowRight');
  await appuyer('Space');
  await appuyer('ArrowDown');
  await appuyer('Space');
  const apres = await lignes();
  const basculees = [];
  for (let y = 0; y < 11; y++)
    for (let x = 0; x < apres[y].length; x++) if (apres[y][x] !== avant[y][x]) basculees.push([x, y]);
  assert.deepEqual(basculees, [
    [2, 3],
    [3, 3],
    [3, 4],
  ]);

  // Saved under a name: the box takes the name, Enter saves, the focus comes back.
  await tabulerVers('button', 'Enregistrer', { arriere: true });
  const champ = await appuyer('Enter');
  await modaleOuverte('Enregistrer le programme');
  assert.equal(champ.role, 'textbox');
  await page.keyboard.type('Kermesse');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('statut-texte').textContent === 'Programme « Kermesse » enregistré.');
  const retour = await focus();
  assert.equal(decrire(retour), 'button « Enregistrer »');
  assert.ok(anneauVisible(retour));

  // Sent, then the success box closed.
  await tabulerVers('button', 'ENVOYER AU BADGE');
  await page.keyboard.press('Enter');
  await modaleOuverte('Programmation terminée');
  const dansLaBoite = await focus();
  assert.equal(decrire(dansLaBoite), 'button « Parfait »');
  assert.ok(anneauVisible(dansLaBoite));
  await appuyer('Enter');
  await modaleFermee();
  const fin = await focus();
  assert.equal(decrire(fin), 'button « ENVOYER AU BADGE »');
  assert.ok(anneauVisible(fin));
  assert.equal(
    await page.evaluate(() => document.getElementById('statut-texte').textContent),
    'Programmation terminée. Vous pouvez débrancher votre badge.',
  );
});

test('une boîte garde le focus, se ferme par Échap sans rien faire et le rend à ce qui l’a ouverte', async () => {
  await ecrire('Gardé');
  await tabulerVers('button', 'Nouveau');
  // A box that erases starts on "Annuler".
  const annuler = await appuyer('Enter');
  await modaleOuverte('Nouveau');
  assert.equal(decrire(annuler), 'button « Annuler »');
  // Tab and Shift+Tab go round the box's two buttons.
  assert.equal(decrire(await appuyer('Tab')), 'button « Effacer »');
  assert.equal(decrire(await appuyer('Tab')), 'button « Annuler »');
  await page.keyboard.down('Shift');
  assert.equal(decrire(await appuyer('Tab')), 'button « Effacer »');
  assert.equal(decrire(await appuyer('Tab')), 'button « Annuler »');
  await page.keyboard.up('Shift');
  // Escape cancels: nothing erased, the focus back on "Nouveau".
  const retour = await appuyer('Escape');
  await modaleFermee();
  assert.equal(decrire(retour), 'button « Nouveau »');
  assert.equal((await messageCourant(page)).contenu.texte, 'Gardé');
  // Enter twice on "Nouveau" opens the box and cancels it: the messages stay.
  await appuyer('Enter');
  await modaleOuverte('Nouveau');
  await appuyer('Enter');
  await modaleFermee();
  assert.equal((await messageCourant(page)).contenu.texte, 'Gardé');
});

test('le menu ⋯ au clavier : flèches, Échap, et À propos fermé par Échap rend le focus au menu', async () => {
  await tabulerVers('button', "Plus d'options");
  await appuyer('Enter');
  assert.equal(chercher(await arbre(), (n) => n.name === "Plus d'options").expanded, true);
  assert.equal(decrire(await appuyer('ArrowDown')), 'button « Ouvrir un fichier… »');
  assert.equal(decrire(await appuyer('End')), 'button « À propos »');
  assert.equal(decrire(await appuyer('ArrowDown')), 'button « Ouvrir un fichier… »');
  assert.equal(decrire(await appuyer('ArrowUp')), 'button « À propos »');
  // Escape closes the menu and goes back to its button.
  assert.equal(decrire(await appuyer('Escape')), "button « Plus d'options »");
  assert.equal(await page.$eval('#menu-plus', (m) => m.hidden), true);

  await appuyer('Enter');
  await appuyer('End');
  const fermer = await appuyer('Enter');
  await modaleOuverte('À propos');
  assert.equal(decrire(fermer), 'button « Fermer »');
  assert.equal(decrire(await appuyer('Tab')), 'button « Fermer »', 'le focus reste dans la boîte');
  const retour = await appuyer('Escape');
  await modaleFermee();
  assert.equal(decrire(retour), "button « Plus d'options »");
  assert.equal(await page.$eval('#menu-plus', (m) => m.hidden), true);
});

test('pendant un envoi, Échap ne ferme pas de boîte ; la réussite vient ensuite', async () => {
  await ecrire('Bonjour');
  // The answer of the send is held until released: the page shows it under way.
  await page.evaluate(() => {
    const original = window.hote.invoquer;
    let liberer;
    const porte = new Promise((r) => (liberer = r));
    window.__libererEnvoi = liberer;
    window.hote.invoquer = function (commande, args) {
      if (commande !== 'envoyer') return original.call(this, commande, args);
      window.hote.invoquer = original;
      const reponse = original.call(this, commande, args);
      return porte.then(() => reponse);
    };
  });
  await tabulerVers('button', 'ENVOYER AU BADGE');
  await page.keyboard.press('Enter');
  await attendreEnvoi(page, true);
  await tabulerVers('button', "Plus d'options", { arriere: true });
  await appuyer('Enter');
  await appuyer('End');
  await appuyer('Enter');
  await modaleOuverte('À propos');
  await appuyer('Escape');
  assert.equal(await page.$eval('#modale', (m) => m.hidden), false);
  await page.evaluate(() => window.__libererEnvoi());
  await attendreEnvoi(page, false);
  // The success box waits behind this one; Escape now closes each in turn.
  await appuyer('Escape');
  await modaleOuverte('Programmation terminée');
  await appuyer('Escape');
  await modaleFermee();
});

test('les flèches dans les groupes de choix : chaque flèche choisit, aux bouts elles font le tour', async () => {
  const cas = [
    { groupe: ['radio', 'Standard'], touches: ['ArrowLeft'], choisi: 'Fine' },
    { groupe: ['radio', 'Fine'], touches: ['ArrowDown'], choisi: 'Standard' },
    { groupe: ['radio', 'Standard'], touches: ['End', 'ArrowUp'], choisi: 'Haute' },
    { groupe: ['radio', 'Haute'], touches: ['Home'], choisi: 'Standard' },
    { groupe: ['radio', 'Vers la gauche'], touches: ['ArrowLeft'], choisi: 'Page par page' },
    { groupe: ['radio', 'Page par page'], touches: ['ArrowRight', 'ArrowRight'], choisi: 'Vers la droite' },
  ];
  for (const { groupe, touches, choisi } of cas) {
    await depuisLeHaut();
    await tabulerVers(...groupe);
    let f;
    for (const touche of touches) f = await appuyer(touche);
    assert.deepEqual([f.role, f.name, f.checked], ['radio', choisi, true], `${groupe[1]} puis ${touches}`);
  }
  const { contenu, effet } = await messageCourant(page);
  assert.deepEqual([contenu.police, effet], ['standard', 'droite']);
});

test('la liste des messages se parcourt aux flèches, le message choisi suit', async () => {
  await tabulerVers('listitem', 'Message 1');
  const cas = [
    ['ArrowDown', 'Message 2'],
    ['ArrowDown', 'Message 3'],
    ['ArrowUp', 'Message 2'],
    ['Home', 'Message 1'],
    ['ArrowUp', 'Message 8'],
    ['ArrowRight', 'Message 1'],
    ['End', 'Message 8'],
  ];
  for (const [touche, attendu] of cas) {
    const f = await appuyer(touche);
    assert.equal(f.name, attendu, touche);
    assert.equal(await page.$eval('#titre-message', (h) => h.textContent), attendu);
  }
  // The list is one Tab stop: from message 8, Tab goes to its check box, not to another message.
  const suivant = await appuyer('Tab');
  assert.equal(decrire(suivant), 'checkbox « Envoyer le message 8 »');
});

test('la barre des symboles : une étape de Tab, les flèches s’y déplacent sans insérer, Entrée insère', async () => {
  await tabulerVers('button', 'cœur');
  const barre = chercher(await page.accessibility.snapshot({ interestingOnly: false }), (n) => n.role === 'toolbar');
  assert.equal(barre?.name, 'Symboles');
  const cas = [
    ['ArrowRight', 'étoile'],
    ['End', 'points de suspension'],
    ['ArrowRight', 'cœur'],
    ['ArrowLeft', 'points de suspension'],
    ['Home', 'cœur'],
    ['ArrowDown', 'étoile'],
  ];
  for (const [touche, nom] of cas) assert.equal(decrire(await appuyer(touche)), `button « ${nom} »`, touche);
  assert.equal((await messageCourant(page)).contenu.texte, '');
  // Enter inserts the symbol and goes back to the text; Tab comes back to the symbol last reached.
  assert.equal(decrire(await appuyer('Enter')), 'textbox « Votre texte »');
  await attendreQue(page, (s) => s.message.contenu.texte === '★');
  assert.equal(decrire(await appuyer('Tab')), 'radio « Standard »');
  assert.equal(decrire(await appuyer('Tab')), 'button « étoile »');
  assert.equal(decrire(await appuyer('Tab')), 'radio « Vers la gauche »');
});

test('« Mes programmes » : les flèches parcourent les noms sans rien ouvrir, Entrée ouvre', async () => {
  for (const nom of ['Alpha', 'Bêta']) {
    await page.evaluate(
      (n) => window.hote.invoquer('enregistrer_programme', { programme: { nom: n, messages: [{ ...messageVide(), contenu: { type: 'texte', texte: n, police: 'standard' } }] } }),
      nom,
    );
  }
  await page.evaluate(() => rafraichirListeProgrammes(''));
  await ecrire('Gardé');
  await depuisLeHaut();
  await tabulerVers('combobox', 'Mes programmes');
  for (const [touche, valeur] of [
    ['ArrowDown', 'Alpha'],
    ['ArrowDown', 'Bêta'],
    ['ArrowUp', 'Alpha'],
  ]) {
    await page.keyboard.press(touche);
    await attendre(150);
    assert.equal(await page.$eval('#liste-programmes', (l) => l.value), valeur, touche);
    assert.equal(await page.$eval('#modale', (m) => m.hidden), true, `${touche} n’ouvre rien`);
  }
  assert.equal((await messageCourant(page)).contenu.texte, 'Gardé');
  // Enter asks to open the programme chosen.
  await page.keyboard.press('Enter');
  await modaleOuverte('Ouvrir un programme');
  assert.equal(
    await page.$eval('#modale-corps', (c) => c.textContent),
    'Remplacer vos 8 messages actuels par le programme « Alpha » ?',
  );
  await appuyer('Enter');
  await modaleFermee();
  await attendreQue(page, (s) => s.message.contenu.texte === 'Alpha');
});

test('la grille au clavier : une cellule focalisée à la fois, nommée, curseur dessiné, bords, Début et Fin', async () => {
  await page.click('.onglet[data-mode="image"]');
  await depuisLeHaut();
  const f = await tabulerVers('gridcell', /^colonne /).then((passes) => passes.at(-1));
  // The grid, named, holds the cell; the cursor is drawn on the focused cell (where an
  // earlier use of the grid left it).
  const grille = chercher(await page.accessibility.snapshot({ interestingOnly: false }), (n) => n.role === 'grid');
  assert.equal(grille.name, 'Dessin point par point');
  const [, colonne, ligne] = f.name.match(/^colonne (\d+), ligne (\d+), (allumée|éteinte)$/);
  assert.equal(await bordCellule(colonne - 1, ligne - 1), 'rgb(255, 255, 255)', 'curseur dessiné');
  await appuyer('Home');
  for (let i = 0; i < 10; i++) await appuyer('ArrowUp');
  assert.equal((await focus()).name, 'colonne 1, ligne 1, éteinte');
  const cas = [
    ['ArrowLeft', 'colonne 1, ligne 1, éteinte', [0, 0]],
    ['ArrowUp', 'colonne 1, ligne 1, éteinte', [0, 0]],
    ['End', 'colonne 44, ligne 1, éteinte', [43, 0]],
    ['ArrowRight', 'colonne 44, ligne 1, éteinte', [43, 0]],
    ['Space', 'colonne 44, ligne 1, allumée', [43, 0]],
    ['ArrowDown', 'colonne 44, ligne 2, éteinte', [43, 1]],
    ['Home', 'colonne 1, ligne 2, éteinte', [0, 1]],
    ['Enter', 'colonne 1, ligne 2, allumée', [0, 1]],
    ['Space', 'colonne 1, ligne 2, éteinte', [0, 1]],
  ];
  for (const [touche, attendu, [x, y]] of cas) {
    const apres = await appuyer(touche);
    assert.deepEqual([apres.role, apres.name], ['gridcell', attendu], touche);
    assert.equal(await bordCellule(x, y), 'rgb(255, 255, 255)', `curseur en ${x}, ${y}`);
  }
  // One cell of the grid is a Tab stop, the focused one.
  assert.deepEqual(
    await page.$$eval('#grille-cases [role="gridcell"]', (cases) => cases.filter((c) => c.tabIndex === 0).map((c) => c === document.activeElement)),
    [true],
  );
  for (let i = 0; i < 10; i++) await page.keyboard.press('ArrowDown');
  assert.equal((await focus()).name, 'colonne 1, ligne 11, éteinte');
  assert.deepEqual(
    (await lignes()).map((l) => l.indexOf('#')),
    [43, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1],
  );
  // Leaving the grid hides the cursor; Shift+Tab comes back to the cell it left.
  await appuyer('Tab');
  assert.notEqual(await bordCellule(0, 10), 'rgb(255, 255, 255)');
  await page.keyboard.down('Shift');
  const retour = await appuyer('Tab');
  await page.keyboard.up('Shift');
  assert.equal(retour.name, 'colonne 1, ligne 11, éteinte');
});

test('une grille large : les cellules de la page du curseur seulement, qui suivent le curseur', async () => {
  const image = Array.from({ length: 11 }, () => '.'.repeat(512));
  image[0] = `${'.'.repeat(50)}#${'.'.repeat(461)}`;
  await chargerProgramme(page, programmeDe(messageImage(image)));
  await depuisLeHaut();
  await tabulerVers('gridcell', /^colonne /);
  await appuyer('Home');
  for (let i = 0; i < 10; i++) await page.keyboard.press('ArrowUp');
  const cellules = () =>
    page.$$eval('#grille-cases [role="gridcell"]', (cases) => [cases.length, cases[0].getAttribute('aria-label'), cases.at(-1).getAttribute('aria-label')]);
  assert.deepEqual(await cellules(), [11 * 48, 'colonne 1, ligne 1, éteinte', 'colonne 48, ligne 11, éteinte']);
  assert.equal(await page.$eval('#grille-cases', (g) => g.getAttribute('aria-colcount')), '512');
  for (let i = 0; i < 50; i++) await page.keyboard.press('ArrowRight');
  const f = await focus();
  assert.deepEqual([f.role, f.name], ['gridcell', 'colonne 51, ligne 1, allumée']);
  assert.deepEqual(await cellules(), [11 * 48, 'colonne 49, ligne 1, éteinte', 'colonne 96, ligne 11, éteinte']);
  // The focused cell lies over the column it names.
  const ecart = await page.evaluate(() => {
    const c = document.activeElement.getBoundingClientRect();
    const g = document.getElementById('grille').getBoundingClientRect();
    return Math.abs(c.left - (g.left + (50 * g.width) / 512));
  });
  assert.ok(ecart < 1, `cellule décalée de ${ecart} px`);
  await appuyer('End');
  assert.equal((await focus()).name, 'colonne 512, ligne 1, éteinte');
  assert.equal((await cellules())[0], 11 * 32);
});
