// The editing page in the real application: layout at both widths, the LED drawing, the
// message list and the editor with its live renders, the info line and the session save.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import path from 'node:path';
import { after, before, beforeEach, test } from 'node:test';

import { ARTEFACTS, demarrerPret } from './harnais.mjs';
import {
  appels,
  attendre,
  espionner,
  figerMinuteries,
  ledsAttendues,
  lireLeds,
  repartir,
  saisir,
  texteDe,
} from './outils-page.mjs';
import {
  attendrePret,
  attendreQue,
  attendreRendu,
  dansLaPage,
  message,
  messageTexte,
  programmePropre,
  rendu as renduDe,
} from './page-essai.mjs';

let appli;
let page;
let fichierSession;

before(async () => {
  appli = await demarrerPret({ nom: 'page' });
  page = appli.page;
  fichierSession = path.join(appli.dossier, 'donnees', 'com.lumivane.ledbadge', 'programmes', '_session.json');
});
after(async () => {
  await appli?.arreter();
});
beforeEach(async () => {
  await repartir(page);
});

function rendreDirect(message) {
  return page.evaluate(
    (m) => (window.__invoquerOriginal ?? window.hote.invoquer)('rendre', { message: m }),
    message,
  );
}

// Boxes of the elements named, in CSS pixels of the page.
function boites(selecteur) {
  return page.$$eval(selecteur, (elements) =>
    elements.map((e) => {
      const r = e.getBoundingClientRect();
      return { x: r.left, y: r.top, l: r.width, h: r.height, bas: r.bottom, droite: r.right };
    }),
  );
}

const distincts = (valeurs) => [...new Set(valeurs.map((v) => Math.round(v)))];

test('à 1180 × 800 : la liste en colonne de 340 px, chaque colonne défile seule', async () => {
  assert.deepEqual(await page.evaluate(() => [innerWidth, innerHeight]), [1180, 800]);
  await saisir(page, 'Bonjour');
  await attendreRendu(page, 0, (r) => r.largeur === 41);
  await page.screenshot({ path: path.join(ARTEFACTS, 'page-1180x800.png') });

  const [colonne] = await boites('#colonne-messages');
  const [editeur] = await boites('#colonne-editeur');
  assert.equal(colonne.l, 340);
  assert.equal(editeur.x, 340);
  assert.equal(editeur.droite, 1180);
  const items = await boites('.message-item');
  assert.equal(items.length, 8);
  assert.deepEqual(distincts(items.map((i) => i.x)), [Math.round(items[0].x)], 'une seule colonne');
  assert.ok(items.every((i, k) => k === 0 || i.y > items[k - 1].bas), 'les éléments se suivent');

  const defilement = await page.evaluate(() => {
    const c = document.getElementById('colonne-messages');
    const s = document.scrollingElement;
    return {
      colonne: getComputedStyle(c).overflowY,
      editeur: getComputedStyle(document.getElementById('colonne-editeur')).overflowY,
      listeDepasse: c.scrollHeight > c.clientHeight,
      pageDepasse: s.scrollHeight > s.clientHeight || s.scrollWidth > s.clientWidth,
    };
  });
  assert.deepEqual(defilement, { colonne: 'auto', editeur: 'auto', listeDepasse: true, pageDepasse: false });

  const effets = await boites('.effet');
  assert.equal(effets.length, 8);
  assert.equal(distincts(effets.map((e) => e.y)).length, 1, 'les 8 effets sur une ligne');

  // Footer: gauge, status and button side by side, all inside the window.
  const [memoire] = await boites('.memoire');
  const [statut] = await boites('.zone-statut');
  const [bouton] = await boites('#btn-envoyer');
  assert.equal(Math.round(memoire.l), 330);
  assert.ok(memoire.droite <= statut.x && statut.droite <= bouton.x);
  assert.ok(bouton.bas <= 800 && bouton.droite <= 1180);
  const [barre] = await boites('#barre');
  const [programmes] = await boites('#barre-programmes');
  assert.ok(programmes.y >= barre.y && programmes.bas <= barre.bas);
  assert.ok(barre.h < 70, `barre d'une seule ligne (${barre.h} px)`);
});

test('à 1000 × 760 : la liste en grille de cartes, le pied empilé, les effets 4 par ligne', async (t) => {
  await page.setViewport({ width: 1000, height: 760 });
  t.after(async () => {
    const session = await page.target().createCDPSession();
    await session.send('Emulation.clearDeviceMetricsOverride');
    await session.detach();
  });
  await saisir(page, 'Bonjour');
  await attendreRendu(page, 0, (r) => r.largeur === 41);
  await page.evaluate(() => document.getElementById('principal').scrollTo(0, 0));
  await page.screenshot({ path: path.join(ARTEFACTS, 'page-1000x760.png') });

  const items = await boites('.message-item');
  const colonnes = distincts(items.map((i) => i.x));
  assert.ok(colonnes.length >= 2, `grille de cartes (${colonnes.length} colonnes)`);
  assert.ok(items.every((i) => i.l >= 230), 'cartes d’au moins 230 px');
  assert.equal(await page.$eval('#liste-messages', (e) => getComputedStyle(e).display), 'grid');
  const [liste] = await boites('#colonne-messages');
  const [editeur] = await boites('#colonne-editeur');
  assert.ok(editeur.y >= liste.bas, 'l’éditeur sous la liste');
  assert.equal(Math.round(editeur.l), Math.round(liste.l));

  const effets = await boites('.effet');
  const lignes = distincts(effets.map((e) => e.y));
  assert.equal(lignes.length, 2);
  assert.equal(effets.filter((e) => Math.round(e.y) === lignes[0]).length, 4);

  const [memoire] = await boites('.memoire');
  const [statut] = await boites('.zone-statut');
  const [bouton] = await boites('#btn-envoyer');
  const [pied] = await boites('#pied');
  assert.ok(memoire.bas <= statut.y && statut.bas <= bouton.y, 'pied empilé');
  assert.ok(bouton.l > pied.l - 40, 'bouton sur toute la largeur');
  assert.ok(pied.bas <= 760);

  const [marque] = await boites('.marque');
  const [programmes] = await boites('#barre-programmes');
  assert.ok(programmes.y >= marque.bas, 'la barre des programmes passe à la ligne');
  assert.equal(await page.evaluate(() => document.scrollingElement.scrollWidth), 1000);
});

// This test and the one of programmePropre… are about the page's own functions: they call
// them by name, not through page-essai.mjs.
test('dessinerMatrice : 44 colonnes au plus, halo, fond du badge', async () => {
  const cas = [
    { nom: '60 colonnes', largeur: 60, motif: (x, y) => (x + y) % 3 === 0 },
    { nom: '10 colonnes', largeur: 10, motif: () => true },
    { nom: 'sans rendu', largeur: null },
  ];
  for (const { nom, largeur, motif } of cas) {
    const rendu =
      largeur === null
        ? null
        : {
            largeur,
            lignes: Array.from({ length: 11 }, (_, y) =>
              Array.from({ length: largeur }, (_, x) => (motif(x, y) ? '#' : '.')).join(''),
            ),
            mot_coupe: null,
          };
    for (const cellule of [16, 4]) {
      await page.evaluate(
        (r, c) => {
          const canvas = document.createElement('canvas');
          canvas.id = 'essai-matrice';
          canvas.width = 44 * c;
          canvas.height = 11 * c;
          document.body.appendChild(canvas);
          dessinerMatrice(canvas.getContext('2d'), lignesVersFonction(r, 0), c, c === 16 ? 6 : 1.6);
        },
        rendu,
        cellule,
      );
      const leds = await lireLeds(page, '#essai-matrice', cellule);
      const attendues = rendu ? ledsAttendues(rendu) : ledsAttendues({ largeur: 0, lignes: [] });
      assert.deepEqual(leds, attendues, `${nom}, cellule ${cellule}`);
      await page.evaluate(() => document.getElementById('essai-matrice').remove());
    }
  }

  // One lit LED at (0, 0), cell 16: background in the corner, the halo beside its dot.
  const couleurs = await page.evaluate(() => {
    const canvas = document.createElement('canvas');
    canvas.width = 704;
    canvas.height = 176;
    const ctx = canvas.getContext('2d');
    dessinerMatrice(ctx, (x, y) => x === 0 && y === 0, 16, 6);
    const px = (x, y) => Array.from(ctx.getImageData(x, y, 1, 1).data.slice(0, 3));
    return { coin: px(703, 175), halo: px(16, 8), sansHalo: px(32, 24) };
  });
  assert.deepEqual(couleurs.coin, [0x14, 0x16, 0x1d]);
  assert.deepEqual(couleurs.sansHalo, [0x14, 0x16, 0x1d]);
  // rgba(255, 120, 20, 0.28) over #14161d.
  const attendu = [0x14, 0x16, 0x1d].map((fond, i) => fond * 0.72 + [255, 120, 20][i] * 0.28);
  couleurs.halo.forEach((v, i) => assert.ok(Math.abs(v - attendu[i]) <= 2, `halo ${couleurs.halo}`));
});

test('taper Bonjour : la mini suit le rendu, la ligne d’info le décrit', async () => {
  await espionner(page);
  await saisir(page, 'Bonjour', { delay: 20 });
  await page.waitForFunction(
    () => document.getElementById('info-texte').textContent === "7 caractères · 41 colonnes · tient sur l'écran.",
  );
  const rendu = await rendreDirect(messageTexte('Bonjour'));
  assert.equal(rendu.largeur, 41);
  assert.deepEqual(await lireLeds(page, '.message-item[data-k="0"] .mini', 4), ledsAttendues(rendu));
  assert.equal(await texteDe(page, '.message-item[data-k="0"] .info'), '← vitesse 4');
  assert.equal(await texteDe(page, '.message-item[data-k="1"] .info'), 'vide');
  // Every keystroke asked for a render of message 0, and of it alone.
  const rendres = await appels(page, 'rendre');
  assert.equal(rendres.length, 7);
  assert.deepEqual(
    rendres.map((a) => a.args.message.contenu.texte),
    ['B', 'Bo', 'Bon', 'Bonj', 'Bonjo', 'Bonjou', 'Bonjour'],
  );
});

test('un mot trop large en « fixe » : l’alerte, avec le mot échappé', async () => {
  await page.click('.effet[data-effet="fixe"]');
  await saisir(page, 'Vive <b>anniversaire');
  await attendreRendu(page, 0, (r) => r.mot_coupe === '<b>anniversaire');
  const info = await page.$eval('#info-texte', (e) => ({
    texte: e.textContent,
    alertes: e.querySelectorAll('.alerte').length,
    gras: e.querySelectorAll('b').length,
    couleur: getComputedStyle(e.querySelector('.alerte')).color,
  }));
  assert.deepEqual(info, {
    texte:
      "⚠️ « <b>anniversaire » est trop large pour l'écran du badge avec cette police : il sera coupé " +
      'en deux. Choisissez la police « Petite » (8 caractères par écran) ou l\'effet « Vers la gauche ».',
    alertes: 1,
    gras: 0,
    couleur: 'rgb(161, 96, 0)',
  });
  // Back to scrolling: no cut word, the plain line again.
  await page.click('.effet[data-effet="gauche"]');
  await page.waitForFunction(() => /^20 caractères · \d+ colonnes · le texte défile\.$/.test(document.getElementById('info-texte').textContent));
});

test('ligne d’info : nombre de caractères, colonnes et pages', async () => {
  const cas = [
    { texte: 'A', effet: 'gauche', largeur: 6, attendu: "1 caractère · 6 colonnes · tient sur l'écran." },
    { texte: 'Ab', effet: 'droite', largeur: 12, attendu: "2 caractères · 12 colonnes · tient sur l'écran." },
    { texte: '♥€😀', effet: 'gauche', largeur: 18, attendu: "3 caractères · 18 colonnes · tient sur l'écran." },
    { texte: 'abcdefgh', effet: 'gauche', largeur: 44, attendu: "8 caractères · 44 colonnes · tient sur l'écran." },
    { texte: 'abcdefgh', effet: 'gauche', largeur: 45, attendu: '8 caractères · 45 colonnes · le texte défile.' },
    { texte: 'abcdefgh', effet: 'droite', largeur: 45, attendu: '8 caractères · 45 colonnes · le texte défile.' },
    { texte: 'Salut à tous', effet: 'fixe', largeur: 70, attendu: '12 caractères · tient sur une page.' },
    { texte: 'Salut à tous', effet: 'animation', largeur: 72, attendu: '12 caractères · affiché en 2 pages successives.' },
    { texte: 'Salut à tous', effet: 'haut', largeur: 144, attendu: '12 caractères · affiché en 3 pages successives.' },
    { texte: 'Salut', effet: 'centre', largeur: 0, attendu: '5 caractères · tient sur une page.' },
    { texte: '', effet: 'fixe', largeur: 0, attendu: 'Ce message est vide : il ne sera pas envoyé.' },
  ];
  await espionner(page);
  for (const { texte, effet, largeur, attendu } of cas) {
    await page.evaluate((l) => (window.__options = { largeur: l }), largeur);
    await page.click(`.effet[data-effet="${effet}"]`);
    await saisir(page, texte);
    await attendreQue(
      page,
      (s, l, t) => s.rendus[s.courant]?.largeur === l && s.message.contenu.texte === t,
      {},
      largeur,
      texte,
    );
    assert.equal(await texteDe(page, '#info-texte'), attendu, `${texte} / ${effet} / ${largeur}`);
  }
});

test('les réponses de rendre arrivées dans le désordre sont écartées', async () => {
  await espionner(page, { retarder: { texte: 'Bo', ms: 700 } });
  await saisir(page, 'Bon');
  await page.waitForFunction(() => window.__tardives === 1, { timeout: 5000 });
  await attendre(50);
  const rendu = await rendreDirect(messageTexte('Bon'));
  const rendus0 = await renduDe(page, 0);
  assert.deepEqual(rendus0, rendu, 'le dernier rendu demandé reste');
  assert.deepEqual(await lireLeds(page, '.message-item[data-k="0"] .mini', 4), ledsAttendues(rendu));
  assert.equal(await texteDe(page, '#info-texte'), `3 caractères · ${rendu.largeur} colonnes · tient sur l'écran.`);
  // The late answer was for an earlier text and is narrower: it would have shown.
  const ancien = await rendreDirect(messageTexte('Bo'));
  assert.notEqual(ancien.largeur, rendu.largeur);
});

test('vitesse et interrupteurs sans rendre ; l’effet et la police avec', async () => {
  await saisir(page, 'Salut');
  await attendreRendu(page, 0, (r) => r.lignes[0].length > 0);
  await espionner(page);

  await page.focus('#vitesse');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await page.click('#clignotement + .glissiere');
  await page.click('#bordure + .glissiere');
  await attendre(100);
  assert.equal((await appels(page, 'rendre')).length, 0);
  const m = await message(page, 0);
  assert.deepEqual(
    [m.vitesse, m.clignotement, m.bordure, await texteDe(page, '#vitesse-val')],
    [6, true, true, '6'],
  );
  assert.equal(await texteDe(page, '.message-item[data-k="0"] .info'), '← vitesse 6 · clignote · bordure');

  await page.click('.effet[data-effet="neige"]');
  await page.waitForFunction(() => window.__appels.filter((a) => a.commande === 'rendre').length === 1);
  assert.equal((await appels(page, 'rendre'))[0].args.message.effet, 'neige');
  assert.deepEqual(
    await page.$$eval('.effet.actif', (e) => e.map((b) => b.dataset.effet)),
    ['neige'],
  );

  // A font choice drops the page's private "ordi" settings, from the model and the engine.
  await dansLaPage(page, (s) => void (s.programme.messages[0].contenu.ordi = { reglage: 1 }));
  await page.click('.police[data-police="petite"]');
  await page.waitForFunction(() => window.__appels.filter((a) => a.commande === 'rendre').length === 2);
  const dernier = (await appels(page, 'rendre'))[1].args.message.contenu;
  assert.deepEqual(dernier, { type: 'texte', texte: 'Salut', police: 'petite' });
  assert.equal(await dansLaPage(page, (s) => 'ordi' in s.programme.messages[0].contenu), false);
  assert.deepEqual(await page.$$eval('.police.actif', (e) => e.map((b) => b.dataset.police)), ['petite']);
});

test('la case « Envoyer » de la liste et l’interrupteur se suivent ; mini grisée', async () => {
  await saisir(page, 'Salut');
  await page.click('.message-item[data-k="0"] label.envoyer');
  const cases = () =>
    dansLaPage(page, (s) => ({
      interrupteur: document.getElementById('actif').checked,
      caseListe: document.querySelector('.message-item[data-k="0"] .envoyer input').checked,
      inactif: document.querySelector('.message-item[data-k="0"]').classList.contains('inactif'),
      opacite: getComputedStyle(document.querySelector('.message-item[data-k="0"] .mini')).opacity,
      modele: s.programme.messages[0].actif,
      courant: s.courant,
    }));
  assert.deepEqual(await cases(), {
    interrupteur: false,
    caseListe: false,
    inactif: true,
    opacite: '0.35',
    modele: false,
    courant: 0,
  });

  await page.click('#actif + .glissiere');
  assert.deepEqual(await cases(), {
    interrupteur: true,
    caseListe: true,
    inactif: false,
    opacite: '1',
    modele: true,
    courant: 0,
  });
  await page.click('#actif + .glissiere');
  assert.equal((await cases()).caseListe, false);

  // Another message's box changes that message alone and does not select it.
  await page.click('.message-item[data-k="3"] label.envoyer');
  assert.deepEqual(
    await dansLaPage(page, (s) => [
      s.courant,
      s.programme.messages[3].actif,
      document.getElementById('actif').checked,
    ]),
    [0, false, false],
  );
  // A click elsewhere on the item selects it and fills the editor.
  await page.click('.message-item[data-k="3"] .mini');
  assert.deepEqual(
    await dansLaPage(page, (s) => ({
      courant: s.courant,
      titre: document.getElementById('titre-message').textContent,
      selection: [...document.querySelectorAll('.message-item.selection')].map((e) => e.dataset.k),
      saisie: document.getElementById('saisie').value,
      interrupteur: document.getElementById('actif').checked,
    })),
    { courant: 3, titre: 'Message 4', selection: ['3'], saisie: '', interrupteur: false },
  );
});

test('un symbole remplace la sélection et se tape comme une lettre', async () => {
  await saisir(page, 'abcd');
  await page.evaluate(() => document.getElementById('saisie').setSelectionRange(1, 3));
  await page.click('.symbole:nth-child(1)');
  await attendreQue(page, (s) => s.programme.messages[0].contenu.texte === 'a♥d');
  assert.deepEqual(
    await page.evaluate(() => {
      const s = document.getElementById('saisie');
      return [document.activeElement === s, s.selectionStart, s.selectionEnd];
    }),
    [true, 2, 2],
  );
  await page.waitForFunction(() => document.getElementById('info-texte').textContent.startsWith('3 caractères'));
  assert.equal(
    await page.$$eval('#symboles .symbole', (b) => b.map((e) => e.textContent).join('')),
    '♥★☺♪♫€←→↑↓✓«»°…',
  );
});

test('la session est enregistrée 600 ms après la dernière frappe, une fois, sans _texte ni _image', async () => {
  await figerMinuteries(page);
  try {
    // The message goes through the picture tab and back, so it remembers an (empty) picture.
    await page.click('.onglet[data-mode="image"]');
    await page.click('.onglet[data-mode="texte"]');
    assert.equal(await dansLaPage(page, (s) => Array.isArray(s.programme.messages[0]._image?.lignes)), true);
    // Let a save the tab changes asked for go out, then start from no session file.
    await espionner(page);
    if (await page.evaluate(() => window.__minuteries.declencher(600))) {
      await page.waitForFunction(() => window.__appels.some((a) => a.commande === 'sauver_session'));
      await lireQuandPresent(fichierSession);
    }
    rmSync(fichierSession, { force: true });
    await espionner(page);

    await page.focus('#saisie');
    await page.keyboard.type('Salut');
    // Each keystroke put the save back to 600 ms after it: one save is waiting, none went out.
    assert.equal(await page.evaluate(() => window.__minuteries.enAttente(600)), 1);
    assert.equal((await appels(page, 'sauver_session')).length, 0);
    assert.equal(existsSync(fichierSession), false);

    assert.equal(await page.evaluate(() => window.__minuteries.declencher(600)), 1);
    await page.waitForFunction(() => window.__appels.some((a) => a.commande === 'sauver_session'));
    const sauvegardes = await appels(page, 'sauver_session');
    assert.equal(sauvegardes.length, 1);

    const propre = await programmePropre(page);
    assert.equal(propre.messages[0].contenu.texte, 'Salut');
    assert.deepEqual(sauvegardes[0].args.programme, propre);
    const contenu = await lireQuandPresent(fichierSession);
    assert.deepEqual(JSON.parse(contenu), propre);
    assert.doesNotMatch(contenu, /_texte|_image/);
  } finally {
    await page.evaluate(() => window.__minuteries?.rendre());
  }
});

// The file a command is writing, once it is there.
async function lireQuandPresent(fichier) {
  for (let essai = 0; essai < 100 && !existsSync(fichier); ++essai) await attendre(50);
  return readFileSync(fichier, 'utf8');
}

test('programmePropre, pourMoteur, programmeMoteur, estEnvoye et noeud', async () => {
  const resultat = await page.evaluate(() => {
    const ordi = { marge: 2 };
    chargerDans({
      nom: 'Essai',
      messages: [
        { ...messageVide(), contenu: { type: 'texte', texte: 'a', police: 'gras', ordi } },
        { ...messageVide(), actif: false, contenu: { type: 'texte', texte: 'b', police: 'standard' } },
        { ...messageVide(), contenu: { type: 'image', lignes: new Array(11).fill('....') } },
        { ...messageVide(), contenu: { type: 'image', lignes: ['#...', ...new Array(10).fill('....')] } },
      ],
    });
    etat.programme.messages[0]._image = { type: 'image', lignes: [] };
    etat.programme.messages[2]._texte = { type: 'texte', texte: 'c', police: 'standard' };
    const propre = programmePropre();
    const moteur = programmeMoteur();
    return {
      nombre: propre.messages.length,
      nom: propre.nom,
      clesPropres: propre.messages.map((m) => Object.keys(m).sort().join(',')),
      ordiGarde: propre.messages[0].contenu.ordi,
      ordiMoteur: 'ordi' in moteur.messages[0].contenu,
      ordiModele: 'ordi' in etat.programme.messages[0].contenu,
      imageGardee: etat.programme.messages[0]._image !== undefined,
      neutre: pourMoteur(etat.programme.messages[1]) === etat.programme.messages[1],
      echappe: noeud('p', { class: 'petit' }, '<a href="x">&</a>').outerHTML,
    };
  });
  await attendrePret(page);
  const envoyes = await page.evaluate(() => Array.from({ length: 8 }, (_, k) => estEnvoye(k)));
  assert.deepEqual(resultat, {
    nombre: 8,
    nom: 'Essai',
    clesPropres: new Array(8).fill('actif,bordure,clignotement,contenu,effet,vitesse'),
    ordiGarde: { marge: 2 },
    ordiMoteur: false,
    ordiModele: true,
    imageGardee: true,
    neutre: true,
    echappe: '<p class="petit">&lt;a href="x"&gt;&amp;&lt;/a&gt;</p>',
  });
  // Text with a character; inactive; dark picture; picture with one lit point; empty texts.
  assert.deepEqual(envoyes, [true, false, false, true, false, false, false, false]);
  assert.equal(await texteDe(page, '.message-item[data-k="2"] .info'), 'vide');
  assert.equal(await texteDe(page, '.message-item[data-k="3"] .info'), '← vitesse 4');
});

test('au démarrage, la page reprend la session enregistrée', async () => {
  await page.click('.message-item[data-k="2"] .mini');
  await saisir(page, 'À demain');
  await page.click('.effet[data-effet="bas"]');
  await page.click('.message-item[data-k="5"] label.envoyer');
  await attendreQue(page, (s) => !s.sauvegardeEnAttente, { timeout: 3000 });
  const avant = await programmePropre(page);

  await page.reload();
  await attendrePret(page);
  assert.deepEqual(await programmePropre(page), avant);
  assert.deepEqual(
    await dansLaPage(page, (s) => [s.courant, document.getElementById('saisie').value]),
    [0, ''],
  );
  await page.click('.message-item[data-k="2"] .mini');
  assert.equal(await page.$eval('#saisie', (e) => e.value), 'À demain');
  assert.equal(await texteDe(page, '.message-item[data-k="2"] .info'), '↓ vitesse 4');
  assert.equal(await page.$eval('.message-item[data-k="5"]', (e) => e.classList.contains('inactif')), true);
});
