// Programme storage through the real window: a programme saved from the page is listed,
// loaded back completed to eight messages, and lies on disk in the indented file form.
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { demarrer } from './harnais.mjs';
import { messageTexte } from './page-essai.mjs';

let appli;
let programmes;
before(async () => {
  appli = await demarrer({ nom: 'stockage' });
  programmes = path.join(appli.dossier, 'donnees', 'com.lumivane.ledbadge', 'programmes');
});
after(async () => {
  await appli?.arreter();
});

const invoquer = (commande, args = {}) =>
  appli.page.evaluate(
    (c, a) => window.hote.invoquer(c, a).then((ok) => ({ ok }), (rejet) => ({ rejet })),
    commande,
    args,
  );

// A fresh message, as the application completes a programme with.
const DEFAUT = messageTexte('');

// Every member written out, in the order of the file form.
const PROGRAMME = {
  nom: 'Été / soir',
  messages: [
    {
      contenu: { type: 'texte', texte: 'Bonne fête ♥ "ici"', police: 'grand', ordi: { taille: [1, 2], vide: {} } },
      effet: 'neige',
      vitesse: 0,
      clignotement: true,
      bordure: false,
      actif: true,
    },
    {
      contenu: { type: 'image', lignes: ['#.#', '', '###'] },
      effet: 'fixe',
      vitesse: 12,
      clignotement: false,
      bordure: true,
      actif: false,
    },
    { ...DEFAUT, contenu: { type: 'image', lignes: [] } },
  ],
};

test('enregistrer, lister et charger rendent le programme ; le fichier est la forme indentée', async () => {
  assert.deepEqual(await invoquer('enregistrer_programme', { programme: PROGRAMME }), { ok: 'Été _ soir' });

  const liste = await invoquer('lister_programmes');
  assert.ok(liste.ok.includes('Été _ soir'), JSON.stringify(liste));
  assert.ok(!liste.ok.includes('_session'));

  const attendu = {
    nom: 'Été / soir',
    messages: [
      { ...PROGRAMME.messages[0], vitesse: 1 },
      { ...PROGRAMME.messages[1], vitesse: 8 },
      PROGRAMME.messages[2],
      ...Array(5).fill(DEFAUT),
    ],
  };
  assert.deepEqual(await invoquer('charger_programme', { nom: 'Été _ soir' }), { ok: attendu });
  // The name as the page knows it leads to the same file.
  assert.deepEqual(await invoquer('charger_programme', { nom: 'Été / soir' }), { ok: attendu });

  // Written as received (three messages, speeds 0 and 12), two-space indentation,
  // characters unescaped, no final newline.
  const octets = readFileSync(path.join(programmes, 'Été _ soir.json'));
  assert.equal(octets.toString('utf8'), JSON.stringify(PROGRAMME, null, 2));
  assert.ok(!readdirSync(programmes).some((nom) => nom.startsWith('.')), 'no temporary file left');
});

test('exporter puis importer un fichier choisi ; refus en français', async () => {
  const chemin = path.join(appli.dossier, 'maison', 'badge exporté.json');
  assert.deepEqual(await invoquer('exporter_fichier', { chemin, programme: PROGRAMME }), { ok: null });
  assert.equal(readFileSync(chemin, 'utf8'), JSON.stringify(PROGRAMME, null, 2));
  const importe = await invoquer('importer_fichier', { chemin });
  assert.equal(importe.ok.messages.length, 8);
  assert.equal(importe.ok.messages[0].contenu.texte, 'Bonne fête ♥ "ici"');

  assert.deepEqual(await invoquer('charger_programme', { nom: 'absent' }), { rejet: 'Fichier introuvable.' });
  assert.deepEqual(await invoquer('supprimer_programme', { nom: 'absent' }), { rejet: 'Suppression impossible.' });
  assert.deepEqual(
    await invoquer('exporter_fichier', { chemin: path.join(appli.dossier, 'absent', 'x.json'), programme: PROGRAMME }),
    { rejet: 'Enregistrement impossible.' },
  );
});

test('un chemin relatif ou coupé par un caractère NUL est refusé, rien n’est écrit', async () => {
  const cible = path.join(appli.dossier, 'maison', 'coupé.json');
  for (const chemin of [`${cible}\u0000.txt`, 'relatif.json']) {
    assert.deepEqual(await invoquer('exporter_fichier', { chemin, programme: PROGRAMME }), {
      rejet: 'Enregistrement impossible.',
    });
    assert.deepEqual(await invoquer('importer_fichier', { chemin }), { rejet: 'Fichier illisible.' });
  }
  assert.equal(existsSync(cible), false);
  // The application runs in the test's folder: nothing lands there either.
  assert.equal(existsSync(path.join(appli.dossier, 'relatif.json')), false);
});
