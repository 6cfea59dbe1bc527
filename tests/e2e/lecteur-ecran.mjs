// A screen reader's seat for the end-to-end tests: a D-Bus session bus of its own, the
// accessibility bus launcher on it, accessibility switched on the way a screen reader does
// (org.a11y.Status IsEnabled), and lecteur.py, which reads the AT-SPI tree and events of the
// application with pyatspi. The application's environment gets only the session bus's
// address: no accessibility variable.
import { execFileSync, spawn } from 'node:child_process';
import { once } from 'node:events';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';

const ICI = path.dirname(fileURLToPath(import.meta.url));
const LANCEUR = '/usr/libexec/at-spi-bus-launcher';
// The system's python3, which sees Debian's pyatspi (a python of pyenv would not).
const PYTHON = '/usr/bin/python3';

function attendre(ms) {
  return new Promise((resoudre) => setTimeout(resoudre, ms));
}

function arreter(enfant) {
  if (enfant.exitCode !== null || enfant.signalCode !== null) return;
  try {
    process.kill(-enfant.pid, 'SIGKILL');
  } catch {
    /* already gone */
  }
}

/**
 * Starts the bus, the launcher, and switches accessibility on. Gives { environnement (for
 * the application: DBUS_SESSION_BUS_ADDRESS), ecouter(pid), arreter() }.
 */
export async function demarrerSiege() {
  const enfants = [];
  const lancer = (commande, args, options = {}) => {
    const enfant = spawn(commande, args, { detached: true, ...options });
    enfants.push(enfant);
    return enfant;
  };
  const toutArreter = () => {
    for (const enfant of enfants.reverse()) arreter(enfant);
  };
  try {
    const bus = lancer('dbus-daemon', ['--session', '--nofork', '--print-address=1'], {
      stdio: ['ignore', 'pipe', 'ignore'],
    });
    const [ligne] = await once(readline.createInterface({ input: bus.stdout }), 'line');
    const adresse = ligne.trim();
    const env = { ...process.env, DBUS_SESSION_BUS_ADDRESS: adresse };
    for (const cle of ['AT_SPI_BUS_ADDRESS', 'QT_LINUX_ACCESSIBILITY_ALWAYS_ON', 'QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY'])
      delete env[cle];
    lancer(LANCEUR, ['--launch-immediately'], { env, stdio: 'ignore' });
    // The launcher owns org.a11y.Bus once it is ready (asked before, the bus would start a
    // second one): then accessibility is switched on, as a screen reader does.
    const envoyer = (...args) => execFileSync('dbus-send', ['--session', '--print-reply', ...args], { env, encoding: 'utf8' });
    const limite = Date.now() + 20_000;
    while (!/boolean true/.test(envoyer('--dest=org.freedesktop.DBus', '/', 'org.freedesktop.DBus.NameHasOwner', 'string:org.a11y.Bus'))) {
      if (Date.now() > limite) throw new Error('at-spi-bus-launcher ne prend pas le nom org.a11y.Bus');
      await attendre(50);
    }
    envoyer(
      '--dest=org.a11y.Bus',
      '/org/a11y/bus',
      'org.freedesktop.DBus.Properties.Set',
      'string:org.a11y.Status',
      'string:IsEnabled',
      'variant:boolean:true',
    );
    return {
      environnement: { DBUS_SESSION_BUS_ADDRESS: adresse },
      ecouter: (pid) => ecouter(pid, env, lancer),
      arreter: toutArreter,
    };
  } catch (erreur) {
    toutArreter();
    throw erreur;
  }
}

/**
 * Listens to the application of process `pid`. Gives { evenements (every event received
 * so far, in order), arbre() (the tree: one node per line, { role, nom, description, etats,
 * profondeur, valeur? }), attendreEvenement(predicat, delai), oublier() (empties the list),
 * arreter() }.
 */
async function ecouter(pid, env, lancer) {
  const lecteur = lancer(PYTHON, [path.join(ICI, 'lecteur.py'), String(pid)], {
    env,
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const evenements = [];
  const arbres = [];
  const attentes = new Set();
  let pret;
  const estPret = new Promise((resoudre) => (pret = resoudre));
  readline.createInterface({ input: lecteur.stdout }).on('line', (ligne) => {
    const objet = JSON.parse(ligne);
    if (objet.pret) pret();
    if (objet.evenement) evenements.push(objet.evenement);
    if (objet.arbre) arbres.push(objet.arbre);
    for (const attente of attentes) attente();
  });
  const attendreQue = (condition, delai, quoi) =>
    new Promise((resoudre, rejeter) => {
      const verifier = () => {
        const valeur = condition();
        if (valeur) {
          attentes.delete(verifier);
          clearTimeout(minuterie);
          resoudre(valeur);
        }
      };
      const minuterie = setTimeout(() => {
        attentes.delete(verifier);
        rejeter(new Error(`${quoi} : rien en ${delai} ms`));
      }, delai);
      attentes.add(verifier);
      verifier();
    });
  await Promise.race([
    estPret,
    once(lecteur, 'exit').then(([code]) => {
      throw new Error(`lecteur.py s'est arrêté (${code})`);
    }),
  ]);
  return {
    evenements,
    async arbre() {
      const avant = arbres.length;
      lecteur.stdin.write('arbre\n');
      return attendreQue(() => arbres[avant], 60_000, 'arbre AT-SPI');
    },
    attendreEvenement(predicat, delai = 10_000) {
      return attendreQue(() => evenements.find(predicat), delai, 'événement AT-SPI attendu');
    },
    oublier() {
      evenements.length = 0;
    },
    arreter() {
      lecteur.stdin.end('fin\n');
      arreter(lecteur);
    },
  };
}
