// The strings of the page's scripts, read by acorn (Debian's node-acorn), for
// scripts/traductions.py: node chaines_page.mjs FICHIER… prints one JSON object
// {file: [[line, text, marked, read], …]}; a file that does not parse prints
// {"erreur": "file:line: why"} and exits with 1.
//
// A string is a quoted literal or a template literal (each ${…} reads {…}); literals joined
// by + are one string, at the line of the first. `marked`: an argument of t() or N_(), or one
// of the first two of tn(). `read`: where the page shows it to the user (a property of its
// tables of labels or attributes, a child given to noeud(), a text given to statut(),
// modale(), ouvrirModale() or confirmer(), textContent, setAttribute() of a read attribute).
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';

const require = createRequire(import.meta.url);
let acorn;
try {
  acorn = require('acorn');
} catch {
  acorn = require('/usr/share/nodejs/acorn'); // where node-acorn puts it for Debian's node
}

const MARQUES = { t: 1, N_: 1, tn: 2 };
const PROPRIETES_LUES = new Set(['libelle', 'aide', 'title', 'placeholder', 'alt', 'aria-label',
  'aria-description', 'aria-roledescription', 'aria-valuetext']);
const ARGUMENTS_LUS = {
  noeud: (rang) => rang >= 2,
  statut: (rang) => rang === 0,
  modale: (rang) => rang === 0,
  ouvrirModale: (rang) => rang === 0,
  confirmer: (rang) => rang <= 2,
};

function texte(noeud) {
  if (noeud.type === 'Literal' && typeof noeud.value === 'string') return noeud.value;
  if (noeud.type === 'TemplateLiteral') {
    return noeud.quasis.map((q) => q.value.cooked ?? q.value.raw).join('{…}');
  }
  return null;
}

function nom(noeud) {
  if (!noeud) return null;
  if (noeud.type === 'Identifier') return noeud.name;
  if (noeud.type === 'Literal') return String(noeud.value);
  if (noeud.type === 'MemberExpression' && !noeud.computed) return noeud.property.name;
  return null;
}

// Where `noeud` sits in `parent`: [marked, read].
function place(noeud, parent) {
  if (!parent) return [false, false];
  if (parent.type === 'CallExpression' || parent.type === 'NewExpression') {
    const rang = parent.arguments.indexOf(noeud);
    const appelee = nom(parent.callee);
    if (rang < 0 || appelee === null) return [false, false];
    const marque = Object.hasOwn(MARQUES, appelee) && rang < MARQUES[appelee];
    const lu = (Object.hasOwn(ARGUMENTS_LUS, appelee) && ARGUMENTS_LUS[appelee](rang))
      || (appelee === 'setAttribute' && rang === 1
        && PROPRIETES_LUES.has(texte(parent.arguments[0])));
    return [marque, lu];
  }
  if (parent.type === 'Property' && parent.value === noeud) {
    return [false, PROPRIETES_LUES.has(nom(parent.key))];
  }
  if (parent.type === 'AssignmentExpression' && parent.right === noeud) {
    return [false, ['textContent', 'innerText'].includes(nom(parent.left))];
  }
  return [false, false];
}

// The operands of a chain a + b + c, left to right.
function operandes(noeud) {
  if (noeud.type === 'BinaryExpression' && noeud.operator === '+') {
    return [...operandes(noeud.left), ...operandes(noeud.right)];
  }
  return [noeud];
}

function chaines(source) {
  const options = { ecmaVersion: 'latest', locations: true, allowHashBang: true };
  let arbre;
  try {
    arbre = acorn.parse(source, { ...options, sourceType: 'module' });
  } catch {
    arbre = acorn.parse(source, { ...options, sourceType: 'script' });
  }
  const resultat = [];
  const visiter = (noeud, parent) => {
    if (noeud.type === 'BinaryExpression' && noeud.operator === '+') {
      // A chain: its neighbouring strings joined; the first group takes the chain's place.
      let groupe = null;
      operandes(noeud).forEach((o, k) => {
        const t = texte(o);
        if (t === null) {
          groupe = null;
          visiter(o, noeud);
          return;
        }
        if (o.type === 'TemplateLiteral') o.expressions.forEach((e) => visiter(e, o));
        if (groupe) {
          groupe[1] += t;
          return;
        }
        const [marque, lu] = k === 0 ? place(noeud, parent) : [false, false];
        groupe = [o.loc.start.line, t, marque, lu];
        resultat.push(groupe);
      });
      return;
    }
    const t = texte(noeud);
    if (t !== null) resultat.push([noeud.loc.start.line, t, ...place(noeud, parent)]);
    for (const [cle, valeur] of Object.entries(noeud)) {
      if (cle === 'loc') continue;
      for (const enfant of Array.isArray(valeur) ? valeur : [valeur]) {
        if (enfant && typeof enfant.type === 'string') visiter(enfant, noeud);
      }
    }
  };
  visiter(arbre, null);
  return resultat.sort((a, b) => a[0] - b[0]);
}

const sortie = {};
for (const fichier of process.argv.slice(2)) {
  try {
    sortie[fichier] = chaines(readFileSync(fichier, 'utf8'));
  } catch (erreur) {
    const ligne = erreur.loc ? `:${erreur.loc.line}` : '';
    process.stdout.write(JSON.stringify({ erreur: `${fichier}${ligne}: ${erreur.message}` }));
    process.exit(1);
  }
}
process.stdout.write(JSON.stringify(sortie));
