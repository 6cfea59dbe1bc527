// A later start against the window's socket, played here by a stand-in window: the
// request it writes (with the launch token its desktop gave it, when that token is a
// single printable word), how it still reaches a window of a version before tokens, and
// the sentence it ends with, which says whether the window really came to the front.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { BINAIRE } from './harnais.mjs';

// The window's socket for a data folder: its name ends with the FNV-1a hash of the folder.
function prise(execution, donnees) {
  let h = 14695981039346656037n;
  for (const octet of Buffer.from(donnees)) h = ((h ^ BigInt(octet)) * 1099511628211n) & 0xffffffffffffffffn;
  return path.join(execution, `com.lumivane.ledbadge.${h.toString(16).padStart(16, '0')}`);
}

// A window that answers each request line with what `repondre` gives (null: closes the
// connection without a word, as a version that does not know the request does).
async function fenetreDeSubstitution(chemin, repondre) {
  const demandes = [];
  const serveur = net.createServer((connexion) => {
    let recu = '';
    connexion.on('data', (morceau) => {
      recu += morceau;
      if (!recu.includes('\n')) return;
      const ligne = recu.slice(0, recu.indexOf('\n') + 1);
      demandes.push(ligne);
      const reponse = repondre(ligne);
      if (reponse === null) connexion.destroy();
      else connexion.end(reponse);
    });
  });
  serveur.listen(chemin);
  await new Promise((resoudre) => serveur.once('listening', resoudre));
  return { demandes, fermer: () => new Promise((resoudre) => serveur.close(resoudre)) };
}

// A start of the program with `variables`, outside any display: { code, sortie }.
function lancer(dossier, variables) {
  return new Promise((resoudre, rejeter) => {
    const env = { ...process.env };
    for (const cle of ['DISPLAY', 'WAYLAND_DISPLAY', 'XDG_ACTIVATION_TOKEN', 'DESKTOP_STARTUP_ID']) delete env[cle];
    Object.assign(env, {
      QT_QPA_PLATFORM: 'offscreen',
      HOME: path.join(dossier, 'maison'),
      XDG_DATA_HOME: path.join(dossier, 'donnees'),
      XDG_RUNTIME_DIR: path.join(dossier, 'execution'),
      DBUS_SESSION_BUS_ADDRESS: `unix:path=${path.join(dossier, 'pas-de-bus')}`,
      ...variables,
    });
    const enfant = spawn(BINAIRE, [], { env, cwd: dossier, stdio: ['ignore', 'pipe', 'pipe'] });
    let sortie = '';
    enfant.stdout.on('data', (m) => (sortie += m));
    enfant.stderr.on('data', (m) => (sortie += m));
    const minuterie = setTimeout(() => {
      enfant.kill('SIGKILL');
      rejeter(new Error(`le lancement ne s'est pas arrêté : ${sortie}`));
    }, 30_000);
    enfant.once('exit', (code) => {
      clearTimeout(minuterie);
      resoudre({ code, sortie });
    });
  });
}

const DEVANT_ICI = "Lumivane LED Badge est déjà ouvert : sa fenêtre passe au premier plan.";
const DEVANT_AILLEURS = "Lumivane LED Badge est déjà ouvert sur l'affichage :9 : sa fenêtre y passe au premier plan.";
const DERRIERE_ICI =
  "Lumivane LED Badge est déjà ouvert, mais le bureau n'a pas laissé sa fenêtre passer au premier plan : elle est parmi vos fenêtres ouvertes.";
const DERRIERE_AILLEURS =
  "Lumivane LED Badge est déjà ouvert sur l'affichage :9, mais le bureau n'a pas laissé sa fenêtre y passer au premier plan.";

const cas = [
  {
    cas: 'la fenêtre passe devant avec le jeton Wayland',
    variables: { XDG_ACTIVATION_TOKEN: 'jeton-0123_abc' },
    repondre: () => 'devant\n',
    demandes: ['activer jeton-0123_abc\n'],
    phrase: DEVANT_ICI,
  },
  {
    cas: 'sans plateforme Wayland ni X11, l’identifiant X11 faute de jeton Wayland',
    variables: { DESKTOP_STARTUP_ID: 'lanceur-1_TIME42' },
    repondre: () => 'devant :9\n',
    demandes: ['activer lanceur-1_TIME42\n'],
    phrase: DEVANT_AILLEURS,
  },
  {
    cas: 'le bureau la garde derrière',
    variables: {},
    repondre: () => 'derriere\n',
    demandes: ['activer\n'],
    phrase: DERRIERE_ICI,
  },
  {
    cas: 'derrière, sur un autre affichage',
    variables: { XDG_ACTIVATION_TOKEN: 'j' },
    repondre: () => 'derriere :9\n',
    demandes: ['activer j\n'],
    phrase: DERRIERE_AILLEURS,
  },
  {
    cas: 'un jeton de plus d’un mot ou de caractères de commande n’est pas transmis',
    variables: { XDG_ACTIVATION_TOKEN: 'a b\u001b[2J' },
    repondre: () => 'derriere\n',
    demandes: ['activer\n'],
    phrase: DERRIERE_ICI,
  },
  {
    cas: 'une fenêtre d’une version sans jetons est redemandée comme elle l’entend',
    variables: { XDG_ACTIVATION_TOKEN: 'jeton' },
    repondre: (ligne) => (ligne === 'montrer\n' ? 'ok :9\n' : null),
    demandes: ['activer jeton\n', 'montrer\n'],
    phrase: DEVANT_AILLEURS,
  },
];

for (const c of cas) {
  test(`deuxième lancement : ${c.cas}`, async () => {
    const dossier = mkdtempSync(path.join(os.tmpdir(), 'lumivane-instance-'));
    try {
      mkdirSync(path.join(dossier, 'execution'), { mode: 0o700 });
      const chemin = prise(path.join(dossier, 'execution'), path.join(dossier, 'donnees', 'com.lumivane.ledbadge'));
      const fenetre = await fenetreDeSubstitution(chemin, c.repondre);
      try {
        const { code, sortie } = await lancer(dossier, c.variables);
        assert.equal(code, 0, sortie);
        assert.ok(sortie.includes(c.phrase), `attendu « ${c.phrase} », reçu : ${sortie}`);
        assert.deepEqual(fenetre.demandes, c.demandes);
      } finally {
        await fenetre.fermer();
      }
    } finally {
      rmSync(dossier, { recursive: true, force: true });
    }
  });
}
