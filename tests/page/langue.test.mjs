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

import { libelleLargeur } from '../../ui/images.js';
import { adopterLangue, morceaux, t, tn } from '../../ui/langue.js';
import { annonceCellule, descriptionContenu } from '../../ui/touches.js';
import { EFFETS, LIBELLES_ETAT, NOMS_SYMBOLES, POLICES, TEXTE_AUCUN_BADGE } from '../../ui/vocabulaire.js';

const RACINE = fileURLToPath(new URL('../../', import.meta.url));

// The page's language becomes `code` with the catalogue given (textes, pluriels); French
// without one, as the page starts.
const enLangue = (code, catalogue = {}) => adopterLangue(code, catalogue);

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
  enLangue('en', {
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
    // A place without a value stays as written, spaces included.
    ['{nom} et {absent}', { nom: 'x' }, 'x et {absent}'],
    ['{ absent } !', {}, '{ absent } !'],
    // The spaces around a place's name are not part of it; a lone brace is written as it is.
    ['{ nom }, {Société 2}', { nom: 'x', 'Société 2': 'y' }, 'x, y'],
    ['a{ {nom} } et }', { nom: 'x' }, 'a{ x } et }'],
  ];
  for (const [source, valeurs, attendu] of cas) assert.equal(t(source, valeurs), attendu, source);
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
    enLangue(code, { pluriels: formes ? { [singulier]: formes } : {} });
    for (const [n, attendu] of nombres) assert.equal(tn(singulier, pluriel, n, { n }), attendu, `${code} ${n}`);
  }
});

test('morceaux() : les éléments à leur place dans l’ordre de la traduction', () => {
  enLangue('fr');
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
    ['{ a } }{', { a: gras }, [gras, ' }{']],
  ];
  for (const [texte, valeurs, attendu] of cas) {
    const obtenu = morceaux(texte, valeurs);
    assert.deepEqual(obtenu, attendu, texte);
    // The elements themselves, not copies.
    for (const v of Object.values(valeurs)) if (typeof v === 'object') assert.ok(obtenu.includes(v), texte);
  }
});

test('les mots de la page en anglais, lus dans le catalogue fait de po/en.po', () => {
  enLangue('en', catalogue('en'));
  const cas = [
    [() => libelleLargeur(44), '44 columns (1 screen)'],
    [() => libelleLargeur(48), '1 picture (48 columns)'],
    [() => libelleLargeur(96), '2 pictures (96 columns)'],
    [() => libelleLargeur(600), '600 columns'],
    [() => annonceCellule({ x: 2, y: 4 }, true), 'column 3, row 5, on'],
    [() => annonceCellule({ x: 0, y: 0 }, false), 'column 1, row 1, off'],
    [() => descriptionContenu({ type: 'image', lignes: ['#'] }), 'drawing 1 column wide'],
    [() => descriptionContenu({ type: 'texte', texte: '' }), 'empty message'],
    // Texts of the tables, marked N_() when the script loads and translated where shown.
    [() => t(EFFETS.find((e) => e.id === 'gauche').libelle), 'Left'],
    [() => t(POLICES.find((p) => p.id === 'petite').libelle), 'Small'],
    [() => t(NOMS_SYMBOLES['♥']), 'heart'],
    [() => t(LIBELLES_ETAT.plusieurs), 'Several badges plugged in'],
    [() => t(TEXTE_AUCUN_BADGE), 'No badge detected. Plug your LED badge into a USB port.'],
  ];
  for (const [calcul, attendu] of cas) assert.equal(calcul(), attendu, String(calcul));
});

test('sans catalogue, les mêmes mots restent en français', () => {
  enLangue('fr');
  assert.equal(libelleLargeur(48), '1 image (48 colonnes)');
  assert.equal(annonceCellule({ x: 2, y: 4 }, true), 'colonne 3, ligne 5, allumée');
  assert.equal(descriptionContenu({ type: 'image', lignes: ['##'] }), 'dessin de 2 colonnes');
  // Counts beyond a thousand are written without a digit group, in French as in English.
  assert.equal(libelleLargeur(1250), '1250 colonnes');
  enLangue('en', catalogue('en'));
  assert.equal(libelleLargeur(1250), '1250 columns');
});
