// The package's maintainer scripts as dpkg runs them. A stand-in `udevadm` first in PATH
// records its calls; the hidraw nodes are played by a sysfs class folder of our own,
// mounted over /sys/class in a private mount namespace: a badge node, a keyboard node and
// a node without its device link.
import assert from 'node:assert/strict';
import { chmodSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { executer, extrairePaquet } from './outils.mjs';

let paquet;
let udevadm;
let appels;

before(() => {
  paquet = extrairePaquet();
  const bin = path.join(paquet.dossier, 'bin');
  mkdirSync(bin);
  udevadm = path.join(bin, 'udevadm');
  appels = path.join(paquet.dossier, 'appels.txt');
  // Answers with the status in FAUX_UDEVADM_STATUT, as udevadm answers 1 when no udev
  // daemon listens.
  writeFileSync(udevadm, `#!/bin/sh\necho "$*" >> "${appels}"\nexit "\${FAUX_UDEVADM_STATUT:-0}"\n`);
  chmodSync(udevadm, 0o755);
});
after(() => paquet?.retirer());

// Runs `script argument` with /sys/class holding the played nodes; { statut, sortie, erreur, appels }.
function lancer(script, argument, { udevEnMarche }) {
  writeFileSync(appels, '');
  const sysfs = path.join(paquet.dossier, 'sysfs');
  const preparation = [
    'set -e',
    'mount -t tmpfs sysfs-de-test /sys/class',
    'mkdir -p /sys/class/hidraw/hidraw0 /sys/class/hidraw/hidraw3 /sys/class/hidraw/hidraw7',
    `mkdir -p "${sysfs}/0003:046D:C52B.0001" "${sysfs}/0003:0483:5750.0002"`,
    `ln -s "${sysfs}/0003:046D:C52B.0001" /sys/class/hidraw/hidraw0/device`,
    `ln -s "${sysfs}/0003:0483:5750.0002" /sys/class/hidraw/hidraw3/device`,
    `exec sh "$0" "$1"`,
  ].join('\n');
  const espace = process.getuid() === 0 ? ['--mount'] : ['--user', '--map-root-user', '--mount'];
  const r = executer('unshare', [...espace, 'sh', '-c', preparation, path.join(paquet.controle, script), argument], {
    env: {
      ...process.env,
      PATH: `${path.dirname(udevadm)}:${process.env.PATH}`,
      FAUX_UDEVADM_STATUT: udevEnMarche ? '0' : '1',
    },
  });
  return { ...r, appels: readFileSync(appels, 'utf8').split('\n').filter(Boolean) };
}

test('les scripts sont exécutables et commencent par #!/bin/sh avec set -e', () => {
  for (const script of ['postinst', 'postrm']) {
    const chemin = path.join(paquet.controle, script);
    const texte = readFileSync(chemin, 'utf8');
    assert.match(texte, /^#!\/bin\/sh\n/);
    assert.match(texte, /^set -e$/m);
    assert.equal(executer('sh', ['-n', chemin]).statut, 0);
  }
});

test('udev recharge ses règles et les rejoue sur le seul nœud du badge, sans rien écrire', () => {
  const RECHARGE = 'control --reload';
  const REJEU = 'trigger --action=change /sys/class/hidraw/hidraw3';
  const cas = [
    { script: 'postinst', argument: 'configure', udevEnMarche: true, attendus: [RECHARGE, REJEU] },
    { script: 'postrm', argument: 'remove', udevEnMarche: true, attendus: [RECHARGE, REJEU] },
    // A container or a chroot: no daemon answers, nothing more is tried, all is quiet.
    { script: 'postinst', argument: 'configure', udevEnMarche: false, attendus: [RECHARGE] },
    { script: 'postrm', argument: 'remove', udevEnMarche: false, attendus: [RECHARGE] },
    // The other calls of dpkg leave udev alone (purge comes after remove).
    { script: 'postinst', argument: 'abort-upgrade', udevEnMarche: true, attendus: [] },
    { script: 'postrm', argument: 'purge', udevEnMarche: true, attendus: [] },
    { script: 'postrm', argument: 'upgrade', udevEnMarche: true, attendus: [] },
  ];
  for (const { script, argument, udevEnMarche, attendus } of cas) {
    const nom = `${script} ${argument}${udevEnMarche ? '' : ' (sans udev)'}`;
    const r = lancer(script, argument, { udevEnMarche });
    assert.equal(r.erreur.includes('unshare:'), false, `espace de montage privé impossible ici : ${r.erreur}`);
    assert.deepEqual(
      { statut: r.statut, sortie: r.sortie, erreur: r.erreur, appels: r.appels },
      { statut: 0, sortie: '', erreur: '', appels: attendus },
      nom,
    );
  }
});
