// A second start brings the open window to the front on a Wayland compositor that
// prevents focus stealing: GNOME's mutter (headless, with a virtual screen), which gives
// the focus to a window that asks for it only with an xdg-activation token made from an
// action of the user. The user works in another window (a launcher, lanceur_wayland.py,
// which holds the keyboard), presses a key there, and the launcher gets a token from the
// compositor, as a desktop's launcher or terminal does before it starts a program.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { BINAIRE, demarrerPret } from './harnais.mjs';

const LANCEUR = fileURLToPath(new URL('./lanceur_wayland.py', import.meta.url));
const DELAI_MS = 30_000;

const attendre = (ms) => new Promise((r) => setTimeout(r, ms));
async function attendreQue(condition, message, delai = DELAI_MS) {
  const limite = Date.now() + delai;
  while (!(await condition())) {
    if (Date.now() > limite) throw new Error(message);
    await attendre(50);
  }
}

// Every process started here, stopped by its process group at the end.
const enfants = [];
function lancer(commande, args, env) {
  const enfant = spawn(commande, args, { env, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
  enfant.sortie = '';
  enfant.stdout.on('data', (m) => (enfant.sortie += m));
  enfant.stderr.on('data', (m) => (enfant.sortie += m));
  enfants.push(enfant);
  return enfant;
}
function arreter(enfant) {
  if (enfant.exitCode !== null || enfant.signalCode !== null) return;
  try {
    process.kill(-enfant.pid, 'SIGKILL');
  } catch {
    /* already gone */
  }
}

let dossier;
let env; // the session's environment: its bus, its runtime folder, the compositor's socket
let appli;

before(async () => {
  dossier = mkdtempSync(path.join(os.tmpdir(), 'lumivane-mutter-'));
  const execution = path.join(dossier, 'execution');
  spawnSync('mkdir', ['-m', '0700', execution]);
  const bus = lancer('dbus-daemon', ['--session', '--nofork', '--print-address=1'], process.env);
  await attendreQue(() => bus.sortie.includes('\n'), `pas de bus : ${bus.sortie}`);
  const affichage = 'lumivane-mutter';
  env = { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus.sortie.split('\n')[0].trim(), XDG_RUNTIME_DIR: execution, WAYLAND_DISPLAY: affichage };
  delete env.DISPLAY;
  const mutter = lancer(
    'mutter',
    ['--headless', '--wayland', '--no-x11', '--virtual-monitor', '1920x1080', `--wayland-display=${affichage}`],
    env,
  );
  await attendreQue(() => existsSync(path.join(execution, affichage)) || mutter.exitCode !== null, 'mutter n’écoute pas');
  assert.equal(mutter.exitCode, null, mutter.sortie);
  appli = await demarrerPret({ nom: 'activation-premiere', wayland: { affichage, execution } });
});

after(async () => {
  await appli?.arreter();
  for (const enfant of enfants.reverse()) arreter(enfant);
  rmSync(dossier, { recursive: true, force: true });
});

// Another start of the program in the same session, with `jeton` from its launcher (or
// none): { code, sortie }.
function relancer(jeton) {
  const variables = { ...appli.environnement };
  delete variables.XDG_ACTIVATION_TOKEN;
  if (jeton) variables.XDG_ACTIVATION_TOKEN = jeton;
  const r = spawnSync(BINAIRE, [], { env: variables, cwd: appli.dossier, encoding: 'utf8', timeout: DELAI_MS });
  return { code: r.status, sortie: `${r.stdout}${r.stderr}` };
}

// Whether the page says it has the focus: a diagnostic only, since it does not always follow
// the window (once on Debian 13 the page still said so 30 s after the launcher took the
// keyboard); the compositor's word is the launcher's (it is told when the keyboard leaves).
const focusDeLaPage = () => appli.page.evaluate(() => document.hasFocus());

test('sous mutter, un deuxième lancement avec le jeton de son lanceur met la fenêtre au premier plan', async (t) => {
  // The user turns to the launcher, which takes the keyboard, and presses a key there.
  const lanceur = lancer('python3', [LANCEUR], env);
  await attendreQue(() => /^jeton \S+$/m.test(lanceur.sortie) || lanceur.exitCode !== null, `aucun jeton : ${lanceur.sortie}`);
  assert.match(lanceur.sortie, /^pret\nfocus\n/, lanceur.sortie);
  const jeton = lanceur.sortie.match(/^jeton (\S+)$/m)[1];
  t.diagnostic(`page avec le focus, le lanceur au clavier : ${await focusDeLaPage()}`);

  // Without a token the compositor keeps the keyboard where it is, and the second start
  // says so instead of claiming the window came forward.
  const sans = relancer(null);
  assert.equal(sans.code, 0, sans.sortie);
  assert.ok(
    sans.sortie.includes(
      "Lumivane LED Badge est déjà ouvert, mais le bureau n'a pas laissé sa fenêtre passer au premier plan : elle est parmi vos fenêtres ouvertes.",
    ),
    sans.sortie,
  );
  await attendre(500);
  assert.doesNotMatch(lanceur.sortie, /^perdu$/m, 'le lanceur garde le clavier');

  // With the launcher's token, the window takes the focus: it says so, and the compositor
  // took the keyboard from the launcher.
  const avec = relancer(jeton);
  assert.equal(avec.code, 0, avec.sortie);
  assert.ok(avec.sortie.includes('Lumivane LED Badge est déjà ouvert : sa fenêtre passe au premier plan.'), avec.sortie);
  await attendreQue(() => /^perdu$/m.test(lanceur.sortie), `le lanceur a gardé le clavier : ${lanceur.sortie}`);
  t.diagnostic(`page avec le focus après le deuxième lancement : ${await focusDeLaPage()}`);
});
