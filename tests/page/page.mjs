// The page's script without a window: ui/app.js run in a fresh `node:vm` context whose
// document is still loading, so that its start-up never runs and nothing reaches for the
// DOM or the host. Only the functions that never touch the DOM may be called.
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const SOURCE = readFileSync(new URL('../../ui/app.js', import.meta.url), 'utf8');

/**
 * A fresh page: its top-level functions as members, and `etat`, its one state object.
 * Values made inside the page belong to its own realm: compare them through `local`.
 */
export function chargerPage() {
  const attendus = [];
  const document = {
    readyState: 'loading',
    addEventListener: (evenement) => attendus.push(evenement),
  };
  // performance as a page has it: the script marks its time line.
  const contexte = vm.createContext({ document, performance });
  vm.runInContext(SOURCE, contexte, { filename: 'ui/app.js' });
  if (attendus.join() !== 'DOMContentLoaded') throw new Error(`le script attend ${attendus.join()}`);
  contexte.etat = vm.runInContext('etat', contexte);
  return contexte;
}

// A copy made in this realm, so that deepStrictEqual compares contents only.
export const local = (valeur) => structuredClone(valeur);
