// The shell around the page: the window, the bridge, the shell's own rejections and the
// content-security policy.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { lireXwd, ecrirePng } from './capture.mjs';
import { ARTEFACTS, demarrer, fenetresX } from './harnais.mjs';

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

test('capture de la fenêtre dans les artefacts', async () => {
  const page = path.join(ARTEFACTS, 'page.png');
  await appli.page.screenshot({ path: page });
  assert.ok(existsSync(page));
  if (appli.dossierEcran) {
    const ecran = lireXwd(path.join(appli.dossierEcran, 'Xvfb_screen0'));
    const [fenetre] = (await fenetresX(appli.affichage)).filter((f) => f.titre === 'Lumivane LED Badge' && f.largeur > 1);
    const fichier = path.join(ARTEFACTS, 'fenetre.png');
    ecrirePng(fichier, ecran, fenetre);
    assert.ok(existsSync(fichier));
  }
});
