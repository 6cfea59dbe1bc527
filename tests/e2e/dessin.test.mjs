// The drawing editor in the real application: switching between text and picture, painting
// with the mouse, the width list, clearing and inverting, text turned into a drawing,
// picture files imported (PNG files written here), the grid's page marks, and a drawing
// written to the stand-in badge. The widths and the threshold alone are checked without a
// window, in tests/page.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, beforeEach, test } from 'node:test';
import zlib from 'node:zlib';

import { demarrerPret } from './harnais.mjs';
import { appels, attendre, espionner, repartir, saisir, texteDe } from './outils-page.mjs';
import {
  attendreQue,
  attendreRendu,
  chargerProgramme,
  dansLaPage,
  ecrireStatut,
  messageCourant,
  messageTexte,
  programmeDe,
  programmePropre,
  statut,
} from './page-essai.mjs';

let appli;
let page;
let dossierFichiers;
let journalUsb;

before(async () => {
  dossierFichiers = mkdtempSync(path.join(os.tmpdir(), 'lumivane-dessin-'));
  journalUsb = path.join(dossierFichiers, 'usb.log');
  appli = await demarrerPret({
    nom: 'dessin',
    scenario: [`journal ${journalUsb}`, 'appareil 0483 5750 /dev/hidraw3', ''].join('\n'),
  });
  page = appli.page;
});
after(async () => {
  await appli?.arreter();
  if (dossierFichiers) rmSync(dossierFichiers, { recursive: true, force: true });
});
beforeEach(async () => {
  await repartir(page);
  await page.evaluate(() => {
    document.querySelector('.outil[data-outil="crayon"]').click();
    document.getElementById('grille').style.width = '';
    document.getElementById('grille').style.height = '';
  });
  // Lets the memory answer of the load set its status before a test reads the status line.
  await attendre(300);
});

// ---------------------------------------------------------------------------------------
// Helpers

const contenu = async () => (await messageCourant(page)).contenu;
const lignesCourantes = async () => (await contenu()).lignes;

async function onglet(mode) {
  await page.click(`.onglet[data-mode="${mode}"]`);
}

// The status line once it shows this text: { texte, classe }.
async function attendreStatut(texte) {
  await page.waitForFunction((t) => document.getElementById('statut-texte').textContent === t, { timeout: 5000 }, texte);
  return statut(page);
}

// Eleven rows of w columns with the points given as [x, y] lit.
function lignesAvec(w, points) {
  const lignes = Array.from({ length: 11 }, () => new Array(w).fill('.'));
  for (const [x, y] of points) lignes[y][x] = '#';
  return lignes.map((l) => l.join(''));
}

// Loads a programme whose first message is this picture and shows it.
async function chargerImage(lignes) {
  await chargerProgramme(page, programmeDe({ contenu: { type: 'image', lignes } }));
}

// Where the centres of these cells are on the screen, as the grid is shown: the grid is
// first scrolled so that the first cell is in the middle of its frame.
async function centresCellules(cellules) {
  return dansLaPage(page, (s, liste) => {
    const g = document.getElementById('grille');
    const cadre = g.closest('.cadre-grille');
    const colonnes = g.width / s.celluleGrille;
    const centre = ([cx, cy]) => {
      const b = g.getBoundingClientRect();
      return { x: b.left + ((cx + 0.5) * b.width) / colonnes, y: b.top + ((cy + 0.5) * b.height) / 11 };
    };
    g.scrollIntoView({ block: 'center' });
    const cadreBoite = cadre.getBoundingClientRect();
    cadre.scrollLeft += centre(liste[0]).x - (cadreBoite.left + cadreBoite.width / 2);
    return liste.map(centre);
  }, cellules);
}

// Presses at cell a, drags through the cells between (small steps) to cell b, releases.
async function glisser(a, b, button = 'left') {
  const [depart, arrivee] = await centresCellules([a, b]);
  await page.mouse.move(depart.x, depart.y);
  await page.mouse.down({ button });
  const pas = Math.max(1, Math.ceil(Math.hypot(arrivee.x - depart.x, arrivee.y - depart.y) / 4));
  await page.mouse.move(arrivee.x, arrivee.y, { steps: pas });
  await page.mouse.up({ button });
}

// A PNG file (8-bit RGBA) whose pixel (x, y) is couleur(x, y) = [r, g, b, a].
const TABLE_CRC = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(octets) {
  let c = 0xffffffff;
  for (const o of octets) c = TABLE_CRC[(c ^ o) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function morceau(type, donnees) {
  const tete = Buffer.alloc(8);
  tete.writeUInt32BE(donnees.length, 0);
  tete.write(type, 4, 'latin1');
  const fin = Buffer.alloc(4);
  fin.writeUInt32BE(crc32(Buffer.concat([tete.subarray(4), donnees])), 0);
  return Buffer.concat([tete, donnees, fin]);
}
function ecrirePng(nom, largeur, hauteur, couleur) {
  const entete = Buffer.alloc(13);
  entete.writeUInt32BE(largeur, 0);
  entete.writeUInt32BE(hauteur, 4);
  entete.set([8, 6, 0, 0, 0], 8);
  const brut = Buffer.alloc(hauteur * (1 + 4 * largeur));
  for (let y = 0; y < hauteur; y++) {
    const debut = y * (1 + 4 * largeur);
    for (let x = 0; x < largeur; x++) brut.set(couleur(x, y), debut + 1 + 4 * x);
  }
  const fichier = path.join(dossierFichiers, nom);
  writeFileSync(
    fichier,
    Buffer.concat([
      Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
      morceau('IHDR', entete),
      morceau('IDAT', zlib.deflateSync(brut)),
      morceau('IEND', Buffer.alloc(0)),
    ]),
  );
  return fichier;
}

// Chooses the file in the picture chooser, as the file dialog would, and waits until the
// picture of the current message or the status line has changed.
// With parBouton, through the button "Importer une image…" and the page's file chooser.
async function importer(fichier, { parBouton = false } = {}) {
  const avant = await dansLaPage(page, (s) => [JSON.stringify(s.message.contenu), document.getElementById('statut-texte').textContent]);
  if (parBouton) {
    const [selecteur] = await Promise.all([
      page.waitForFileChooser({ timeout: 5000 }),
      page.click('#btn-importer-image'),
    ]);
    await selecteur.accept([fichier]);
  } else {
    const entree = await page.$('#fichier-image');
    await entree.uploadFile(fichier);
  }
  await attendreQue(
    page,
    (s, a) => JSON.stringify(s.message.contenu) !== a[0] || document.getElementById('statut-texte').textContent !== a[1],
    { timeout: 10000 },
    avant,
  );
}

const NOIR = [0, 0, 0, 255];
const BLANC = [255, 255, 255, 255];

// ---------------------------------------------------------------------------------------
// Modes

test('texte → image → texte → image : chaque mode retrouve son contenu', async () => {
  await saisir(page, 'Salut');
  await page.click('.police[data-police="gras"]');
  await onglet('image');
  assert.deepEqual(await contenu(), { type: 'image', lignes: lignesAvec(44, []) });
  assert.equal(await page.$eval('#panneau-texte', (e) => e.hidden), true);
  assert.equal(await page.$eval('#panneau-image', (e) => e.hidden), false);
  assert.deepEqual(await page.$eval('#grille', (g) => [g.width, g.height]), [704, 176]);
  assert.equal(await page.$eval('#largeur-image', (s) => s.value), '44');
  assert.deepEqual(
    await page.evaluate(() => ({
      outil: document.getElementById('choix-outil').querySelector('.etiquette').textContent,
      outils: [...document.querySelectorAll('.outil')].map((b) => b.textContent),
      largeur: document.querySelector('label[for="largeur-image"]').textContent,
      boutons: ['btn-importer-image', 'btn-texte-vers-image', 'btn-inverser', 'btn-effacer-image'].map(
        (id) => [document.getElementById(id).textContent, document.getElementById(id).title],
      ),
      fichier: [document.getElementById('fichier-image').type, document.getElementById('fichier-image').accept, document.getElementById('fichier-image').hidden],
      grille: [document.getElementById('grille-cases').getAttribute('aria-label'), getComputedStyle(document.getElementById('grille')).cursor],
      aide: document.getElementById('panneau-image').querySelector('p.aide').textContent,
    })),
    {
      outil: 'Outil',
      outils: ['✏️ Crayon', '◻︎ Gomme'],
      largeur: 'Largeur',
      boutons: [
        ['Importer une image…', ''],
        ['Texte → dessin', 'Transforme le texte saisi en dessin modifiable'],
        ['Inverser', ''],
        ['Tout effacer', ''],
      ],
      fichier: ['file', 'image/*', true],
      grille: ['Dessin point par point', 'crosshair'],
      aide: 'Cliquez ou glissez pour allumer les points. Clic droit ou gomme pour les éteindre.',
    },
  );

  await glisser([3, 4], [3, 4]);
  const dessin = lignesAvec(44, [[3, 4]]);
  assert.deepEqual(await lignesCourantes(), dessin);

  await onglet('texte');
  assert.deepEqual(await contenu(), { type: 'texte', texte: 'Salut', police: 'gras' });
  assert.equal(await page.$eval('#saisie', (e) => e.value), 'Salut');
  assert.equal(await page.$eval('.police.actif', (b) => b.dataset.police), 'gras');

  await onglet('image');
  assert.deepEqual(await lignesCourantes(), dessin);
  // The remembered contents stay on the page: stored programmes never carry them.
  const propre = (await programmePropre(page)).messages[0];
  assert.deepEqual(Object.keys(propre).filter((cle) => cle.startsWith('_')), []);
});

test('« Texte → dessin » sans texte retenu : le message d’erreur, le dessin inchangé', async () => {
  const dessin = lignesAvec(60, [[59, 10]]);
  await chargerImage(dessin);
  assert.equal(await page.$eval('#panneau-image', (e) => e.hidden), false);
  // 60 columns is not an offered width: the list shows the next one, the picture keeps 60.
  assert.equal(await page.$eval('#largeur-image', (s) => s.value), '96');
  assert.equal(await page.$eval('#grille', (g) => g.width), 60 * 16);

  await page.click('#btn-texte-vers-image');
  assert.deepEqual(await attendreStatut("Écrivez d'abord un texte dans l'onglet « Texte »."), {
    texte: "Écrivez d'abord un texte dans l'onglet « Texte ».",
    classe: 'erreur',
  });
  assert.deepEqual(await lignesCourantes(), dessin);

  // An empty remembered text is refused the same way.
  await onglet('texte');
  await onglet('image');
  await ecrireStatut(page, '', '');
  await page.click('#btn-texte-vers-image');
  assert.equal((await attendreStatut("Écrivez d'abord un texte dans l'onglet « Texte ».")).classe, 'erreur');
  assert.deepEqual(await lignesCourantes(), dessin);
});

test('« Texte → dessin » dont le rendu échoue : rien n’est affiché, le dessin est inchangé', async () => {
  await saisir(page, 'Salut');
  await onglet('image');
  await glisser([1, 1], [1, 1]);
  const avant = await dansLaPage(page, (s) => [s.message, document.getElementById('statut-texte').textContent]);
  const echecs = await dansLaPage(page, async (s) => {
    const original = window.hote.invoquer;
    let echecs = 0;
    window.hote.invoquer = (commande, args) => {
      if (commande !== 'rendre') return original(commande, args);
      echecs += 1;
      return Promise.reject('Argument « message » illisible.');
    };
    try {
      await s.texteVersDessin();
    } finally {
      window.hote.invoquer = original;
    }
    return echecs;
  });
  assert.equal(echecs, 1);
  assert.deepEqual(await dansLaPage(page, (s) => [s.message, document.getElementById('statut-texte').textContent]), avant);
});

test('« Texte → dessin » : le rendu défilant du texte, ajusté aux largeurs offertes', async () => {
  const cas = [
    // text, font, width of its render, width of the drawing, entry of the list
    ['x', 'standard', 6, 44, '44'],
    ['xxxxxxx', 'standard', 42, 44, '44'],
    ['xxxxxxxxxx', 'petite', 50, 96, '96'],
    ['x'.repeat(100), 'standard', 600, 600, '512'],
  ];
  for (const [texte, police, largeurRendu, largeur, entree] of cas) {
    await repartir(page);
    await page.$eval(
      '#saisie',
      (e, t) => {
        e.value = t;
        e.dispatchEvent(new Event('input', { bubbles: true }));
      },
      texte,
    );
    await page.click(`.police[data-police="${police}"]`);
    // The message's own effect does not matter: the text is rendered as scrolling.
    await page.click('.effet[data-effet="fixe"]');
    await onglet('image');
    await page.click('#btn-texte-vers-image');
    await attendreQue(page, (s, w) => s.imageCourante().lignes[0].length === w, { timeout: 5000 }, largeur);

    const rendu = await page.evaluate(
      (m) => window.hote.invoquer('rendre', { message: m }),
      messageTexte(texte, { police }),
    );
    assert.equal(rendu.largeur, largeurRendu, texte);
    const attendu = rendu.lignes.map((l) => l.padEnd(largeur, '.'));
    assert.deepEqual(await lignesCourantes(), attendu, `${texte} (${police})`);
    assert.equal(await page.$eval('#largeur-image', (s) => s.value), entree);
    assert.equal(await page.$eval('#grille', (g) => g.width), 16 * largeur);
    // The text stays remembered: the text tab still shows it.
    await onglet('texte');
    assert.equal(await page.$eval('#saisie', (e) => e.value), texte);
  }
});

test('la liste des largeurs, élargir puis rétrécir perd ce qui dépassait', async () => {
  await onglet('image');
  const libelles = await page.$$eval('#largeur-image option', (os) => os.map((o) => [o.value, o.textContent]));
  assert.deepEqual(libelles, [
    ['44', '44 colonnes (1 écran)'],
    ['48', '1 image (48 colonnes)'],
    ['96', '2 images (96 colonnes)'],
    ['144', '3 images (144 colonnes)'],
    ['192', '4 images (192 colonnes)'],
    ['288', '6 images (288 colonnes)'],
    ['384', '8 images (384 colonnes)'],
    ['512', '512 colonnes'],
  ]);

  await glisser([40, 2], [40, 2]);
  await page.select('#largeur-image', '96');
  assert.deepEqual(await lignesCourantes(), lignesAvec(96, [[40, 2]]));
  assert.equal(await page.$eval('#grille', (g) => g.width), 96 * 16);
  await glisser([60, 5], [60, 5]);
  assert.deepEqual(await lignesCourantes(), lignesAvec(96, [[40, 2], [60, 5]]));
  await attendreRendu(page, 0, (r) => r.largeur === 96 && r.lignes[5][60] === '#');

  await page.select('#largeur-image', '44');
  assert.deepEqual(await lignesCourantes(), lignesAvec(44, [[40, 2]]));
  await page.select('#largeur-image', '96');
  assert.deepEqual(await lignesCourantes(), lignesAvec(96, [[40, 2]]));
});

// ---------------------------------------------------------------------------------------
// Painting

test('peindre à la souris : appui, glisser, relâcher ; le clic droit et la gomme éteignent', async () => {
  await onglet('image');
  await espionner(page);

  await glisser([2, 3], [8, 3]);
  const ligne3 = (lignes) => lignes[3];
  assert.deepEqual(await lignesCourantes(), lignesAvec(44, [2, 3, 4, 5, 6, 7, 8].map((x) => [x, 3])));
  const rendusApresTrait = (await appels(page, 'rendre')).length;
  assert.equal(rendusApresTrait, 7, 'une demande de rendu par point changé');

  // Pressing on a point already lit changes nothing and asks for nothing.
  await glisser([5, 3], [5, 3]);
  assert.equal((await appels(page, 'rendre')).length, rendusApresTrait);

  // The right button erases, even with the pencil.
  await glisser([4, 3], [6, 3], 'right');
  assert.equal(ligne3(await lignesCourantes()), '..##...##' + '.'.repeat(35));
  // A vertical drag with the pencil.
  await glisser([20, 0], [20, 10]);
  const apresVertical = await lignesCourantes();
  assert.ok(apresVertical.every((l) => l[20] === '#'));

  // The eraser erases with the left button too.
  await page.click('.outil[data-outil="gomme"]');
  assert.deepEqual(
    await page.$$eval('.outil', (bs) => bs.map((b) => [b.dataset.outil, b.classList.contains('actif')])),
    [['crayon', false], ['gomme', true]],
  );
  await glisser([20, 4], [20, 6]);
  assert.deepEqual(
    await lignesCourantes(),
    lignesAvec(44, [
      [2, 3], [3, 3], [7, 3], [8, 3],
      ...[0, 1, 2, 3, 7, 8, 9, 10].map((y) => [20, y]),
    ]),
  );
  // Releasing ends the stroke: moving afterwards paints nothing.
  const [fin] = await centresCellules([[30, 8]]);
  await page.mouse.move(fin.x, fin.y, { steps: 5 });
  assert.equal((await lignesCourantes())[8][30], '.');
  // The page's context menu is suppressed on the grid.
  assert.equal(await page.$eval('#grille', (g) => g.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true }))), false);
});

test('peindre sur la grille affichée à une autre échelle touche les mêmes cases', async () => {
  await onglet('image');
  await page.select('#largeur-image', '96');
  // Shown at a quarter of its size (4 px per cell), then at 1.5 times (24 px per cell).
  for (const [largeur, hauteur] of [[384, 44], [2304, 264]]) {
    await dansLaPage(page, (s) => void s.effacerImage());
    await page.$eval('#grille', (g, l, h) => {
      g.style.width = `${l}px`;
      g.style.height = `${h}px`;
    }, largeur, hauteur);
    await glisser([50, 1], [55, 1]);
    await glisser([95, 10], [95, 10]);
    assert.deepEqual(
      await lignesCourantes(),
      lignesAvec(96, [[50, 1], [51, 1], [52, 1], [53, 1], [54, 1], [55, 1], [95, 10]]),
      `${largeur} × ${hauteur}`,
    );
  }
});

test('un dessin mal formé (lignes courtes ou manquantes) se peint sur toute sa largeur', async () => {
  await chargerImage(['#'.repeat(8), '#'.repeat(30)]);
  // The grid is as wide as the longest row, as the badge receives it.
  assert.equal(await page.$eval('#grille', (g) => g.width), 30 * 16);
  await glisser([20, 7], [20, 7]);
  const attendu = lignesAvec(30, [...Array.from({ length: 8 }, (_, x) => [x, 0]), ...Array.from({ length: 30 }, (_, x) => [x, 1]), [20, 7]]);
  assert.deepEqual(await lignesCourantes(), attendu);
});

// ---------------------------------------------------------------------------------------
// Clear and invert

test('« Inverser » couvre toute la largeur, « Tout effacer » garde la largeur', async () => {
  await chargerImage(lignesAvec(48, [[0, 0], [46, 10]]));
  await page.click('#btn-inverser');
  const inverse = await lignesCourantes();
  assert.equal(inverse[0], '.' + '#'.repeat(47));
  assert.equal(inverse[10], '#'.repeat(46) + '.#');
  assert.ok(inverse.slice(1, 10).every((l) => l === '#'.repeat(48)));
  await attendreRendu(page, 0, (r) => r.lignes[5] === '#'.repeat(48));

  await page.click('#btn-effacer-image');
  assert.deepEqual(await lignesCourantes(), lignesAvec(48, []));
  await attendreRendu(page, 0, (r) => r.lignes.every((l) => l === '.'.repeat(48)));
  assert.equal(await texteDe(page, '.message-item[data-k="0"] .info'), 'vide');
});

// ---------------------------------------------------------------------------------------
// The grid's marks

test('grille de 96 colonnes : colonnes 44–47 et 92–95 ombrées, un séparateur ; 44 colonnes sans marque', async () => {
  await chargerImage(lignesAvec(96, [[0, 0]]));
  const lire = () =>
    page.evaluate(() => {
      const g = document.getElementById('grille');
      const d = g.getContext('2d').getImageData(0, 0, g.width, g.height).data;
      const px = (x, y) => Array.from(d.subarray(4 * (y * g.width + x), 4 * (y * g.width + x) + 3));
      const colonnes = g.width / 16;
      return {
        taille: [g.width, g.height],
        // The corner of each cell, outside its point, half-way down the grid.
        coins: Array.from({ length: colonnes }, (_, x) => px(16 * x + 2, 16 * 5 + 1)),
        bas: Array.from({ length: colonnes }, (_, x) => px(16 * x + 2, 16 * 10 + 15)),
        separateur: [px(16 * 48 - 2, 3), px(16 * 48 - 1, 3), px(16 * 48, 3), px(16 * 48 + 1, 3)],
        bords: [px(16 * 96 - 1, 3), px(16 * 44 - 1, 3), px(16 * 44, 3)],
        points: [px(8, 8), px(16 + 8, 8)],
      };
    });
  const fond = [0x14, 0x16, 0x1d];
  const ombre = fond.map((c) => Math.round(c + (255 - c) * 0.1));
  const proche = (a, b) => a.every((c, i) => Math.abs(c - b[i]) <= 2);
  const g = await lire();
  assert.deepEqual(g.taille, [1536, 176]);
  g.coins.forEach((c, x) => {
    const ombree = (x >= 44 && x <= 47) || (x >= 92 && x <= 95);
    assert.ok(proche(c, ombree ? ombre : fond), `colonne ${x} : ${c}`);
    assert.deepEqual(g.bas[x], c, `colonne ${x}, sur toute la hauteur`);
  });
  // The separator: pixels 767 and 768, around the left edge of column 48, nowhere else.
  const [avant, gauche, droite, apres] = g.separateur;
  assert.ok(proche(avant, ombre), `avant : ${avant}`);
  const sep = (c) => Math.round(c + (255 - c) * 0.35);
  assert.ok(proche(gauche, ombre.map(sep)), `767 : ${gauche}`);
  assert.ok(proche(droite, fond.map(sep)), `768 : ${droite}`);
  assert.ok(proche(apres, fond), `après : ${apres}`);
  assert.ok(proche(g.bords[0], ombre), 'pas de séparateur à droite de la dernière page');
  assert.ok(proche(g.bords[1], fond) && proche(g.bords[2], ombre));
  assert.deepEqual(g.points, [[0xff, 0x8a, 0x2a], [0x2f, 0x29, 0x26]], 'points allumé et éteint');

  await page.select('#largeur-image', '44');
  const g44 = await lire();
  assert.deepEqual(g44.taille, [704, 176]);
  assert.ok(g44.coins.every((c) => proche(c, fond)) && g44.bas.every((c) => proche(c, fond)));
});

// ---------------------------------------------------------------------------------------
// Import

// 44 × 11 pixels, no scaling: the figure, drawn with diagonals and a block.
const estFigure = (x, y) => (x + 2 * y) % 7 === 0 || (x >= 30 && x < 36 && y >= 2 && y < 9);
const FIGURE = Array.from({ length: 11 }, (_, y) =>
  Array.from({ length: 44 }, (_, x) => (estFigure(x, y) ? '#' : '.')).join(''),
);

// The threshold's cases (light or dark background, transparency) are checked without a
// window, in tests/page; here a file goes the whole way, from the chooser to the render.
test('importer : la figure noire sur blanc devient le dessin et le sélecteur est vidé', async () => {
  await onglet('image');
  await importer(ecrirePng('noir-sur-blanc.png', 44, 11, (x, y) => (estFigure(x, y) ? NOIR : BLANC)));
  assert.deepEqual(await lignesCourantes(), FIGURE, 'noir-sur-blanc.png');
  assert.equal(await page.$eval('#fichier-image', (e) => e.value), '', 'le sélecteur est vidé');
  await attendreRendu(page, 0, (r, l) => r.lignes.join('') === l.join(''), FIGURE);
});

test('importer : 100 × 50 donne 22 colonnes dans 44 ; 4000 × 10 donne 512 colonnes', async () => {
  await onglet('image');
  await importer(ecrirePng('100x50.png', 100, 50, (x) => (x < 30 ? NOIR : BLANC)), { parBouton: true });
  let lignes = await lignesCourantes();
  assert.equal(lignes.length, 11);
  // 30 of 100 pixels are 6.6 of the 22 columns; columns 22 to 43 are padding.
  for (const l of lignes) {
    assert.equal(l.length, 44);
    assert.match(l, /^#{6,7}\.{37,38}$/, l);
  }
  assert.equal(await page.$eval('#largeur-image', (s) => s.value), '44');

  await importer(ecrirePng('4000x10.png', 4000, 10, (x) => (x < 1000 ? NOIR : BLANC)));
  lignes = await lignesCourantes();
  for (const l of lignes) {
    assert.equal(l.length, 512);
    assert.match(l, /^#{127,129}\.{383,385}$/, l);
  }
  assert.equal(await page.$eval('#largeur-image', (s) => s.value), '512');

  // The same file chosen again is read again.
  await page.click('#btn-effacer-image');
  await importer(path.join(dossierFichiers, '4000x10.png'));
  assert.equal((await lignesCourantes())[0].slice(0, 100), '#'.repeat(100));
});

test('importer un fichier qui n’est pas une image : le message d’erreur, le dessin inchangé', async () => {
  const dessin = lignesAvec(44, [[1, 1]]);
  await chargerImage(dessin);
  const faux = path.join(dossierFichiers, 'pas-une-image.png');
  writeFileSync(faux, 'ceci n’est pas une image\n');
  await importer(faux);
  assert.deepEqual(await attendreStatut('Cette image ne peut pas être ouverte.'), {
    texte: 'Cette image ne peut pas être ouverte.',
    classe: 'erreur',
  });
  assert.deepEqual(await lignesCourantes(), dessin);
  // Every blob URL made for an import is released.
  const urls = await dansLaPage(page, async (s) => {
    const creees = [];
    const liberees = [];
    const [creer, liberer] = [URL.createObjectURL, URL.revokeObjectURL];
    URL.createObjectURL = (o) => {
      const u = creer.call(URL, o);
      creees.push(u);
      return u;
    };
    URL.revokeObjectURL = (u) => {
      liberees.push(u);
      liberer.call(URL, u);
    };
    try {
      await s.importerImage(new Blob(['pas une image'], { type: 'image/png' }));
    } finally {
      URL.createObjectURL = creer;
      URL.revokeObjectURL = liberer;
    }
    return { creees, liberees };
  });
  assert.equal(urls.creees.length, 1);
  assert.deepEqual(urls.liberees, urls.creees);
});

test('une réponse qui arrive après le chargement d’un autre programme ne le touche pas', async () => {
  const png = [...readFileSync(ecrirePng('tard.png', 44, 11, (x, y) => (estFigure(x, y) ? NOIR : BLANC)))];
  await saisir(page, 'Salut');
  await onglet('image');
  // The picture is read, or the text rendered, but a new programme is loaded meanwhile.
  const apres = await dansLaPage(
    page,
    async (s, octets) => {
      const resultats = [];
      for (const lancer of [
        () => s.importerImage(new Blob([new Uint8Array(octets)], { type: 'image/png' })),
        () => s.texteVersDessin(),
      ]) {
        s.changerMode('texte');
        s.ecrireTexte('Salut');
        s.changerMode('image');
        const attente = lancer();
        s.charger(s.nouveauProgramme());
        await attente;
        resultats.push(s.programme.messages.map((m) => JSON.parse(JSON.stringify(m))));
      }
      return resultats;
    },
    png,
  );
  for (const messages of apres) {
    assert.ok(messages.every((m) => m.contenu.type === 'texte' && m.contenu.texte === '' && !m._image));
  }
});

test('une image importée pendant qu’on revient au texte attend dans l’onglet « Image / dessin »', async () => {
  const png = [...readFileSync(ecrirePng('pendant.png', 44, 11, (x, y) => (estFigure(x, y) ? NOIR : BLANC)))];
  await saisir(page, 'Salut');
  await onglet('image');
  const contenus = await dansLaPage(
    page,
    async (s, octets) => {
      const attente = s.importerImage(new Blob([new Uint8Array(octets)], { type: 'image/png' }));
      s.changerMode('texte');
      await attente;
      const texte = JSON.parse(JSON.stringify(s.message.contenu));
      s.changerMode('image');
      return [texte, JSON.parse(JSON.stringify(s.message.contenu))];
    },
    png,
  );
  assert.deepEqual(contenus, [
    { type: 'texte', texte: 'Salut', police: 'standard' },
    { type: 'image', lignes: FIGURE },
  ]);
});

// ---------------------------------------------------------------------------------------
// To the badge

// The data rows of the reports the stand-in received in its last opening: row r is the
// start of report 3 + r (each holds at most 64 bytes, none straddles a 256-byte mark here).
function rangeesEcrites(blocs) {
  const ecritures = readFileSync(journalUsb, 'utf8')
    .split('\n')
    .filter((l) => l.includes(' ecriture '))
    .map((l) => Buffer.from(l.split(' ').pop(), 'hex'));
  const derniers = ecritures.slice(-14);
  return derniers.slice(2, 13).map((r) => [...r.subarray(1, 1 + blocs)]);
}

test('un dessin envoyé au badge donne les blocs que décrivent ses lignes', async () => {
  const points = [[0, 0], [7, 0], [8, 1], [47, 5], [48, 6], [95, 10], [60, 3], [61, 3]];
  await chargerImage(lignesAvec(96, []));
  for (const [x, y] of points) await glisser([x, y], [x, y]);
  const lignes = await lignesCourantes();
  assert.deepEqual(lignes, lignesAvec(96, points));

  await page.click('#btn-envoyer');
  await attendreStatut('Programmation terminée. Vous pouvez débrancher votre badge.');
  await page.waitForFunction(() => !document.getElementById('modale').hidden);
  await page.click('#modale-actions button');
  // 96 columns are 12 blocks; in row r, byte b holds columns 8b to 8b + 7, bit 7 leftmost.
  const attendu = lignes.map((l) =>
    Array.from({ length: 12 }, (_, b) =>
      [...l.slice(8 * b, 8 * b + 8)].reduce((octet, c, i) => octet | (c === '#' ? 0x80 >> i : 0), 0),
    ),
  );
  assert.deepEqual(rangeesEcrites(12), attendu);
});
