// A computer shared by several local accounts (a school's, a shop's): another account holds
// every name and file it can reach — the abstract socket names earlier versions used for
// the window and the send lock, files with our names in /tmp, attempts in the user's
// private runtime folder — and the user's window, its one-window rule and its sends, from
// the window and from lumivane-badge, still work.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { BINAIRE, demarrerPret, lancerOutil } from './harnais.mjs';

const OUTIL = process.env.LUMIVANE_OUTIL;
const BADGE = 'appareil 0483 5750 /dev/hidraw3';
const TERMINE = 'Programmation terminée.';
const IDENTIFIANT = 'com.lumivane.ledbadge';

function disponible(commande) {
  try {
    execFileSync('sh', ['-c', `command -v ${commande}`], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

const raisonDeSauter =
  process.getuid() !== 0
    ? 'il faut être root pour créer un deuxième utilisateur local (useradd)'
    : !disponible('useradd') || !disponible('setpriv')
      ? 'useradd ou setpriv manque'
      : false;

// The hash of the data folder that named the window's socket (FNV-1a, 64 bits).
function empreinte(texte) {
  let h = 14695981039346656037n;
  for (const octet of Buffer.from(texte)) h = ((h ^ BigInt(octet)) * 1099511628211n) & 0xffffffffffffffffn;
  return h.toString(16).padStart(16, '0');
}

// A local account made for this run (a name no earlier run used), removed afterwards.
function creerUtilisateur() {
  const nom = `lvautre${process.pid}`;
  execFileSync('useradd', ['--system', '--no-create-home', '--shell', '/usr/sbin/nologin', '--user-group', nom]);
  const uid = execFileSync('id', ['-u', nom], { encoding: 'utf8' }).trim();
  const gid = execFileSync('id', ['-g', nom], { encoding: 'utf8' }).trim();
  return {
    nom,
    uid,
    gid,
    supprimer() {
      execFileSync('userdel', [nom], { stdio: 'ignore' });
    },
  };
}

// What the other account runs: it binds the abstract names (with the name's own length
// and padded to the whole address, the two forms programs use) and creates the files it is
// given, says what it got on one line of JSON, and holds all of it until its standard
// input closes. Python, whose sockets take abstract names as they are.
const SQUATTEUR = `
import errno, json, os, socket, sys
cibles = json.loads(sys.argv[1])
resultat = {"abstraits": {}, "fichiers": {}}
prises = []
def code(e):
    return errno.errorcode.get(e.errno, str(e.errno))
for nom in cibles["abstraits"]:
    issues = []
    for adresse in (b"\\0" + nom.encode(), (b"\\0" + nom.encode()).ljust(108, b"\\0")):
        prise = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            prise.bind(adresse)
            prise.listen(8)
            prises.append(prise)
            issues.append("pris")
        except OSError as e:
            issues.append(code(e))
    resultat["abstraits"][nom] = issues
for fichier in cibles["fichiers"]:
    try:
        os.close(os.open(fichier, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644))
        resultat["fichiers"][fichier] = "pris"
    except OSError as e:
        resultat["fichiers"][fichier] = code(e)
print(json.dumps(resultat), flush=True)
sys.stdin.read()
`;

function squatter(utilisateur, cibles) {
  const enfant = spawn(
    'setpriv',
    [`--reuid=${utilisateur.uid}`, `--regid=${utilisateur.gid}`, '--init-groups', '/usr/bin/python3', '-c', SQUATTEUR, JSON.stringify(cibles)],
    { cwd: '/', env: { PATH: '/usr/bin:/bin' }, stdio: ['pipe', 'pipe', 'pipe'] },
  );
  const fin = new Promise((resoudre) => enfant.once('exit', resoudre));
  const pret = new Promise((resoudre, rejeter) => {
    let sortie = '';
    let erreur = '';
    enfant.stderr.on('data', (m) => (erreur += m));
    enfant.stdout.on('data', (m) => {
      sortie += m;
      if (sortie.includes('\n')) resoudre(JSON.parse(sortie));
    });
    enfant.once('exit', (code) => rejeter(new Error(`l’autre compte s’est arrêté (${code}) : ${erreur}`)));
  });
  return {
    pret,
    async arreter() {
      enfant.stdin.end();
      const minuterie = setTimeout(() => enfant.kill('SIGKILL'), 5_000);
      await fin;
      clearTimeout(minuterie);
    },
  };
}

// Another start of the window with the same environment: { code, signal, sortie }.
function relancer(appli, delai = 20_000) {
  return new Promise((resoudre) => {
    const enfant = spawn(BINAIRE, [], { env: appli.environnement, cwd: appli.dossier, stdio: ['ignore', 'pipe', 'pipe'], detached: true });
    let sortie = '';
    enfant.stdout.on('data', (m) => (sortie += m));
    enfant.stderr.on('data', (m) => (sortie += m));
    const minuterie = setTimeout(() => process.kill(-enfant.pid, 'SIGKILL'), delai);
    enfant.once('exit', (code, signal) => {
      clearTimeout(minuterie);
      resoudre({ code, signal, sortie });
    });
  });
}

const outil = lancerOutil;

test("ce qu'un autre compte local tient n'empêche ni la fenêtre, ni la règle d'une seule fenêtre, ni les envois", { skip: raisonDeSauter }, async () => {
  if (!OUTIL) throw new Error('LUMIVANE_OUTIL : chemin de lumivane-badge manquant');
  const autre = creerUtilisateur();
  const partages = [];
  let squatteur = null;
  let appli = null;
  try {
    appli = await demarrerPret({
      nom: 'partage',
      scenario: `${BADGE}\n`,
      // Before the window starts, as a squatter would be: the other account already waits.
      preparer: async (dossier) => {
        const donnees = path.join(dossier, 'donnees', IDENTIFIANT);
        const execution = path.join(dossier, 'execution');
        const uid = process.getuid();
        const nomFenetre = `${IDENTIFIANT}.${empreinte(donnees)}`;
        partages.push(
          path.join(os.tmpdir(), `${IDENTIFIANT}.envoi.verrou`),
          path.join(os.tmpdir(), nomFenetre),
          path.join(os.tmpdir(), `${IDENTIFIANT}.${uid}.${empreinte(donnees)}`),
        );
        const interdits = [path.join(execution, `${IDENTIFIANT}.envoi.verrou`), path.join(execution, nomFenetre)];
        squatteur = squatter(autre, {
          abstraits: [`${IDENTIFIANT}/envoi/${uid}`, `${IDENTIFIANT}.${uid}.${empreinte(donnees)}`],
          fichiers: [...partages, ...interdits],
        });
        const tenu = await squatteur.pret;
        // The names nobody owns, and the shared folder, are the other account's now…
        for (const [nom, issues] of Object.entries(tenu.abstraits)) assert.deepEqual(issues, ['pris', 'pris'], nom);
        for (const fichier of partages) assert.ok(['pris', 'EEXIST'].includes(tenu.fichiers[fichier]), fichier);
        // …but not the user's runtime folder.
        for (const fichier of interdits) assert.equal(tenu.fichiers[fichier], 'EACCES', fichier);
      },
    });

    // The one-window rule: a second start brings this window forward and ends.
    const seconde = await relancer(appli);
    assert.deepEqual([seconde.code, seconde.signal], [0, null], seconde.sortie);
    assert.match(seconde.sortie, /Lumivane LED Badge est déjà ouvert : sa fenêtre passe au premier plan\./);

    // The sends, from the tool and from the window.
    assert.deepEqual(await outil(appli, 'envoyer', '--texte', 'Partagé'), { statut: 0, sortie: `${TERMINE}\n`, erreur: '' });
    const programme = {
      nom: '',
      messages: [{ contenu: { type: 'texte', texte: 'Fenêtre', police: 'standard' }, effet: 'gauche' }],
    };
    const envoi = await appli.page.evaluate(
      (p) => window.hote.invoquer('envoyer', { programme: p, debug: false }).then((ok) => ({ ok }), (rejet) => ({ rejet })),
      programme,
    );
    assert.deepEqual(envoi, { ok: TERMINE });
    assert.ok(existsSync(path.join(appli.dossier, 'execution', `${IDENTIFIANT}.envoi.verrou`)));
  } finally {
    await appli?.arreter();
    await squatteur?.arreter();
    for (const fichier of partages) rmSync(fichier, { force: true });
    autre.supprimer();
  }
});
