// The user's work survives what ordinary days bring: a window closed (or a session ended,
// or a terminal closed) right after the last key, a second start of the application, a
// session that cannot be written, a session file this version cannot read.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { BINAIRE, demarrerPret, fenetresX } from './harnais.mjs';
import { figerMinuteries, modaleOuverte, saisir } from './outils-page.mjs';
import { attendreQue as attendreDansLaPage, programme, statut } from './page-essai.mjs';
import { couvrirEcran } from './x11.mjs';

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

// Another start of the program with the same environment: { code, signal, sortie }.
function relancer(appli, delai = 30_000) {
  return new Promise((resoudre, rejeter) => {
    const enfant = spawn(BINAIRE, [], { env: appli.environnement, cwd: appli.dossier, stdio: ['ignore', 'pipe', 'pipe'] });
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

test('une première fenêtre qui ne répond plus n’empêche pas la deuxième de démarrer', async () => {
  const premiere = await demarrerPret({ nom: 'instance-figee' });
  let seconde = null;
  try {
    process.kill(premiere.application.pid, 'SIGSTOP');
    seconde = await demarrerPret({
      nom: 'instance-seconde',
      environnement: { DISPLAY: premiere.affichage, XDG_DATA_HOME: path.join(premiere.dossier, 'donnees') },
    });
    assert.equal(await seconde.page.evaluate(() => window.hote.invoquer('version')), '1.0.0');
  } finally {
    process.kill(premiere.application.pid, 'SIGCONT');
    await seconde?.arreter();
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
