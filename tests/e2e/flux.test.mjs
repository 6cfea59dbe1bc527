// The page's flows in the real application, with the stand-in hidapi library in front of
// the real one: start-up from the session, memory gauge, badge indicator, sending (real,
// failed, debug), named programmes, files, help and About, and names holding HTML.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, afterEach, before, beforeEach, test } from 'node:test';

import { demarrer } from './harnais.mjs';
import { basculerDebug, cliquerDansLaModale, figerMinuteries, modaleOuverte } from './outils-page.mjs';
import {
  attendrePret,
  attendreQue,
  changerDebug,
  chargerProgramme,
  dansLaPage,
  debug,
  ecrireStatut,
  message,
  messageImage,
  messageTexte,
  nommerProgramme,
  programme,
  programmeMoteur,
  programmeNeuf,
  programmePropre,
  rafraichirListeProgrammes,
  statut,
} from './page-essai.mjs';

const BADGE = 'appareil 0483 5750 /dev/hidraw3';
const AUTRE_BADGE = 'appareil 0483 5750 /dev/hidraw4';
const CLAVIER = 'appareil 046d c52b /dev/hidraw0';
const PIEGE = '<img src=x onerror=alert(1)>';
const TEXTE_DEPART = 'Branchez votre badge, écrivez vos messages puis appuyez sur « Envoyer au badge ».';
const TEXTE_TROP_LONG =
  'Vos messages sont trop longs pour la mémoire du badge (environ 80 caractères au total). ' +
  'Raccourcissez-les ou décochez « Envoyer » sur un message.';
const TEXTE_AUCUN_BADGE = 'Aucun badge détecté. Branchez votre badge LED sur un port USB.';

let appli;
let page;
let dossierUsb;
let journalUsb;
let programmes;
let alertes = 0;

function scenario(...lignes) {
  return [`journal ${journalUsb}`, ...lignes, ''].join('\n');
}

const changerScenario = (...lignes) => appli.changerScenario(scenario(...lignes));

function ecrituresUsb() {
  if (!existsSync(journalUsb)) return 0;
  return readFileSync(journalUsb, 'utf8')
    .split('\n')
    .filter((ligne) => ligne.split(' ')[2] === 'ecriture').length;
}

// Records every command of the page in `window.__appels` ({ commande, args, debut, fin },
// times of the page's clock) and lets a test replace the answer of a command through
// `window.__remplacer[commande]` = { valeur } or { rejet }.
async function espionner() {
  await page.evaluate(() => {
    if (!window.__original) window.__original = window.hote.invoquer;
    const original = window.__original;
    window.__appels = [];
    window.__remplacer = {};
    window.hote.invoquer = function (commande, args) {
      const appel = { commande, args: JSON.parse(JSON.stringify(args ?? {})), debut: performance.now(), fin: null };
      window.__appels.push(appel);
      const remplace = window.__remplacer[commande];
      const reponse = !remplace
        ? original.call(this, commande, args)
        : 'rejet' in remplace
          ? Promise.reject(remplace.rejet)
          : Promise.resolve(remplace.valeur);
      reponse.then(
        () => (appel.fin = performance.now()),
        () => (appel.fin = performance.now()),
      );
      return reponse;
    };
  });
}

const appels = (commande) => page.evaluate((c) => window.__appels.filter((a) => a.commande === c), commande);
const texte = (selecteur) => page.$eval(selecteur, (e) => e.textContent);
const statutAffiche = () => statut(page);
// Keeps every text the status line shows from now on in `window.__statuts`.
function suivreStatut() {
  return page.evaluate(() => {
    window.__statuts = [];
    const ligne = document.getElementById('statut-texte');
    new MutationObserver(() => {
      const [dernier] = window.__statuts.slice(-1);
      const vu = [ligne.textContent, ligne.className];
      if (!dernier || dernier[0] !== vu[0] || dernier[1] !== vu[1]) window.__statuts.push(vu);
    }).observe(ligne, { childList: true, characterData: true, subtree: true, attributes: true });
  });
}
const modaleVisible = () => page.$eval('#modale', (e) => !e.hidden);

async function attendreModale(titre) {
  await modaleOuverte(page, titre, 15000);
  return page.evaluate(() => ({
    corps: document.getElementById('modale-corps').textContent,
    paragraphes: [...document.querySelectorAll('#modale-corps p')].map((p) => ({
      texte: p.textContent,
      petit: p.classList.contains('petit'),
    })),
    boutons: [...document.querySelectorAll('#modale-actions button')].map((b) => ({
      libelle: b.textContent,
      principal: b.classList.contains('principal'),
    })),
  }));
}

const repondre = (libelle) => cliquerDansLaModale(page, libelle);

const image = (largeur) => messageImage(new Array(11).fill('#'.repeat(largeur)));

// Loads a programme through the page and waits for its eight renders and its gauge.
async function charger(p) {
  const avant = (await appels('capacite')).length;
  await chargerProgramme(page, p);
  await attendreCapacite(avant + 1);
}

// Until `n` memory queries have been answered and none is pending.
// Asks `condition` again every 50 ms, from here rather than from the page, whose timers a
// test may hold; fails after 6 s.
async function jusqua(condition) {
  for (let essai = 0; essai < 120; essai++) {
    if (await condition()) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('condition jamais remplie');
}

async function attendreCapacite(n) {
  await attendreQue(
    page,
    (s, k) => {
      const c = window.__appels.filter((a) => a.commande === 'capacite');
      return !s.capaciteEnAttente && c.length >= k && c.every((a) => a.fin !== null);
    },
    { timeout: 5000 },
    n,
  );
  // The page's own answer handler runs right after the recorder's.
  await page.evaluate(() => new Promise((r) => setTimeout(r, 0)));
}

before(async () => {
  dossierUsb = mkdtempSync(path.join(os.tmpdir(), 'lumivane-flux-usb-'));
  journalUsb = path.join(dossierUsb, 'usb.log');
  appli = await demarrer({ nom: 'flux', scenario: scenario(CLAVIER, BADGE) });
  page = appli.page;
  page.on('dialog', (d) => {
    alertes += 1;
    d.dismiss().catch(() => {});
  });
  programmes = path.join(appli.dossier, 'donnees', 'com.lumivane.ledbadge', 'programmes');
  await attendrePret(page);
});
after(async () => {
  await appli?.arreter();
  if (dossierUsb) rmSync(dossierUsb, { recursive: true, force: true });
});
// A failed test may leave a box open: close it so that the next test starts clean.
afterEach(async () => {
  await dansLaPage(page, (s) => {
    for (let i = 0; i < 5 && !document.getElementById('modale').hidden; i++) {
      document.querySelector('#modale-actions button:first-child')?.click();
    }
    s.debug = false;
    document.getElementById('bandeau-debug').hidden = true;
  });
});
beforeEach(async () => {
  await espionner();
  await charger({ nom: '', messages: [] });
  await ecrireStatut(page, '');
});

// Reloads the page: its start-up runs again.
async function relancer() {
  await page.reload();
  await attendrePret(page);
}

test('démarrage : la session rend les 8 messages, la liste est remplie, le premier état du badge ne dit rien', async () => {
  const messages = Array.from({ length: 8 }, (_, k) =>
    messageTexte(`Msg ${k + 1}`, { effet: k === 7 ? 'fixe' : 'gauche' }),
  );
  // No pending save of this page may overwrite the file written below.
  await attendreQue(page, (s) => !s.sauvegardeEnAttente);
  writeFileSync(path.join(programmes, '_session.json'), JSON.stringify({ nom: 'Salon', messages }, null, 2));
  writeFileSync(path.join(programmes, 'Zoo.json'), JSON.stringify({ nom: 'Zoo', messages: [] }));
  await relancer();

  const p = await programmePropre(page);
  assert.equal(p.nom, 'Salon');
  assert.deepEqual(
    p.messages.map((m) => [m.contenu.texte, m.effet]),
    messages.map((m) => [m.contenu.texte, m.effet]),
  );
  assert.equal(await texte('.message-item[data-k="7"] .info'), '■ vitesse 4');
  assert.equal(await page.$eval('#saisie', (e) => e.value), 'Msg 1');
  await page.waitForFunction(() => document.getElementById('liste-programmes').options.length === 2);
  assert.deepEqual(
    await page.$$eval('#liste-programmes option', (os) => os.map((o) => [o.value, o.textContent])),
    [['', '— Choisir —'], ['Zoo', 'Zoo']],
  );
  assert.equal(await page.$eval('#liste-programmes', (e) => e.value), '');
  // The first badge answer sets the indicator and leaves the start sentence alone.
  await page.waitForFunction(() => document.getElementById('etat-badge').dataset.etat === 'connecte');
  assert.equal(await texte('#etat-texte'), 'Badge connecté');
  assert.deepEqual(await statutAffiche(), { texte: TEXTE_DEPART, classe: '' });
  // The gauge follows the loaded session once its memory query has answered.
  await page.waitForFunction(() => document.getElementById('memoire-texte').textContent !== '0 %', {
    timeout: 5000,
  });
  assert.match(await texte('#memoire-texte'), /^\d+ %/);

  writeFileSync(path.join(programmes, '_session.json'), '{"nom": "abîmé", "messages": [');
  rmSync(path.join(programmes, 'Zoo.json'));
  await relancer();
  const neuf = await programmePropre(page);
  assert.deepEqual(neuf, await programmeNeuf(page));
  // The broken file is put aside by the application, which says where; nothing is
  // written before the user changes something.
  const misDeCote = readdirSync(programmes).filter((nom) => /^_session \(illisible .+\)\.json$/.test(nom));
  assert.equal(misDeCote.length, 1);
  assert.deepEqual(await statutAffiche(), {
    texte:
      "La session enregistrée n'a pas pu être lue : elle a été mise de côté dans « " +
      `${path.join(programmes, misDeCote[0])} ». Le travail repart d'un programme vide.`,
    classe: 'erreur',
  });
  assert.equal(readFileSync(path.join(programmes, misDeCote[0]), 'utf8'), '{"nom": "abîmé", "messages": [');
  assert.equal(existsSync(path.join(programmes, '_session.json')), false);
  rmSync(path.join(programmes, misDeCote[0]));
});

test('jauge : textes, largeur et couleur pour 24, 40, 63, 64 et 65 blocs', async () => {
  const cas = [
    { total: 24, largeurs: [192], texte: '38 % · encore ≈ 53 caractères', barre: '38%', plein: false },
    { total: 40, largeurs: [192, 128], texte: '63 % · encore ≈ 32 caractères', barre: '63%', plein: false },
    { total: 63, largeurs: [256, 248], texte: '98 % · encore ≈ 1 caractère', barre: '98%', plein: false },
    { total: 64, largeurs: [512], texte: '100 % · encore ≈ 0 caractère', barre: '100%', plein: false },
    { total: 65, largeurs: [512, 8], texte: 'trop long !', barre: '100%', plein: true },
  ];
  for (const c of cas) {
    await charger({ nom: '', messages: c.largeurs.map(image) });
    const [reponse] = (await appels('capacite')).slice(-1);
    const { total } = await page.evaluate((a) => window.__original('capacite', a), reponse.args);
    assert.equal(total, c.total, `programme de ${c.total} blocs`);
    const jauge = await page.$eval('#jauge-memoire', (e) => ({
      largeur: e.style.width,
      plein: e.classList.contains('plein'),
      couleur: getComputedStyle(e).backgroundColor,
    }));
    assert.equal(await texte('#memoire-texte'), c.texte, `${c.total} blocs`);
    assert.deepEqual(jauge, {
      largeur: c.barre,
      plein: c.plein,
      couleur: c.plein ? 'rgb(214, 69, 69)' : 'rgb(31, 157, 85)',
    });
  }
});

test('jauge : le rouge à chaque réponse au-delà, le vert une fois en revenant, 150 ms après la dernière demande', async () => {
  const relancerCapacite = async () => {
    const n = (await appels('capacite')).length;
    await dansLaPage(page, (s) => {
      s.statut('repère');
      s.majCapacite();
    });
    await attendreCapacite(n + 1);
    return statutAffiche();
  };
  await charger({ nom: '', messages: [image(512), image(8)] });
  assert.deepEqual(await statutAffiche(), { texte: TEXTE_TROP_LONG, classe: 'erreur' });
  assert.deepEqual(await relancerCapacite(), { texte: TEXTE_TROP_LONG, classe: 'erreur' });

  await charger({ nom: '', messages: [image(512)] });
  assert.deepEqual(await statutAffiche(), {
    texte: 'Vos messages tiennent dans la mémoire du badge.',
    classe: 'ok',
  });
  assert.deepEqual(await relancerCapacite(), { texte: 'repère', classe: '' });

  // A burst of five requests: one query, 150 ms after the last (checked on a hand-driven
  // clock: each request puts the pending query back to 150 ms).
  const avant = (await appels('capacite')).length;
  await figerMinuteries(page);
  try {
    const enAttente = await dansLaPage(page, (s) => {
      for (let i = 0; i < 5; i++) s.majCapacite();
      return window.__minuteries.enAttente(150);
    });
    assert.equal(enAttente, 1);
    assert.equal((await appels('capacite')).length, avant);
    assert.equal(await page.evaluate(() => window.__minuteries.declencher(150)), 1);
  } finally {
    await page.evaluate(() => window.__minuteries?.rendre());
  }
  await attendreCapacite(avant + 1);
  assert.equal((await appels('capacite')).length, avant + 1);
});

test('indicateur : débranché, doublé, rebranché ; une demande ratée ne change rien ; sondages enchaînés', async () => {
  const attendreEtat = (etat) =>
    page.waitForFunction((e) => document.getElementById('etat-badge').dataset.etat === e, { timeout: 6000 }, etat);
  await attendreEtat('connecte');

  changerScenario(CLAVIER);
  await attendreEtat('absent');
  assert.equal(await texte('#etat-texte'), 'Aucun badge détecté');
  assert.deepEqual(await statutAffiche(), { texte: TEXTE_AUCUN_BADGE, classe: '' });

  await ecrireStatut(page, 'repère');
  changerScenario(BADGE, AUTRE_BADGE);
  await attendreEtat('plusieurs');
  assert.equal(await texte('#etat-texte'), 'Plusieurs badges branchés');
  assert.equal(
    await page.$eval('#etat-badge', (e) => getComputedStyle(e).color),
    'rgb(161, 96, 0)',
    'ambre',
  );
  assert.deepEqual(await statutAffiche(), { texte: 'repère', classe: '' });

  changerScenario(CLAVIER, BADGE);
  await attendreEtat('connecte');
  assert.equal(await texte('#etat-texte'), 'Badge connecté');
  assert.deepEqual(await statutAffiche(), { texte: 'Badge détecté.', classe: 'ok' });

  // A failed query leaves the indicator as it was, and the polls go on.
  await page.evaluate(() => (window.__remplacer.etat_badge = { rejet: 'échec' }));
  changerScenario(CLAVIER);
  const n = (await appels('etat_badge')).length;
  await page.waitForFunction((k) => window.__appels.filter((a) => a.commande === 'etat_badge').length >= k + 2, {
    timeout: 6000,
  }, n);
  assert.equal(await page.$eval('#etat-badge', (e) => e.dataset.etat), 'connecte');
  await page.evaluate(() => delete window.__remplacer.etat_badge);
  await attendreEtat('absent');

  // Polls are chained: the next one is set 1500 ms after a poll has ended, never while one
  // is under way (checked on a hand-driven clock).
  await figerMinuteries(page);
  try {
    await jusqua(() => page.evaluate(() => window.__minuteries.enAttente(1500) === 1));
    const avantSondage = (await appels('etat_badge')).length;
    const pendant = await page.evaluate(() => {
      window.__minuteries.declencher(1500);
      return window.__minuteries.enAttente(1500);
    });
    assert.equal(pendant, 0, 'aucun sondage programmé tant que le précédent n’a pas répondu');
    assert.equal((await appels('etat_badge')).length, avantSondage + 1);
    await jusqua(() => page.evaluate(() => window.__minuteries.enAttente(1500) === 1));
    const [sondage] = (await appels('etat_badge')).slice(avantSondage);
    assert.ok(sondage.fin !== null, 'le suivant est programmé après la réponse');
  } finally {
    await page.evaluate(() => window.__minuteries?.rendre());
  }
  changerScenario(CLAVIER, BADGE);
  await attendreEtat('connecte');
});

test('envoi réel : la barre suit les progressions, la boîte de réussite, aucun etat_badge pendant l’envoi', async () => {
  changerScenario(BADGE, 'delai_ecriture_ms 200');
  await page.waitForFunction(() => document.getElementById('etat-badge').dataset.etat === 'connecte');
  await charger({ nom: '', messages: [messageTexte('Bonjour')] });
  await page.evaluate(() => {
    window.__largeurs = [];
    window.__progressions = [];
    window.hote.ecouter('progression', (c) => window.__progressions.push(c));
    new MutationObserver((mutations) => {
      for (const m of mutations) window.__largeurs.push(m.target.style.width);
    }).observe(document.getElementById('progression-barre'), { attributes: true, attributeFilter: ['style'] });
  });
  const ecrituresAvant = ecrituresUsb();

  await page.click('#btn-envoyer');
  assert.deepEqual(await statutAffiche(), {
    texte: 'Programmation en cours… Ne débranchez pas le badge.',
    classe: '',
  });
  assert.equal(await page.$eval('#btn-envoyer', (b) => b.disabled), true);
  assert.equal(await page.$eval('#progression', (e) => e.hidden), false);
  // A second press during the send does nothing.
  await dansLaPage(page, (s) => s.envoyer());

  const boite = await attendreModale('Programmation terminée');
  assert.deepEqual(boite.paragraphes, [
    { texte: 'Vos messages sont maintenant enregistrés dans le badge. Vous pouvez le débrancher.', petit: false },
  ]);
  assert.deepEqual(boite.boutons, [{ libelle: 'Parfait', principal: true }]);
  assert.deepEqual(await statutAffiche(), {
    texte: 'Programmation terminée. Vous pouvez débrancher votre badge.',
    classe: 'ok',
  });
  assert.equal(await page.$eval('#btn-envoyer', (b) => b.disabled), false, 'réactivé sans attendre la boîte');

  const { progressions, largeurs } = await page.evaluate(() => ({
    progressions: window.__progressions,
    largeurs: window.__largeurs,
  }));
  const n = progressions.length;
  assert.ok(n >= 14, `${n} progressions`);
  assert.equal(ecrituresUsb() - ecrituresAvant, n);
  const attendues = ['0%', ...progressions.map((p) => `${Math.floor((200 * p.envoyes + p.total) / (2 * p.total))}%`)];
  assert.deepEqual(largeurs.filter((l, i) => i === 0 || l !== largeurs[i - 1]), [...new Set(attendues)]);
  assert.equal((await appels('envoyer')).length, 1, 'un seul envoi');

  const [envoi] = await appels('envoyer');
  assert.ok(envoi.fin - envoi.debut > 2500, `un envoi de ${envoi.fin - envoi.debut} ms`);
  const pendant = (await appels('etat_badge')).filter((a) => a.debut > envoi.debut && a.debut < envoi.fin);
  assert.deepEqual(pendant, []);
  assert.equal(await page.$eval('#etat-badge', (e) => e.dataset.etat), 'connecte');

  await repondre('Parfait');
  await page.waitForFunction(() => document.getElementById('progression').hidden, { timeout: 2500 });
  // Polling resumes after the send.
  await page.waitForFunction(
    (fin) => window.__appels.some((a) => a.commande === 'etat_badge' && a.debut > fin),
    { timeout: 4000 },
    envoi.fin,
  );
  assert.deepEqual(envoi.args.debug, false);
  assert.deepEqual(envoi.args.programme, await programmeMoteur(page));
});

test('envoi sans badge : la boîte d’échec et le statut rouge ; un nouvel envoi garde sa barre', async () => {
  changerScenario(CLAVIER);
  // The indicator first: its own status for the unplugging must come before the send's.
  await page.waitForFunction(() => document.getElementById('etat-badge').dataset.etat === 'absent', {
    timeout: 6000,
  });
  await charger({ nom: '', messages: [messageTexte('Bonjour')] });
  await page.click('#btn-envoyer');
  const boite = await attendreModale("Le badge n'a pas été programmé");
  assert.deepEqual(boite.paragraphes, [
    { texte: TEXTE_AUCUN_BADGE, petit: false },
    {
      texte:
        'Vos messages sont conservés : corrigez le problème puis cliquez de nouveau sur « Envoyer au badge ».',
      petit: true,
    },
  ]);
  assert.deepEqual(boite.boutons, [{ libelle: 'Compris', principal: true }]);
  assert.deepEqual(await statutAffiche(), { texte: TEXTE_AUCUN_BADGE, classe: 'erreur' });
  assert.equal(await page.$eval('#progression', (e) => e.hidden), true);
  assert.equal(await page.$eval('#statut-texte', (e) => getComputedStyle(e).color), 'rgb(204, 45, 45)');
  // The box's button has the focus: Enter closes it and does not press the send button again.
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('modale').hidden);
  await new Promise((r) => setTimeout(r, 200));
  assert.equal((await appels('envoyer')).length, 1);

  // Sent again at once: the bar of this send stays shown past the 1500 ms of the first.
  changerScenario(BADGE, 'delai_ecriture_ms 250');
  await page.click('#btn-envoyer');
  await new Promise((r) => setTimeout(r, 1800));
  assert.deepEqual(await dansLaPage(page, (s) => [s.envoiEnCours, document.getElementById('progression').hidden]), [
    true,
    false,
  ]);
  await attendreModale('Programmation terminée');
  await repondre('Parfait');
});

test('envoi de messages trop longs : la phrase de l’application', async () => {
  changerScenario(BADGE);
  await charger({ nom: '', messages: [image(512), image(8)] });
  // The poll that finds the badge writes its own status line: let it come first.
  await page.waitForFunction(() => document.getElementById('etat-badge').dataset.etat === 'connecte');
  const ecrituresAvant = ecrituresUsb();
  await page.click('#btn-envoyer');
  const boite = await attendreModale("Le badge n'a pas été programmé");
  const phrase =
    'Vos messages sont trop longs pour la mémoire du badge (environ 80 caractères au total pour les 8 messages). ' +
    'Raccourcissez-les ou décochez « Envoyer » sur un message.';
  assert.equal(boite.paragraphes[0].texte, phrase);
  assert.deepEqual(await statutAffiche(), { texte: phrase, classe: 'erreur' });
  assert.equal(ecrituresUsb(), ecrituresAvant);
  await repondre('Compris');
});

test('mode debug : le bandeau, pas de barre, les rapports de rapports_debug', async () => {
  await charger({ nom: '', messages: [messageTexte('Bonjour'), image(16)] });
  await basculerDebug(page);
  assert.equal(await debug(page), true);
  assert.equal(await page.$eval('#bandeau-debug', (e) => e.hidden), false);

  await page.evaluate(() => {
    window.__barreVue = false;
    new MutationObserver(() => {
      if (!document.getElementById('progression').hidden) window.__barreVue = true;
    }).observe(document.getElementById('progression'), { attributes: true });
  });
  const ecrituresAvant = ecrituresUsb();
  await suivreStatut();
  await page.click('#btn-envoyer');
  await attendreModale('Rapports HID (mode debug)');
  const moteur = await programmeMoteur(page);
  const rapports = await page.evaluate((p) => window.__original('rapports_debug', { programme: p }), moteur);
  const { blocs, total } = await page.evaluate((p) => window.__original('capacite', { programme: p }), moteur);
  assert.ok(rapports.startsWith('Rapport  1 :\n'));
  assert.equal(
    await texte('#modale-corps pre'),
    `MODE DEBUG — rien n'a été envoyé.\nLongueurs : [${blocs.join(', ')}] (total ${total} blocs)\n\n${rapports}`,
  );
  assert.deepEqual(
    (await attendreModale('Rapports HID (mode debug)')).boutons,
    [{ libelle: 'Fermer', principal: true }],
  );
  assert.deepEqual(await page.evaluate(() => window.__statuts), [
    ['Simulation (mode debug)…', ''],
    ["Simulation terminée : rien n'a été envoyé au badge.", 'ok'],
  ]);
  assert.equal(await page.evaluate(() => window.__barreVue || !document.getElementById('progression').hidden), false);
  assert.equal(ecrituresUsb(), ecrituresAvant, 'rien écrit au badge');
  assert.equal((await appels('envoyer'))[0].args.debug, true);
  await repondre('Fermer');

  // Meta works like Ctrl, in either case of the letter; the key's default action is stopped.
  const empeche = await page.evaluate(() => {
    const e = new KeyboardEvent('keydown', { key: 'd', metaKey: true, shiftKey: true, bubbles: true, cancelable: true });
    document.getElementById('saisie').dispatchEvent(e);
    return e.defaultPrevented;
  });
  assert.equal(empeche, true);
  assert.equal(await debug(page), false);
  assert.equal(await page.$eval('#bandeau-debug', (e) => e.hidden), true);
});

test('enregistrer : nom sans ses blancs, liste remplie, nom rendu choisi ; Entrée valide ; annuler ne fait rien', async () => {
  await charger({ nom: '', messages: [messageTexte('Premier')] });
  const cas = [
    { tape: '  Salon 2026  ', envoye: 'Salon 2026', stocke: 'Salon 2026' },
    { tape: ' Fête! ', envoye: 'Fête!', stocke: 'Fête_' },
  ];
  for (const c of cas) {
    await nommerProgramme(page, '');
    await page.click('#btn-enregistrer');
    const boite = await attendreModale('Enregistrer le programme');
    assert.equal(boite.paragraphes[0].texte, 'Donnez un nom à cet ensemble de 8 messages :');
    assert.deepEqual(boite.boutons, [
      { libelle: 'Annuler', principal: false },
      { libelle: 'Enregistrer', principal: true },
    ]);
    assert.deepEqual(
      await page.$eval('#modale-corps input', (e) => [e.maxLength, e.placeholder, document.activeElement === e]),
      [60, 'Exemple : Salon 2026', true],
    );
    // A click on the veil does not close the box.
    await page.mouse.click(5, 5);
    assert.equal(await modaleVisible(), true);
    await page.click('#modale-corps input', { clickCount: 3 });
    await page.keyboard.type(c.tape);
    await page.keyboard.press('Enter');
    await page.waitForFunction((n) => document.getElementById('statut-texte').textContent.includes(n), {}, c.stocke);
    const [appel] = (await appels('enregistrer_programme')).slice(-1);
    assert.equal(appel.args.programme.nom, c.envoye);
    assert.deepEqual(appel.args.programme, await programmePropre(page));
    assert.deepEqual(await statutAffiche(), { texte: `Programme « ${c.stocke} » enregistré.`, classe: 'ok' });
    assert.equal(await page.$eval('#liste-programmes', (e) => e.value), c.stocke);
  }
  assert.deepEqual(
    await page.$$eval('#liste-programmes option', (os) => os.map((o) => o.value)),
    ['', 'Fête_', 'Salon 2026'],
  );

  // The field is filled with the programme's name; cancelled (button or Escape) or blank:
  // nothing is saved.
  const avant = (await appels('enregistrer_programme')).length;
  for (const [bouton, tape] of [
    ['Annuler', 'Autre'],
    ['Échap', 'Autre'],
    ['Enregistrer', '   '],
  ]) {
    await page.click('#btn-enregistrer');
    await attendreModale('Enregistrer le programme');
    assert.equal(await page.$eval('#modale-corps input', (e) => e.value), 'Fête!');
    await page.keyboard.type(tape);
    if (bouton === 'Échap') {
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => document.getElementById('modale').hidden);
    } else {
      await repondre(bouton);
    }
  }
  assert.equal((await appels('enregistrer_programme')).length, avant);
});

test('enregistrer sous le nom d’un autre programme demande avant de le remplacer', async () => {
  writeFileSync(path.join(programmes, 'Gardé.json'), JSON.stringify({ nom: 'Gardé', messages: [messageTexte('À garder')] }));
  await charger({ nom: '', messages: [messageTexte('Nouveau texte')] });
  await rafraichirListeProgrammes(page, '');
  await page.click('#btn-enregistrer');
  await attendreModale('Enregistrer le programme');
  await page.keyboard.type('Gardé');
  await page.keyboard.press('Enter');
  const boite = await attendreModale('Remplacer le programme');
  assert.equal(boite.paragraphes[0].texte, 'Un programme « Gardé » existe déjà. Le remplacer par vos 8 messages actuels ?');
  await repondre('Annuler');
  assert.equal((await appels('enregistrer_programme')).length, 0);
  assert.match(readFileSync(path.join(programmes, 'Gardé.json'), 'utf8'), /À garder/);

  // Opened, edited and saved again under its own name: the ordinary save asks nothing.
  await page.select('#liste-programmes', 'Gardé');
  await attendreModale('Ouvrir un programme');
  await repondre('Ouvrir');
  await attendreQue(page, (s) => s.programme.nom === 'Gardé');
  await page.click('#btn-enregistrer');
  await attendreModale('Enregistrer le programme');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('statut-texte').textContent === 'Programme « Gardé » enregistré.');
  assert.equal((await appels('enregistrer_programme')).length, 1);
});

test('ouvrir avec confirmation, supprimer, nouveau', async () => {
  writeFileSync(path.join(programmes, 'Vitrine.json'), JSON.stringify({ nom: 'Vitrine', messages: [messageTexte('Soldes')] }));
  await charger({ nom: '', messages: [messageTexte('En cours')] });
  await rafraichirListeProgrammes(page, '');

  // Refused: the list goes back to "— Choisir —", the messages stay.
  await page.select('#liste-programmes', 'Vitrine');
  const boite = await attendreModale('Ouvrir un programme');
  assert.equal(boite.paragraphes[0].texte, 'Remplacer vos 8 messages actuels par le programme « Vitrine » ?');
  assert.deepEqual(boite.boutons, [
    { libelle: 'Annuler', principal: false },
    { libelle: 'Ouvrir', principal: true },
  ]);
  await repondre('Annuler');
  assert.equal(await page.$eval('#liste-programmes', (e) => e.value), '');
  assert.equal((await message(page, 0)).contenu.texte, 'En cours');
  assert.equal((await appels('charger_programme')).length, 0);

  await page.select('#liste-programmes', 'Vitrine');
  await attendreModale('Ouvrir un programme');
  await repondre('Ouvrir');
  await page.waitForFunction(() => document.getElementById('statut-texte').textContent === 'Programme « Vitrine » ouvert.');
  assert.equal(await page.$eval('#statut-texte', (e) => e.className), 'ok');
  const { nom, messages } = await programme(page);
  assert.deepEqual([nom, messages[0].contenu.texte, messages.length], [
    'Vitrine',
    'Soldes',
    8,
  ]);
  assert.equal(await page.$eval('#liste-programmes', (e) => e.value), 'Vitrine');

  // A failed open shows the application's sentence and changes nothing.
  rmSync(path.join(programmes, 'Vitrine.json'));
  await page.select('#liste-programmes', '');
  await page.select('#liste-programmes', 'Vitrine');
  await attendreModale('Ouvrir un programme');
  await repondre('Ouvrir');
  await page.waitForFunction(() => document.getElementById('statut-texte').className === 'erreur');
  assert.equal(await texte('#statut-texte'), 'Fichier introuvable.');
  assert.equal((await message(page, 0)).contenu.texte, 'Soldes');
  // Gone from the folder, it is gone from the list too.
  await page.waitForFunction(
    () => ![...document.querySelectorAll('#liste-programmes option')].some((o) => o.value === 'Vitrine'),
  );
  assert.equal(await page.$eval('#liste-programmes', (e) => e.value), '');
  writeFileSync(path.join(programmes, 'Vitrine.json'), JSON.stringify({ nom: 'Vitrine', messages: [] }));

  // Delete with "— Choisir —": the red status, no question.
  await page.select('#liste-programmes', '');
  await page.click('#btn-supprimer');
  assert.deepEqual(await statutAffiche(), {
    texte: "Choisissez d'abord un programme dans la liste « Mes programmes ».",
    classe: 'erreur',
  });
  assert.equal(await modaleVisible(), false);
  assert.equal((await appels('supprimer_programme')).length, 0);

  await rafraichirListeProgrammes(page, 'Vitrine');
  await page.click('#btn-supprimer');
  assert.equal(
    (await attendreModale('Supprimer')).paragraphes[0].texte,
    'Supprimer définitivement le programme « Vitrine » ?',
  );
  await repondre('Annuler');
  assert.equal(existsSync(path.join(programmes, 'Vitrine.json')), true);
  await page.click('#btn-supprimer');
  await attendreModale('Supprimer');
  await repondre('Supprimer');
  await page.waitForFunction(() => document.getElementById('statut-texte').textContent === 'Programme supprimé.');
  assert.equal(existsSync(path.join(programmes, 'Vitrine.json')), false);
  assert.equal(await page.$eval('#liste-programmes', (e) => e.value), '');
  assert.ok(!(await page.$$eval('#liste-programmes option', (os) => os.map((o) => o.value))).includes('Vitrine'));
  assert.equal((await message(page, 0)).contenu.texte, 'Soldes', 'messages intacts');

  // New: refused keeps everything; accepted empties the messages.
  await page.click('#btn-nouveau');
  assert.equal((await attendreModale('Nouveau')).paragraphes[0].texte, 'Effacer les 8 messages et repartir de zéro ?');
  await repondre('Annuler');
  assert.equal((await message(page, 0)).contenu.texte, 'Soldes');
  writeFileSync(path.join(programmes, 'Zoo.json'), JSON.stringify({ nom: 'Zoo', messages: [] }));
  await rafraichirListeProgrammes(page, 'Zoo');
  assert.equal(await page.$eval('#liste-programmes', (e) => e.value), 'Zoo');
  await page.click('#btn-nouveau');
  await attendreModale('Nouveau');
  await repondre('Effacer');
  assert.deepEqual(await programmePropre(page), await programmeNeuf(page));
  assert.deepEqual(await statutAffiche(), { texte: 'Nouveau programme.', classe: '' });
  assert.equal(await page.$eval('#liste-programmes', (e) => e.value), '');
});

test('fichiers : le menu ⋯, enregistrer et ouvrir par les dialogues', async () => {
  const dossier = path.join(appli.dossier, 'exports');
  const chemin = path.join(dossier, 'salon.json');
  await page.evaluate((c) => {
    window.__proposes = [];
    window.__reponseDialogue = c;
    window.hote.choisirFichierAEnregistrer = async (nom) => {
      window.__proposes.push(nom);
      return window.__reponseDialogue;
    };
    window.hote.choisirFichierAOuvrir = async () => window.__reponseDialogue;
  }, chemin);
  const menuCache = () => page.$eval('#menu-plus', (e) => e.hidden);

  // The menu: the button shows and hides it; a click elsewhere or on an entry hides it.
  await page.click('#btn-plus');
  assert.equal(await menuCache(), false);
  await page.click('#btn-plus');
  assert.equal(await menuCache(), true);
  await page.click('#btn-plus');
  await page.click('#titre-message');
  assert.equal(await menuCache(), true);

  await charger({ nom: '', messages: [messageTexte('Exporté')] });
  await page.click('#btn-plus');
  await page.click('#btn-exporter');
  assert.equal(await menuCache(), true);
  await page.waitForFunction(() => document.getElementById('statut-texte').className === 'erreur');
  assert.equal(await texte('#statut-texte'), 'Enregistrement impossible.', 'dossier absent');

  writeFileSync(path.join(appli.dossier, 'pas-un-programme.json'), '{}');
  rmSync(dossier, { recursive: true, force: true });
  mkdirSync(dossier);
  await nommerProgramme(page, 'Été / soir');
  await page.click('#btn-plus');
  await page.click('#btn-exporter');
  await page.waitForFunction(() => document.getElementById('statut-texte').textContent === 'Fichier enregistré.');
  assert.equal(await page.$eval('#statut-texte', (e) => e.className), 'ok');
  const ecrit = JSON.parse(readFileSync(chemin, 'utf8'));
  assert.deepEqual(ecrit, await programmePropre(page));
  assert.deepEqual(await page.evaluate(() => window.__proposes), ['mes-messages.json', 'Été _ soir.json']);

  // Cancelled dialogs: nothing.
  await page.evaluate(() => (window.__reponseDialogue = null));
  await page.click('#btn-plus');
  await page.click('#btn-exporter');
  await page.click('#btn-plus');
  await page.click('#btn-ouvrir');
  await new Promise((r) => setTimeout(r, 200));
  assert.equal((await appels('exporter_fichier')).length, 2);
  assert.equal((await appels('importer_fichier')).length, 0);

  // Open: a file that is not a programme gives the application's sentence.
  await page.evaluate((c) => (window.__reponseDialogue = c), path.join(appli.dossier, 'pas-un-programme.json'));
  await page.click('#btn-plus');
  await page.click('#btn-ouvrir');
  await page.waitForFunction(() => document.getElementById('statut-texte').className === 'erreur');
  assert.equal(await texte('#statut-texte'), "Ce fichier n'est pas un programme Lumivane LED Badge.");
  assert.equal(await modaleVisible(), false);

  // Open the exported file: it replaces the working messages once the user agrees.
  await charger({ nom: '', messages: [messageTexte('Autre chose')] });
  await page.evaluate((c) => (window.__reponseDialogue = c), chemin);
  for (const bouton of ['Annuler', 'Ouvrir']) {
    await page.click('#btn-plus');
    await page.click('#btn-ouvrir');
    const boite = await attendreModale('Ouvrir un fichier');
    assert.equal(boite.paragraphes[0].texte, 'Remplacer vos 8 messages actuels par le contenu de ce fichier ?');
    await repondre(bouton);
  }
  await page.waitForFunction(() => document.getElementById('statut-texte').textContent === 'Fichier ouvert.');
  assert.equal(await page.$eval('#statut-texte', (e) => e.className), 'ok');
  const importe = await programme(page);
  assert.deepEqual([importe.nom, importe.messages[0].contenu.texte], [
    'Été / soir',
    'Exporté',
  ]);
});

test('deux boîtes demandées ensemble s’ouvrent l’une après l’autre, chacune rend son choix', async () => {
  await dansLaPage(page, (s) => {
    window.__choix = [];
    s.modale('Première', '<p>1</p>', [{ libelle: 'A', valeur: 'a' }, { libelle: 'B' }]).then((c) => window.__choix.push(c));
    s.confirmer('Seconde', 'Deux ?', 'Oui').then((c) => window.__choix.push(c));
  });
  await attendreModale('Première');
  assert.deepEqual(await page.evaluate(() => window.__choix), []);
  await repondre('B');
  await attendreModale('Seconde');
  assert.deepEqual(await page.evaluate(() => window.__choix), [true]);
  await repondre('Annuler');
  assert.deepEqual(await page.evaluate(() => window.__choix), [true, false]);
});

test('mode d’emploi et À propos', async () => {
  await page.click('#btn-plus');
  await page.click('#btn-aide');
  const aide = await attendreModale("Mode d'emploi");
  const etapes = await page.$$eval('#modale-corps ol > li', (lis) => lis.map((li) => li.textContent));
  assert.deepEqual(etapes, [
    "Branchez votre badge sur un port USB de l'ordinateur : l'indicateur en haut à droite affiche « Badge connecté ».",
    "Choisissez un des 8 messages à gauche, puis écrivez votre texte (ou dessinez dans l'onglet « Image »).",
    "Choisissez l'effet, la vitesse, et si vous le souhaitez le clignotement ou la bordure animée.",
    'Cochez « Envoyer » sur chaque message à afficher.',
    'Appuyez sur ENVOYER AU BADGE et attendez « Programmation terminée » avant de débrancher.',
  ]);
  assert.deepEqual(
    await page.$$eval('#modale-corps ol b', (bs) =>
      bs.map((b) => [b.textContent, getComputedStyle(b).fontWeight >= 700, getComputedStyle(b).color]),
    ),
    [
      ['Badge connecté', true, 'rgb(25, 125, 68)'],
      ['8 messages', true, 'rgb(28, 32, 48)'],
      ['effet', true, 'rgb(28, 32, 48)'],
      ['vitesse', true, 'rgb(28, 32, 48)'],
      ['clignotement', true, 'rgb(28, 32, 48)'],
      ['bordure animée', true, 'rgb(28, 32, 48)'],
      ['ENVOYER AU BADGE', true, 'rgb(28, 32, 48)'],
    ],
  );
  assert.deepEqual(aide.paragraphes.map((p) => p.texte), [
    "Le badge affiche les messages cochés l'un après l'autre. Sur le badge, un bouton choisit le message affiché (M1 à M8) et l'autre règle la luminosité (100 %, 50 %, 25 %).",
    "Le paquet Lumivane LED Badge installe une règle USB qui donne l'accès au badge à l'utilisateur connecté. " +
      "Si l'envoi répond que le système refuse l'accès au badge, installez le paquet, ou copiez la règle " +
      "70-lumivane-ledbadge.rules dans /etc/udev/rules.d/ en administrateur et rechargez les règles d'udev, " +
      'puis débranchez et rebranchez le badge.',
    "Besoin d'aide ? support@lumivane.example",
  ]);
  assert.deepEqual(await page.$$eval('#modale-corps h3', (hs) => hs.map((h) => h.textContent)), [
    'Accès au badge sous Linux',
  ]);
  assert.equal(await texte('#modale-corps p:last-child b'), 'support@lumivane.example');
  assert.deepEqual(aide.boutons, [{ libelle: 'Fermer', principal: true }]);
  await repondre('Fermer');

  await page.click('#btn-plus');
  await page.click('#btn-apropos');
  const apropos = await attendreModale('À propos');
  const lignes = await page.$$eval('#modale-corps p', (ps) => ps.map((p) => p.innerText.split('\n')));
  assert.deepEqual(lignes[0], [
    'Lumivane LED Badge — version 1.0.0',
    'Logiciel de programmation des badges LED USB vendus sur lumivane.example.',
  ]);
  assert.equal(lignes[1].length, 4);
  assert.equal(lignes[1][0], 'Compatible badge « Mini LED Display » B1248 (USB 0483:5750, 11 × 44 LED).');
  assert.match(lignes[1][1], /licence MIT/);
  assert.equal(lignes[1][2], 'Polices X11 misc-fixed (domaine public).');
  assert.match(lignes[1][3], /licences/);
  assert.equal(apropos.paragraphes[1].petit, true);
  assert.deepEqual(
    await page.$$eval('#modale-corps p:first-child b', (bs) => bs.map((b) => b.textContent)),
    ['Lumivane LED Badge', 'lumivane.example'],
  );
  assert.deepEqual(apropos.boutons, [{ libelle: 'Fermer', principal: true }]);
  // An informing box closes with Escape; its button has the focus, so Enter closes it too.
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.getElementById('modale').hidden);
  await page.click('#btn-plus');
  await page.click('#btn-apropos');
  await attendreModale('À propos');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('modale').hidden);
});

test('un nom ou un texte qui contient du HTML reste du texte partout', async () => {
  // A hand-made file whose name holds the HTML is listed under it; opening that name
  // reads the file named as the application derives it.
  const fichierPiege = path.join(programmes, `${PIEGE}.json`);
  const fichierLu = path.join(programmes, `${PIEGE.replace(/[^\p{L}\p{N} -]/gu, '_')}.json`);
  writeFileSync(fichierPiege, '{"messages": []}');
  writeFileSync(fichierLu, JSON.stringify({ nom: PIEGE, messages: [messageTexte('Piège')] }));
  await rafraichirListeProgrammes(page, '');
  const pieges = () => page.evaluate(() => document.querySelectorAll('img:not([src="icone.png"])').length);

  // The list.
  assert.deepEqual(
    await page.$$eval('#liste-programmes option', (os) => os.map((o) => [o.value, o.textContent])).then((l) => l.find((o) => o[0].startsWith('<'))),
    [PIEGE, PIEGE],
  );
  // The confirmation and the status.
  await page.select('#liste-programmes', PIEGE);
  const boite = await attendreModale('Ouvrir un programme');
  assert.equal(boite.paragraphes[0].texte, `Remplacer vos 8 messages actuels par le programme « ${PIEGE} » ?`);
  assert.equal(await pieges(), 0);
  await repondre('Ouvrir');
  await page.waitForFunction(() => document.getElementById('statut-texte').className === 'ok');
  assert.equal(await texte('#statut-texte'), `Programme « ${PIEGE} » ouvert.`);
  assert.equal(await page.$eval('#liste-programmes', (e) => e.value), PIEGE);

  // The name field of the save box holds the name itself.
  await nommerProgramme(page, '"><img src=x onerror=alert(1)>');
  await page.click('#btn-enregistrer');
  await attendreModale('Enregistrer le programme');
  assert.equal(await page.$eval('#modale-corps input', (e) => e.value), '"><img src=x onerror=alert(1)>');
  assert.equal(await pieges(), 0);
  await repondre('Annuler');

  // Error sentences, the report dump and the version go in as text.
  await page.evaluate((p) => (window.__remplacer.envoyer = { rejet: p }), PIEGE);
  await page.click('#btn-envoyer');
  assert.equal((await attendreModale("Le badge n'a pas été programmé")).paragraphes[0].texte, PIEGE);
  assert.deepEqual(await statutAffiche(), { texte: PIEGE, classe: 'erreur' });
  assert.equal(await pieges(), 0);
  await repondre('Compris');

  await dansLaPage(
    page,
    (s, p) => {
      s.debug = true;
      window.__remplacer.envoyer = { valeur: `MODE DEBUG\n${p}` };
    },
    PIEGE,
  );
  await page.click('#btn-envoyer');
  await attendreModale('Rapports HID (mode debug)');
  assert.equal(await texte('#modale-corps pre'), `MODE DEBUG\n${PIEGE}`);
  assert.equal(await pieges(), 0);
  await repondre('Fermer');
  await changerDebug(page, false);

  await page.evaluate((p) => (window.__remplacer.version = { valeur: p }), PIEGE);
  await page.click('#btn-plus');
  await page.click('#btn-apropos');
  await attendreModale('À propos');
  assert.ok((await texte('#modale-corps p')).includes(`version ${PIEGE}`));
  assert.equal(await pieges(), 0);
  await repondre('Fermer');

  // The cut-word warning of the editor.
  const mot = '<img/src=x/onerror=alert(1)>';
  await charger({ nom: '', messages: [messageTexte(mot, { effet: 'fixe' })] });
  await page.waitForFunction(() => document.querySelector('#info-texte .alerte') !== null);
  assert.ok((await texte('#info-texte')).includes(`« ${mot} »`));
  assert.equal(await pieges(), 0);
  assert.equal(alertes, 0);
  rmSync(fichierPiege);
  rmSync(fichierLu);
});
