// The pictures of the window kept in docs/captures/ (the README shows them, and they are
// what a software centre would show once they are served from a web address), taken from
// the screen of the real window in French and in English, with a programme a person would
// make. `make captures` (LUMIVANE_CAPTURES=ecrire) writes them again; otherwise the committed
// ones are checked against the window as it is now. The window's minimum size is also the
// one the AppStream metadata announces to software centres.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { after, test } from 'node:test';

import { ecrirePng, lirePng, lireXwd } from './capture.mjs';
import { BADGE } from './etats.mjs';
import { demarrerPret, fenetresX } from './harnais.mjs';
import { chargerProgramme, messageImage, messageTexte, programmeDe } from './page-essai.mjs';
import { attendre } from './outils-page.mjs';
import { ecarterPointeur, tailleMinimaleX } from './x11.mjs';

const SOURCE = path.resolve(import.meta.dirname, '../..');
const DOSSIER = path.join(SOURCE, 'docs/captures');
const ECRIRE = process.env.LUMIVANE_CAPTURES === 'ecrire';
const TITRE = 'Lumivane LED Badge';
const fichierCapture = (langue) => path.join(DOSSIER, `fenetre-${langue}.png`);

const COEUR = [
  '...........',
  '..##...##..',
  '.####.####.',
  '###########',
  '###########',
  '###########',
  '.#########.',
  '..#######..',
  '...#####...',
  '....###....',
  '.....#.....',
];
// What a person would write in each language: a welcome, a stand number, a drawing.
const PROGRAMMES = {
  fr: programmeDe(
    messageTexte('Bienvenue au salon !'),
    messageTexte('Stand B14', { police: 'grand', effet: 'fixe' }),
    messageImage(COEUR, { clignotement: true }),
  ),
  en: programmeDe(
    messageTexte('Welcome to the show!'),
    messageTexte('Booth B14', { police: 'grand', effet: 'fixe' }),
    messageImage(COEUR, { clignotement: true }),
  ),
};

let appli;
after(async () => {
  await appli?.arreter();
});

// The window as the screen shows it: the frame buffer of the harness's own Xvfb, cut to the
// window, once the page has drawn its programme.
async function capturer(langue) {
  appli = await demarrerPret({ nom: `captures-${langue}`, scenario: `${BADGE}\n`, environnement: { LANGUAGE: langue } });
  try {
    await chargerProgramme(appli.page, PROGRAMMES[langue]);
    assert.equal(await appli.page.evaluate(() => document.documentElement.lang), langue);
    // The stand-in badge is plugged in: the indicator says so once the page has asked.
    await appli.page.waitForFunction(() => document.getElementById('etat-badge').dataset.etat === 'connecte');
    const fenetre = (await fenetresX(appli.affichage)).find((f) => f.titre === TITRE && f.largeur > 1);
    assert.ok(fenetre, `aucune fenêtre « ${TITRE} »`);
    // The pointer out of the picture, and a few frames for the page to reach the screen.
    await ecarterPointeur(appli.affichage);
    await attendre(1500);
    const ecran = lireXwd(path.join(appli.dossierEcran, 'Xvfb_screen0'));
    const minimum = await tailleMinimaleX(appli.affichage, TITRE);
    return { fenetre, ecran, minimum };
  } finally {
    await appli.arreter();
    appli = null;
  }
}

// Pixels of the window's region of the screen that are not the page's background: a window
// that has not drawn yet is one flat colour.
function couleursDistinctes({ largeur, rgb }, zone) {
  const vues = new Set();
  for (let y = zone.y; y < zone.y + zone.hauteur; y += 7) {
    for (let x = zone.x; x < zone.x + zone.largeur; x += 7) {
      const i = (y * largeur + x) * 3;
      vues.add((rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2]);
    }
  }
  return vues.size;
}

// The values of <display_length> in the metadata template, by side.
function longueursAnnoncees() {
  const xml = readFileSync(path.join(SOURCE, 'packaging/com.lumivane.ledbadge.metainfo.xml.in'), 'utf8');
  const recommande = xml.match(/<recommends>([^]*?)<\/recommends>/)?.[1] ?? '';
  return Object.fromEntries(
    [...recommande.matchAll(/<display_length compare="ge" side="(\w+)">(\d+)<\/display_length>/g)].map(([, cote, valeur]) => [
      cote,
      Number(valeur),
    ]),
  );
}

for (const langue of ['fr', 'en']) {
  test(`capture de la fenêtre en ${langue === 'fr' ? 'français' : 'anglais'}`, async (t) => {
    if (!process.env.LUMIVANE_BINAIRE) throw new Error('LUMIVANE_BINAIRE : chemin du binaire de l’application manquant');
    if (process.env.DISPLAY) {
      t.skip('la capture lit l’écran du Xvfb que le banc démarre lui-même (DISPLAY est défini)');
      return;
    }
    const { fenetre, ecran, minimum } = await capturer(langue);
    assert.ok(couleursDistinctes(ecran, fenetre) > 20, 'la fenêtre n’a rien dessiné');

    // Software centres are told the smallest screen the window fits on.
    assert.ok(minimum, 'la fenêtre ne donne pas de taille minimale');
    assert.deepEqual(longueursAnnoncees(), {
      longest: Math.max(minimum.largeur, minimum.hauteur),
      shortest: Math.min(minimum.largeur, minimum.hauteur),
    });

    const fichier = fichierCapture(langue);
    if (ECRIRE) {
      mkdirSync(DOSSIER, { recursive: true });
      ecrirePng(fichier, ecran, fenetre);
      t.diagnostic(`${path.relative(SOURCE, fichier)} : ${fenetre.largeur} × ${fenetre.hauteur}`);
    }
    assert.ok(existsSync(fichier), `${fichier} absent : make captures`);
    const garde = lirePng(fichier);
    assert.deepEqual(
      [garde.largeur, garde.hauteur],
      [fenetre.largeur, fenetre.hauteur],
      `${path.relative(SOURCE, fichier)} n’a plus la taille de la fenêtre : make captures`,
    );
    assert.ok(couleursDistinctes(garde, { x: 0, y: 0, largeur: garde.largeur, hauteur: garde.hauteur }) > 20);
  });
}
