// What the package checks share: the package made by `cpack --preset paquet`, taken out
// into a temporary folder (files and control scripts), and running a command for its output.
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export const DEB = process.env.LUMIVANE_PAQUET_DEB;

// Runs a program and gives { statut, sortie, erreur }; never throws on a failure status.
export function executer(programme, args, options = {}) {
  const r = spawnSync(programme, args, { encoding: 'utf8', maxBuffer: 64 * 1024 * 1024, ...options });
  if (r.error) throw r.error;
  return { statut: r.status, sortie: r.stdout, erreur: r.stderr };
}

export function sortieDe(programme, args, options = {}) {
  return execFileSync(programme, args, { encoding: 'utf8', maxBuffer: 64 * 1024 * 1024, ...options });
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
