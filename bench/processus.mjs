// What a process tree holds, read from /proc: the application and every descendant (the
// web engine's zygotes, renderer and helpers).
import { readdirSync, readFileSync, readlinkSync } from 'node:fs';

export function descendants(racine) {
  const parents = new Map();
  for (const entree of readdirSync('/proc')) {
    if (!/^\d+$/.test(entree)) continue;
    try {
      const stat = readFileSync(`/proc/${entree}/stat`, 'utf8');
      const apres = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(entree), Number(apres[1]));
    } catch {
      /* ended meanwhile */
    }
  }
  const arbre = [racine];
  for (let i = 0; i < arbre.length; i++)
    for (const [pid, parent] of parents) if (parent === arbre[i]) arbre.push(pid);
  return arbre;
}

// The kind of a process of the tree: "principal" for the application itself, otherwise
// Chromium's --type (renderer, zygote, gpu-process, utility…).
function genre(pid, racine) {
  if (pid === racine) return 'principal';
  try {
    const args = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
    const type = args.find((a) => a.startsWith('--type='))?.slice(7) ?? 'autre';
    // The renderer starts from a zygote and keeps its command line.
    return type === 'zygote' && readdirSync(`/proc/${pid}/task`).length > 1 ? 'renderer' : type;
  } catch {
    return 'fini';
  }
}

function champsKo(texte, noms) {
  const valeurs = {};
  for (const nom of noms) valeurs[nom] = Number(texte.match(new RegExp(`^${nom}:\\s+(\\d+) kB`, 'm'))?.[1] ?? 0);
  return valeurs;
}

// For each process of the tree: its kind, proportional set size (split into anonymous,
// file-backed and shared memory, in kB), the memory it writes itself, threads and open
// files. A process that ended
// meanwhile is left out.
export function releve(racine) {
  const processus = [];
  for (const pid of descendants(racine)) {
    try {
      const memoire = champsKo(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'), [
        'Pss',
        'Pss_Anon',
        'Pss_File',
        'Pss_Shmem',
      ]);
      // The memory the tree writes itself (anonymous and shared, proportional): unlike
      // the whole PSS, it does not move when another program maps the same libraries.
      memoire.Propre = memoire.Pss_Anon + memoire.Pss_Shmem;
      const fils = readdirSync(`/proc/${pid}/task`).length;
      const fichiers = readdirSync(`/proc/${pid}/fd`).length;
      processus.push({ pid, genre: genre(pid, racine), ...memoire, fils, fichiers });
    } catch {
      /* ended meanwhile */
    }
  }
  const somme = (champ) => processus.reduce((t, p) => t + p[champ], 0);
  return { processus, pssKo: somme('Pss'), propreKo: somme('Propre'), fils: somme('fils'), fichiers: somme('fichiers') };
}

// The files a process holds open, by kind (socket, pipe, anon_inode:…, or the path).
export function fichiersOuverts(pid) {
  const genres = new Map();
  for (const fd of readdirSync(`/proc/${pid}/fd`)) {
    let cible;
    try {
      cible = readlinkSync(`/proc/${pid}/fd/${fd}`).replace(/:\[\d+\]$/, '');
    } catch {
      continue;
    }
    genres.set(cible, (genres.get(cible) ?? 0) + 1);
  }
  return genres;
}

export const mediane = (valeurs) => [...valeurs].sort((a, b) => a - b)[Math.floor(valeurs.length / 2)];
export const attendre = (ms) => new Promise((r) => setTimeout(r, ms));
