// The user's work survives what ordinary days bring: a window closed (or a session ended,
// or a terminal closed) right after the last key, a second start of the application, a
// session that cannot be written, a session file this version cannot read.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { BINAIRE, demarrerAutreEcran, demarrerPret, fenetresX } from './harnais.mjs';
import { figerMinuteries, modaleOuverte, saisir } from './outils-page.mjs';
import { attendreQue as attendreDansLaPage, programme, statut } from './page-essai.mjs';
import { couvrirEcran, proprieteX } from './x11.mjs';

const dossierDonnees = (appli) => path.join(appli.dossier, 'donnees', 'com.lumivane.ledbadge');
const fichierSession = (appli) => path.join(dossierDonnees(appli), 'programmes', '_session.json');
const lireSession = (appli) => JSON.parse(readFileSync(fichierSession(appli), 'utf8'));

async function attendreQue(condition, message, delai = 15_000) {
  const limite = Date.now() + delai;
  while (!(await condition())) {
    if (Date.now() > limite) throw new Error(message);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// Another start of the program with the same environment (and `autres` variables):
// { code, signal, sortie }.
function relancer(appli, delai = 30_000, autres = {}) {
  return new Promise((resoudre, rejeter) => {
    const env = { ...appli.environnement, ...autres };
    const enfant = spawn(BINAIRE, [], { env, cwd: appli.dossier, stdio: ['ignore', 'pipe', 'pipe'] });
    let sortie = '';
    enfant.stdout.on('data', (m) => (sortie += m));
    enfant.stderr.on('data', (m) => (sortie += m));
    const minuterie = setTimeout(() => {
      enfant.kill('SIGKILL');
      rejeter(new Error(`la deuxième fenêtre ne s'est pas arrêtée : ${sortie}`));
    }, delai);
    enfant.once('exit', (code, signal) => {
      clearTimeout(minuterie);
      resoudre({ code, signal, sortie });
    });
  });
}

for (const signal of ['SIGTERM', 'SIGHUP']) {
  test(`${signal} au groupe juste après la dernière touche : la modification est enregistrée`, async () => {
    const appli = await demarrerPret({ nom: `fermeture-${signal}` });
    try {
      const { page } = appli;
      // The page's own 600 ms save never comes: only the close can write the edit.
      await figerMinuteries(page);
      await saisir(page, 'Au revoir');
      // Commands are answered in order: once this one is, the page's hand-over is in.
      await page.evaluate(() => window.hote.invoquer('version'));
      assert.notEqual(lireSession(appli).messages[0].contenu.texte, 'Au revoir', 'pas encore enregistrée');

      appli.navigateur.disconnect();
      // As at logout: the whole group, the web engine's helpers included, at once.
      process.kill(-appli.application.pid, signal);
      const fin = await appli.application.fin;
      assert.deepEqual(fin, { code: 0, signal: null });
      const session = lireSession(appli);
      assert.equal(session.messages[0].contenu.texte, 'Au revoir');
      assert.equal(session.messages.length, 8);
    } finally {
      await appli.arreter();
    }
  });
}

test('fermer après un enregistrement déjà fait n’écrit rien de plus', async () => {
  const appli = await demarrerPret({ nom: 'fermeture-enregistree' });
  try {
    const { page } = appli;
    await saisir(page, 'Déjà là');
    await attendreQue(
      () => existsSync(fichierSession(appli)) && lireSession(appli).messages[0].contenu.texte === 'Déjà là',
      'la session n’a pas été enregistrée',
    );
    const avant = statSync(fichierSession(appli));
    appli.navigateur.disconnect();
    process.kill(appli.application.pid, 'SIGTERM');
    assert.deepEqual(await appli.application.fin, { code: 0, signal: null });
    // A new write would have replaced the file by another one.
    const apres = statSync(fichierSession(appli));
    assert.equal(apres.ino, avant.ino);
    assert.equal(apres.mtimeMs, avant.mtimeMs);
  } finally {
    await appli.arreter();
  }
});

test('un deuxième lancement met la première fenêtre au premier plan et se termine', async () => {
  const appli = await demarrerPret({ nom: 'instance-premiere' });
  try {
    const { page } = appli;
    // The user turned to another program, whose window covers ours.
    const titres = async () => (await fenetresX(appli.affichage)).map((f) => f.titre);
    const decouvrir = await couvrirEcran(appli.affichage, 'Autre programme');
    try {
      assert.equal((await titres()).at(-1), 'Autre programme');

      const seconde = await relancer(appli);
      assert.deepEqual([seconde.code, seconde.signal], [0, null], seconde.sortie);
      assert.match(seconde.sortie, /Lumivane LED Badge est déjà ouvert : sa fenêtre passe au premier plan\./);
      await attendreQue(async () => (await titres()).at(-1) === 'Lumivane LED Badge', 'la fenêtre n’est pas passée devant');
    } finally {
      decouvrir();
    }
  } finally {
    await appli.arreter();
  }
});

test('un deuxième lancement passe son identifiant de démarrage X11 à la fenêtre, qui le porte', async () => {
  const appli = await demarrerPret({ nom: 'instance-identifiant' });
  try {
    const titre = 'Lumivane LED Badge';
    assert.equal(await proprieteX(appli.affichage, titre, '_NET_STARTUP_ID'), null, 'aucun au départ');
    // As a launcher gives it: the launch's X server time after _TIME.
    const identifiant = 'lanceur-1-hote-lumivane-2_TIME4242';
    const seconde = await relancer(appli, 30_000, { DESKTOP_STARTUP_ID: identifiant });
    assert.deepEqual([seconde.code, seconde.signal], [0, null], seconde.sortie);
    assert.match(seconde.sortie, /Lumivane LED Badge est déjà ouvert : sa fenêtre passe au premier plan\./);
    // The window manager activates a mapped window whose startup id changes.
    assert.equal(await proprieteX(appli.affichage, titre, '_NET_STARTUP_ID'), identifiant);

    // One that would not be a single printable word is not handed over: the window keeps
    // the one it has, and still comes forward.
    for (const mauvais of ['deux mots_TIME1', `long-${'x'.repeat(200)}`]) {
      const autre = await relancer(appli, 30_000, { DESKTOP_STARTUP_ID: mauvais });
      assert.deepEqual([autre.code, autre.signal], [0, null], autre.sortie);
      assert.match(autre.sortie, /sa fenêtre passe au premier plan\./);
      assert.equal(await proprieteX(appli.affichage, titre, '_NET_STARTUP_ID'), identifiant, mauvais);
    }
  } finally {
    await appli.arreter();
  }
});

test('un deuxième lancement sur un autre affichage nomme celui où la fenêtre est ouverte', async () => {
  const appli = await demarrerPret({ nom: 'instance-affichage' });
  const autre = await demarrerAutreEcran();
  try {
    const seconde = await relancer(appli, 30_000, { DISPLAY: autre.affichage });
    assert.deepEqual([seconde.code, seconde.signal], [0, null], seconde.sortie);
    assert.ok(
      seconde.sortie.includes(
        `Lumivane LED Badge est déjà ouvert sur l'affichage ${appli.affichage} : sa fenêtre y passe au premier plan.`,
      ),
      seconde.sortie,
    );
    assert.equal((await fenetresX(autre.affichage)).length, 0, 'rien ne s’ouvre sur l’autre affichage');
  } finally {
    await autre.arreter();
    await appli.arreter();
  }
});

test('une première fenêtre figée : la deuxième ne démarre pas sur la même session et le dit', async () => {
  const premiere = await demarrerPret({ nom: 'instance-figee' });
  let seconde = null;
  try {
    await saisir(premiere.page, 'Première');
    await attendreQue(
      () => existsSync(fichierSession(premiere)) && lireSession(premiere).messages[0].contenu.texte === 'Première',
      'la session n’a pas été enregistrée',
    );
    const avant = await fenetresX(premiere.affichage);
    process.kill(premiere.application.pid, 'SIGSTOP');
    seconde = spawn(BINAIRE, [], {
      env: premiere.environnement,
      cwd: premiere.dossier,
      stdio: ['ignore', 'pipe', 'pipe'],
      detached: true,
    });
    let sortie = '';
    seconde.stderr.on('data', (m) => (sortie += m));
    seconde.stdout.on('data', (m) => (sortie += m));
    const phrase =
      'Lumivane LED Badge est déjà ouvert, mais sa fenêtre ne répond pas : fermez-la, puis relancez Lumivane LED Badge.';
    await attendreQue(() => sortie.includes(phrase) || seconde.exitCode !== null, `rien n’est dit : ${sortie}`, 30_000);
    assert.ok(sortie.includes(phrase), sortie);
    // The same sentence in a box, for a start from the desktop menu, where no one reads
    // standard error.
    await attendreQue(async () => (await fenetresX(premiere.affichage)).length > avant.length, 'aucune boîte');
    assert.equal(seconde.exitCode, null, 'la boîte attend l’utilisateur');
    assert.equal(lireSession(premiere).messages[0].contenu.texte, 'Première');
  } finally {
    if (seconde && seconde.exitCode === null) {
      const fin = new Promise((r) => seconde.once('exit', r));
      process.kill(-seconde.pid, 'SIGKILL');
      await fin;
    }
    process.kill(premiere.application.pid, 'SIGCONT');
    await premiere.arreter();
  }
});

test('une fenêtre arrêtée net ne laisse rien qui bloque le démarrage suivant', async () => {
  const premiere = await demarrerPret({ nom: 'instance-tuee' });
  let suivante = null;
  try {
    process.kill(premiere.application.pid, 'SIGKILL');
    await premiere.application.fin;
    // Its socket file is still there: nobody listens on it any more.
    suivante = await demarrerPret({
      nom: 'instance-suivante',
      environnement: {
        DISPLAY: premiere.affichage,
        XDG_DATA_HOME: premiere.environnement.XDG_DATA_HOME,
        XDG_RUNTIME_DIR: premiere.environnement.XDG_RUNTIME_DIR,
      },
    });
    assert.equal(await suivante.page.evaluate(() => window.hote.invoquer('version')), '1.0.0');
    // And it answers the start after it.
    const apres = await relancer(suivante);
    assert.deepEqual([apres.code, apres.signal], [0, null], apres.sortie);
    assert.match(apres.sortie, /Lumivane LED Badge est déjà ouvert : sa fenêtre passe au premier plan\./);
  } finally {
    await suivante?.arreter();
    await premiere.arreter();
  }
});

test('un enregistrement de la session qui échoue reste signalé, jusqu’au suivant qui réussit', async () => {
  // The data folder is a file: no programmes folder can be made in it.
  const appli = await demarrerPret({
    nom: 'sauvegarde-refusee',
    preparer: (dossier) => writeFileSync(path.join(dossier, 'donnees', 'com.lumivane.ledbadge'), 'pas un dossier'),
  });
  try {
    const { page } = appli;
    const alerte = () => page.$eval('#alerte-sauvegarde', (e) => (e.hidden ? null : e.textContent));
    await saisir(page, 'Perdu ?');
    // The save of the whole text is under way (an earlier burst's refusal may already show
    // the warning), so no save of it is still to come once the folder can be made again.
    await attendreDansLaPage(page, (s) => !s.sauvegardeEnAttente, { timeout: 10_000 });
    await page.waitForFunction(() => !document.getElementById('alerte-sauvegarde').hidden, { timeout: 10_000 });
    assert.equal(
      await alerte(),
      "Votre travail n'est pas enregistré : Impossible de créer le dossier des programmes. " +
        'Nouvel essai à la prochaine modification.',
    );

    // A named save refused too: the working programme keeps its name.
    await page.click('#btn-enregistrer');
    await modaleOuverte(page, 'Enregistrer le programme');
    await page.keyboard.type('Refusé');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('statut-texte').classList.contains('erreur'));
    assert.deepEqual(await statut(page), { texte: 'Impossible de créer le dossier des programmes.', classe: 'erreur' });
    assert.notEqual(await alerte(), null, 'l’alerte reste tant que rien n’est enregistré');

    // The folder can be made again: the next change is saved and the warning goes.
    rmSync(dossierDonnees(appli));
    await page.click('#saisie');
    await page.keyboard.type('!');
    await page.waitForFunction(() => document.getElementById('alerte-sauvegarde').hidden, { timeout: 10_000 });
    const session = lireSession(appli);
    assert.equal(session.messages[0].contenu.texte, 'Perdu ?!');
    assert.equal(session.nom, '', 'le nom refusé n’a pas été pris');
  } finally {
    await appli.arreter();
  }
});

test('une session illisible est mise de côté, dite une fois, et jamais remplacée', async () => {
  // Written by a newer version: a font this one does not know.
  const illisible = JSON.stringify(
    {
      nom: 'Demain',
      messages: [{ contenu: { type: 'texte', texte: 'Gardez-moi', police: 'future' }, effet: 'gauche', vitesse: 4 }],
    },
    null,
    2,
  );
  const appli = await demarrerPret({
    nom: 'session-illisible',
    preparer: (dossier) => {
      const programmes = path.join(dossier, 'donnees', 'com.lumivane.ledbadge', 'programmes');
      mkdirSync(programmes, { recursive: true });
      writeFileSync(path.join(programmes, '_session.json'), illisible);
    },
  });
  try {
    const { page } = appli;
    const { texte, classe } = await statut(page);
    assert.equal(classe, 'erreur');
    const m = /^La session enregistrée n'a pas pu être lue : elle a été mise de côté dans « (.+) »\. Le travail repart d'un programme vide\.$/.exec(texte);
    assert.ok(m, texte);
    const ecartee = m[1];
    assert.equal(path.dirname(ecartee), path.dirname(fichierSession(appli)));
    assert.equal(readFileSync(ecartee, 'utf8'), illisible);
    assert.equal((await programme(page)).messages.every((x) => x.contenu.texte === ''), true);
    assert.equal(existsSync(fichierSession(appli)), false, 'rien n’est écrit avant une modification');

    await saisir(page, 'Nouveau');
    await attendreQue(() => existsSync(fichierSession(appli)), 'la nouvelle session n’a pas été enregistrée');
    assert.equal(lireSession(appli).messages[0].contenu.texte, 'Nouveau');
    assert.equal(readFileSync(ecartee, 'utf8'), illisible);
  } finally {
    await appli.arreter();
  }
});
