// The page's texts in the user's language, without a window: t() and tn() over a catalogue,
// the places {nom} filled in, a sentence cut around its elements (morceaux), and the page's
// own wordings read through the English catalogue made from po/en.po, as the build makes it.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';

import { chargerPage, local } from './page.mjs';

const RACINE = fileURLToPath(new URL('../../', import.meta.url));

// A page whose language is `code` with the catalogue given (textes, pluriels).
function pageEnLangue(code, { textes = {}, pluriels = {} } = {}) {
  const page = chargerPage();
  page.etat.langue = { code, textes, pluriels };
  return page;
}

// A top-level constant of the page (constants are not members of its global object).
const constante = (page, nom) => vm.runInContext(nom, page);

// The catalogue of po/<code>.po as the window serves it to the page.
function catalogue(code) {
  const dossier = mkdtempSync(path.join(os.tmpdir(), 'lumivane-langue-'));
  try {
    const sortie = path.join(dossier, `${code}.json`);
    execFileSync('python3', [path.join(RACINE, 'scripts/traductions.py'), 'json', path.join(RACINE, `po/${code}.po`), sortie]);
    return JSON.parse(readFileSync(sortie, 'utf8'));
  } finally {
    rmSync(dossier, { recursive: true, force: true });
  }
}

test('t() : la traduction du catalogue, ses places remplies ; la source française sans traduction', () => {
  const page = pageEnLangue('en', {
    textes: { 'Programme « {nom} » ouvert.': 'Programme “{nom}” opened.', 'Vide ici': '' },
  });
  const cas = [
    // source, values, shown
    ['Programme « {nom} » ouvert.', { nom: 'Salon' }, 'Programme “Salon” opened.'],
    // No entry, or an empty one: the French source, its places filled all the same.
    ['Pas au catalogue {x}.', { x: 1 }, 'Pas au catalogue 1.'],
    ['Vide ici', {}, 'Vide ici'],
    // A value is put in as it is, never read again for places; doubled braces write one.
    ['« {nom} » {{nom}} {autre}', { nom: '{autre}', autre: 'a' }, '« {autre} » {nom} a'],
    // A place without a value stays as written.
    ['{nom} et {absent}', { nom: 'x' }, 'x et {absent}'],
  ];
  for (const [source, valeurs, attendu] of cas) assert.equal(page.t(source, valeurs), attendu, source);
});

test('tn() : la forme plurielle de la langue, 0 singulier en français et pluriel en anglais', () => {
  const singulier = '{n} image';
  const pluriel = '{n} images';
  const cas = [
    // language, forms of the catalogue (none: French source), counts and the form expected
    ['fr', undefined, [[0, '0 image'], [1, '1 image'], [2, '2 images']]],
    ['en', ['{n} picture', '{n} pictures'], [[0, '0 pictures'], [1, '1 picture'], [2, '2 pictures']]],
    // An entry with an empty form is not used: the French source, with French rules.
    ['en', ['{n} picture', ''], [[0, '0 image'], [2, '2 images']]],
    // Three forms in the order of the language's categories (one, few, many).
    ['pl', ['{n} obraz', '{n} obrazy', '{n} obrazów'], [[1, '1 obraz'], [3, '3 obrazy'], [5, '5 obrazów'], [22, '22 obrazy']]],
  ];
  for (const [code, formes, nombres] of cas) {
    const page = pageEnLangue(code, { pluriels: formes ? { [singulier]: formes } : {} });
    for (const [n, attendu] of nombres) assert.equal(page.tn(singulier, pluriel, n, { n }), attendu, `${code} ${n}`);
  }
});

test('morceaux() : les éléments à leur place dans l’ordre de la traduction', () => {
  const page = chargerPage();
  const gras = { balise: 'b' };
  const lien = { balise: 'a' };
  const cas = [
    ['Cliquez sur {envoyer} et attendez.', { envoyer: gras }, ['Cliquez sur ', gras, ' et attendez.']],
    // The translation may change the order of the places.
    ['{b} then {a}', { a: gras, b: lien }, [lien, ' then ', gras]],
    // A text value joins the texts beside it; a place at either end leaves no empty text.
    ['{v} — version {n}', { v: gras, n: '1.0.0' }, [gras, ' — version 1.0.0']],
    ['{a}{b}', { a: gras, b: lien }, [gras, lien]],
    // Braces and places without a value, as t() writes them.
    ['{{x}} {absent} {a}', { a: gras }, ['{x} {absent} ', gras]],
  ];
  for (const [texte, valeurs, attendu] of cas) {
    const obtenu = page.morceaux(texte, valeurs);
    assert.deepEqual(local(obtenu), local(attendu), texte);
    // The elements themselves, not copies.
    for (const v of Object.values(valeurs)) if (typeof v === 'object') assert.ok(obtenu.includes(v), texte);
  }
});

test('les mots de la page en anglais, lus dans le catalogue fait de po/en.po', () => {
  const page = pageEnLangue('en', catalogue('en'));
  const cas = [
    // The memory gauge: the command-line tool's own sentence, English plural forms.
    [() => page.texteMemoire(40, 64), '63% · about 32 characters left'],
    [() => page.texteMemoire(63, 64), '98% · about 1 character left'],
    [() => page.texteMemoire(64, 64), '100% · about 0 characters left'],
    [() => page.texteMemoire(65, 64), 'too long!'],
    [() => page.libelleLargeur(44), '44 columns (1 screen)'],
    [() => page.libelleLargeur(48), '1 picture (48 columns)'],
    [() => page.libelleLargeur(96), '2 pictures (96 columns)'],
    [() => page.libelleLargeur(600), '600 columns'],
    [() => page.annonceCellule({ x: 2, y: 4 }, true), 'column 3, row 5, on'],
    [() => page.annonceCellule({ x: 0, y: 0 }, false), 'column 1, row 1, off'],
    [() => page.descriptionContenu({ type: 'image', lignes: ['#'] }), 'drawing 1 column wide'],
    [() => page.descriptionContenu({ type: 'texte', texte: '' }), 'empty message'],
    // Texts of the tables, marked N_() when the script loads and translated where shown.
    [() => page.t(constante(page, 'EFFETS').find((e) => e.id === 'gauche').libelle), 'Left'],
    [() => page.t(constante(page, 'POLICES').find((p) => p.id === 'petite').libelle), 'Small'],
    [() => page.t(constante(page, 'NOMS_SYMBOLES')['♥']), 'heart'],
    [() => page.t(constante(page, 'LIBELLES_ETAT').plusieurs), 'Several badges plugged in'],
    [() => page.t(constante(page, 'TEXTE_AUCUN_BADGE')), 'No badge detected. Plug your LED badge into a USB port.'],
  ];
  for (const [calcul, attendu] of cas) assert.equal(calcul(), attendu, String(calcul));
});

test('sans catalogue, les mêmes mots restent en français', () => {
  const page = chargerPage();
  assert.equal(page.texteMemoire(63, 64), '98 % · encore ≈ 1 caractère');
  assert.equal(page.texteMemoire(64, 64), '100 % · encore ≈ 0 caractère');
  assert.equal(page.libelleLargeur(48), '1 image (48 colonnes)');
  assert.equal(page.annonceCellule({ x: 2, y: 4 }, true), 'colonne 3, ligne 5, allumée');
  assert.equal(page.descriptionContenu({ type: 'image', lignes: ['##'] }), 'dessin de 2 colonnes');
  // Counts beyond a thousand are written without a digit group, in French as in English.
  assert.equal(page.libelleLargeur(1250), '1250 colonnes');
  assert.equal(pageEnLangue('en', catalogue('en')).libelleLargeur(1250), '1250 columns');
});
