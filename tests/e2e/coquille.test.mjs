// The shell around the page: the window, the bridge, the shell's own rejections and the
// content-security policy.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { ecrirePng, lirePng, lireXwd } from './capture.mjs';
import { ARTEFACTS, demarrer, fenetresX } from './harnais.mjs';
import { attendrePret } from './page-essai.mjs';

let appli;
before(async () => {
  appli = await demarrer({ nom: 'coquille' });
});
after(async () => {
  await appli?.arreter();
});

test('une fenêtre « Lumivane LED Badge » de 1180 × 800, centrée', async () => {
  const fenetres = (await fenetresX(appli.affichage)).filter(
    (f) => f.titre === 'Lumivane LED Badge' && f.largeur > 1 && f.hauteur > 1,
  );
  assert.equal(fenetres.length, 1, JSON.stringify(fenetres));
  const [fenetre] = fenetres;
  assert.deepEqual([fenetre.largeur, fenetre.hauteur], [1180, 800]);
  if (appli.dossierEcran) {
    // Our own 1920 × 1080 screen, without a window manager: centred exactly.
    assert.deepEqual([fenetre.x, fenetre.y], [(1920 - 1180) / 2, (1080 - 800) / 2]);
  }
});

test('la page est servie par le schéma de l’application', async () => {
  assert.equal(appli.page.url(), 'lumivane://app/index.html');
  assert.equal(await appli.page.title(), 'Lumivane LED Badge');
});

test('version répond « 1.0.0 », quels que soient les arguments', async () => {
  const reponses = await appli.page.evaluate(() =>
    Promise.all([
      window.hote.invoquer('version', {}),
      window.hote.invoquer('version'),
      window.hote.invoquer('version', { message: 3 }),
    ]),
  );
  assert.deepEqual(reponses, ['1.0.0', '1.0.0', '1.0.0']);
});

test('rendre de Bonjour : 41 colonnes', async () => {
  const rendu = await appli.page.evaluate(() =>
    window.hote.invoquer('rendre', {
      message: { contenu: { type: 'texte', texte: 'Bonjour', police: 'standard' }, effet: 'gauche' },
    }),
  );
  assert.deepEqual(Object.keys(rendu), ['largeur', 'lignes', 'mot_coupe']);
  assert.equal(rendu.largeur, 41);
  assert.equal(rendu.lignes.length, 11);
  assert.ok(rendu.lignes.every((ligne) => ligne.length === 41 && /^[#.]+$/.test(ligne)));
  assert.equal(rendu.mot_coupe, null);
});

// The rejection value, or a failure of the test if the promise resolved.
function rejet(page, commande, args) {
  return page.evaluate(
    (c, a) =>
      window.hote.invoquer(c, a).then(
        (valeur) => ({ resolue: valeur }),
        (raison) => ({ rejet: raison }),
      ),
    commande,
    args,
  );
}

test('les rejets de la coquille arrivent comme des phrases', async () => {
  assert.deepEqual(await rejet(appli.page, 'afficher', {}), {
    rejet: 'Commande inconnue : « afficher ».',
  });
  assert.deepEqual(await rejet(appli.page, 'Version', {}), {
    rejet: 'Commande inconnue : « Version ».',
  });
  assert.deepEqual(
    await rejet(appli.page, 'rendre', { message: { contenu: { type: 'texte', texte: 'a' }, effet: 'spirale' } }),
    { rejet: 'Argument « message » manquant ou invalide pour la commande « rendre ».' },
  );
  assert.deepEqual(await rejet(appli.page, 'rendre', {}), {
    rejet: 'Argument « message » manquant ou invalide pour la commande « rendre ».',
  });
});

test('une réponse de la coquille arrive à chaque appel, dans l’ordre des identifiants', async () => {
  const reponses = await appli.page.evaluate(() => {
    const appels = [];
    for (let i = 0; i < 50; i++) {
      const image = { type: 'image', lignes: ['#'.repeat(i + 1)] };
      appels.push(window.hote.invoquer('rendre', { message: { contenu: image } }).then((r) => r.largeur));
    }
    return Promise.all(appels);
  });
  assert.deepEqual(reponses, Array.from({ length: 50 }, (_, i) => i + 1));
});

test('la politique de sécurité du contenu est en vigueur : un script en ligne ne s’exécute pas', async () => {
  const resultat = await appli.page.evaluate(async () => {
    const violations = [];
    document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective));
    const script = document.createElement('script');
    script.textContent = 'window.scriptEnLigne = true;';
    document.body.appendChild(script);
    await new Promise((r) => setTimeout(r, 100));
    return { execute: window.scriptEnLigne === true, violations };
  });
  assert.equal(resultat.execute, false);
  assert.ok(resultat.violations.some((d) => d.startsWith('script-src')), JSON.stringify(resultat.violations));
});

// Points of the window, in its own pixels, and the colour a person sees there once the page
// has started: the badge preview's dark background and unlit LEDs, and the page's own
// colours around it. A blank window, or the page without its style sheet, fails.
async function pointsAttendus(page) {
  await attendrePret(page);
  return page.evaluate(() => {
    const boite = (selecteur) => document.querySelector(selecteur).getBoundingClientRect();
    const d = window.devicePixelRatio;
    const point = (nom, x, y, couleur) => ({ nom, x: Math.round(x * d), y: Math.round(y * d), couleur });
    const apercu = boite('#apercu');
    // The canvas is drawn at 16 pixels a LED and shown scaled.
    const cellule = apercu.width / 44;
    const carte = boite('#carte-apercu');
    const suivante = boite('#carte-contenu');
    const envoyer = boite('#btn-envoyer');
    const choisi = boite('.message-item.selection');
    return [
      point('fond de l’aperçu, en haut à gauche', apercu.left + 2, apercu.top + 2, [0x14, 0x16, 0x1d]),
      point('fond de l’aperçu, en bas à droite', apercu.right - 3, apercu.bottom - 3, [0x14, 0x16, 0x1d]),
      point('LED éteinte de l’aperçu', apercu.left + 21.5 * cellule, apercu.top + 5.5 * cellule, [0x2a, 0x24, 0x22]),
      point('fond entre deux cartes', carte.left + 30, (carte.bottom + suivante.top) / 2, [0xf4, 0xf5, 0xf8]),
      point('carte de l’aperçu', carte.left + 6, (carte.top + carte.bottom) / 2, [0xff, 0xff, 0xff]),
      point('bouton d’envoi', envoyer.left + 6, (envoyer.top + envoyer.bottom) / 2, [0xff, 0x7a, 0x1a]),
      point('message choisi', choisi.right - 5, (choisi.top + choisi.bottom) / 2, [0xff, 0xf1, 0xe6]),
    ];
  });
}

// The points of a picture whose colour is not the expected one (within 3 per channel).
function ecarts(image, points) {
  return points.flatMap(({ nom, x, y, couleur }) => {
    const dedans = x >= 0 && x < image.largeur && y >= 0 && y < image.hauteur;
    if (!dedans) return [`${nom} (${x}, ${y}) : hors de l’image`];
    const i = 3 * (y * image.largeur + x);
    const vu = [...image.rgb.subarray(i, i + 3)];
    const proche = vu.every((c, k) => Math.abs(c - couleur[k]) <= 3);
    return proche ? [] : [`${nom} (${x}, ${y}) : ${vu} au lieu de ${couleur}`];
  });
}

test('capture de la fenêtre : l’aperçu sombre et les couleurs de la page à leur place', async () => {
  const points = await pointsAttendus(appli.page);
  const page = path.join(ARTEFACTS, 'page.png');
  // As shown: puppeteer's default capture lays the page out again at its full size, without
  // the editor column's scroll bar, which moves the preview by half the bar's width.
  await appli.page.screenshot({ path: page, captureBeyondViewport: false });
  const image = lirePng(page);
  const taille = await appli.page.evaluate(() => [innerWidth, innerHeight].map((v) => v * devicePixelRatio));
  assert.deepEqual([image.largeur, image.hauteur], taille);
  assert.deepEqual(ecarts(image, points), []);
  if (appli.dossierEcran) {
    // The screen itself, as the window shows it: the frame buffer of our Xvfb, which may
    // trail the page by a frame or two.
    const fenetres = await fenetresX(appli.affichage);
    const fenetre = fenetres.find((f) => f.titre === 'Lumivane LED Badge' && f.largeur > 1);
    const fichier = path.join(ARTEFACTS, 'fenetre.png');
    let restants;
    for (let essai = 0; essai < 20; essai++) {
      ecrirePng(fichier, lireXwd(path.join(appli.dossierEcran, 'Xvfb_screen0')), fenetre);
      restants = ecarts(lirePng(fichier), points);
      if (restants.length === 0) break;
      await new Promise((r) => setTimeout(r, 250));
    }
    assert.deepEqual(restants, []);
  }
});
