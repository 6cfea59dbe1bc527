// What the package checks share: the package made by `cpack --preset paquet`, taken out
// into a temporary folder (files and control scripts), and running a command for its output.
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export const DEB = process.env.LUMIVANE_PAQUET_DEB;

// The checks read what the system's tools print (readelf's "Shared library: […]", dpkg,
// lintian): they run in the untranslated locale, without the LANGUAGE=fr that CTest gives
// every suite for our own programs (which speak French without it too). An `env` option
// replaces this one whole.
const ENVIRONNEMENT = { ...process.env, LC_ALL: 'C.UTF-8' };
delete ENVIRONNEMENT.LANGUAGE;

// Runs a program and gives { statut, sortie, erreur }; never throws on a failure status.
export function executer(programme, args, options = {}) {
  const r = spawnSync(programme, args, { encoding: 'utf8', maxBuffer: 64 * 1024 * 1024, env: ENVIRONNEMENT, ...options });
  if (r.error) throw r.error;
  return { statut: r.status, sortie: r.stdout, erreur: r.stderr };
}

export function sortieDe(programme, args, options = {}) {
  return execFileSync(programme, args, { encoding: 'utf8', maxBuffer: 64 * 1024 * 1024, env: ENVIRONNEMENT, ...options });
}

// Takes the package apart: { racine (its files), controle (its control files), retirer() }.
export function extrairePaquet() {
  if (!DEB) throw new Error('LUMIVANE_PAQUET_DEB : chemin du paquet manquant');
  if (!existsSync(DEB)) throw new Error(`${DEB} absent : faites d'abord « cpack --preset paquet » (make package)`);
  const dossier = mkdtempSync(path.join(os.tmpdir(), 'lumivane-paquet-'));
  const racine = path.join(dossier, 'racine');
  const controle = path.join(dossier, 'controle');
  sortieDe('dpkg-deb', ['-x', DEB, racine]);
  sortieDe('dpkg-deb', ['-e', DEB, controle]);
  return { dossier, racine, controle, retirer: () => rmSync(dossier, { recursive: true, force: true }) };
}

// The texts of a GNU gettext catalogue (.mo): a Map from each source text to its
// translation, as msgfmt wrote them (the header under "", a plural's forms joined by NUL).
export function lireCatalogue(chemin) {
  const mo = readFileSync(chemin);
  const magie = mo.readUInt32LE(0);
  let mot;
  if (magie === 0x950412de) mot = (position) => mo.readUInt32LE(position);
  else if (magie === 0xde120495) mot = (position) => mo.readUInt32BE(position);
  else throw new Error(`${chemin} : pas un catalogue gettext`);
  const [nombre, sources, traductions] = [mot(8), mot(12), mot(16)];
  const chaine = (table, i) => {
    const longueur = mot(table + 8 * i);
    const debut = mot(table + 8 * i + 4);
    return mo.subarray(debut, debut + longueur).toString('utf8');
  };
  const textes = new Map();
  for (let i = 0; i < nombre; i += 1) textes.set(chaine(sources, i), chaine(traductions, i));
  return textes;
}
