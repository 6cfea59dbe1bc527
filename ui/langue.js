// The page's texts in the user's language: t(), tn(), N_(), the catalogue they read, and
// the one reading of a text's places "{nom}". Nothing here touches the document.
//
// Every text the user reads is written in French in the page's modules and goes through
// t() (or tn() when it depends on a number) where it is shown; N_() marks a text that a
// table holds and that t() translates where it is shown. A text that holds values has
// named places, "{nom}", so that a translator sees the whole sentence.
// scripts/traductions.py extracts these calls, and the texts of index.html marked data-t
// and data-t-attr, into po/.

export function N_(texte) {
  return texte;
}

// The language the application decided and its catalogue, set once at start by
// adopterLangue() (French, the language of the texts, needs none). The page's one state
// outside `etat`: the rest of the page reads it only through t(), tn() and nombreEcrit().
export const langue = { code: 'fr', textes: {}, pluriels: {} };

// Intl names a language's region with a hyphen (pt-BR), gettext with an underscore.
export function adopterLangue(code, { textes = {}, pluriels = {} } = {}) {
  langue.code = code.replace('_', '-');
  langue.textes = textes;
  langue.pluriels = pluriels;
}

// A text cut at its places, the same way as the application and the catalogue check read
// them: a list of pieces { genre, valeur, brut }, genre being
//  - 'texte': written text (valeur), adjacent written text being one piece;
//  - 'place': "{", any characters but braces, "}"; valeur is the name between, without the
//    spaces around it, brut the place as it is written;
//  - 'seule': a brace that opens or closes nothing, written as it is.
// "{{" and "}}" write one brace.
export function decouperPlaces(texte) {
  const pieces = [];
  let ecrit = '';
  const finirTexte = () => {
    if (ecrit !== '') pieces.push({ genre: 'texte', valeur: ecrit, brut: ecrit });
    ecrit = '';
  };
  let i = 0;
  while (i < texte.length) {
    const c = texte[i];
    if ((c === '{' || c === '}') && texte[i + 1] === c) {
      ecrit += c;
      i += 2;
    } else if (c === '{') {
      const fin = texte.slice(i + 1).search(/[{}]/);
      if (fin >= 0 && texte[i + 1 + fin] === '}') {
        finirTexte();
        const brut = texte.slice(i, i + fin + 2);
        pieces.push({ genre: 'place', valeur: brut.slice(1, -1).replace(/^ +| +$/g, ''), brut });
        i += fin + 2;
      } else {
        finirTexte();
        pieces.push({ genre: 'seule', valeur: c, brut: c });
        i += 1;
      }
    } else if (c === '}') {
      finirTexte();
      pieces.push({ genre: 'seule', valeur: c, brut: c });
      i += 1;
    } else {
      ecrit += c;
      i += 1;
    }
  }
  finirTexte();
  return pieces;
}

// What a piece writes when nothing is put in its place: its text, a lone brace as it is, a
// place without a value as it is written.
function ecritureDe(piece) {
  return piece.genre === 'place' ? piece.brut : piece.valeur;
}

// The text with each place {nom} replaced by valeurs[nom], in one pass (a value is never
// read again for places).
export function remplirTexte(texte, valeurs) {
  return decouperPlaces(texte)
    .map((piece) =>
      piece.genre === 'place' && Object.hasOwn(valeurs, piece.valeur) ? String(valeurs[piece.valeur]) : ecritureDe(piece),
    )
    .join('');
}

export function t(texte, valeurs = {}) {
  const traduit = langue.textes[texte];
  return remplirTexte(typeof traduit === 'string' && traduit !== '' ? traduit : texte, valeurs);
}

// The catalogue's plural forms are in the order of the language's plural categories as
// Intl names them (zero, one, two, few, many, other), the last form standing for those
// beyond. Without a catalogue entry, the French source: singular for 0 and 1.
const ORDRE_CATEGORIES = ['zero', 'one', 'two', 'few', 'many', 'other'];

// The plural rules of a language, its categories in the catalogue's order, and its number
// format: made once per language, since the page words numbers at each change.
const FORMES_DES_LANGUES = new Map();
export function formesDe(code) {
  if (!FORMES_DES_LANGUES.has(code)) {
    const regles = new Intl.PluralRules(code);
    const categories = ORDRE_CATEGORIES.filter((c) => regles.resolvedOptions().pluralCategories.includes(c));
    const nombres = new Intl.NumberFormat(code, { useGrouping: false });
    FORMES_DES_LANGUES.set(code, { regles, categories, nombres });
  }
  return FORMES_DES_LANGUES.get(code);
}

export function tn(singulier, pluriel, n, valeurs = {}) {
  const formes = langue.pluriels[singulier];
  let texte;
  if (Array.isArray(formes) && formes.length > 0 && formes.every((f) => f !== '')) {
    const { regles, categories } = formesDe(langue.code);
    const rang = categories.indexOf(regles.select(n));
    texte = formes[Math.min(Math.max(rang, 0), formes.length - 1)];
  } else {
    texte = formesDe('fr').regles.select(n) === 'one' ? singulier : pluriel;
  }
  return remplirTexte(texte, valeurs);
}

// A number as the user's language writes it (its digits, its decimal sign), without digit
// groups: the application writes its own counts without them, so the page words a count
// as the application does, and "1250 colonnes" stays as French has always read.
export function nombreEcrit(n) {
  return formesDe(langue.code).nombres.format(n);
}

// A translated text cut at its places, for a sentence that holds elements (a word in bold):
// a list of texts and of the values given, in the translation's order, ready for noeud(),
// as in noeud('p', {}, ...morceaux(t('… {mot} …'), { mot: noeud('b', {}, …) })). A place
// without a value stays as it is written, and braces as in remplirTexte.
export function morceaux(texte, valeurs) {
  const liste = [];
  const ajouterTexte = (bout) => {
    if (bout === '') return;
    if (typeof liste[liste.length - 1] === 'string') liste[liste.length - 1] += bout;
    else liste.push(bout);
  };
  for (const piece of decouperPlaces(texte)) {
    if (piece.genre !== 'place' || !Object.hasOwn(valeurs, piece.valeur)) ajouterTexte(ecritureDe(piece));
    else if (typeof valeurs[piece.valeur] === 'string' || typeof valeurs[piece.valeur] === 'number') {
      ajouterTexte(String(valeurs[piece.valeur]));
    } else liste.push(valeurs[piece.valeur]);
  }
  return liste;
}
