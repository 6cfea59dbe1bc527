// A start-up that cannot build its window ends at once with status 1.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { BINAIRE } from './harnais.mjs';

test('sans écran joignable, le processus se termine avec le statut 1', () => {
  const dossier = mkdtempSync(path.join(os.tmpdir(), 'lumivane-demarrage-'));
  try {
    const env = { ...process.env, HOME: dossier, XDG_DATA_HOME: dossier, XDG_RUNTIME_DIR: dossier };
    delete env.WAYLAND_DISPLAY;
    Object.assign(env, { QT_QPA_PLATFORM: 'xcb', DISPLAY: ':65000' });  // no server there
    const issue = spawnSync(BINAIRE, [], { env, encoding: 'utf8', timeout: 30_000 });
    assert.equal(issue.signal, null, issue.stderr);
    assert.equal(issue.status, 1, issue.stderr);
    assert.match(issue.stderr, /Impossible de démarrer Lumivane LED Badge\./);
  } finally {
    rmSync(dossier, { recursive: true, force: true });
  }
});

test('sans aucun affichage, une phrase en français le dit avant le message de Qt', () => {
  const dossier = mkdtempSync(path.join(os.tmpdir(), 'lumivane-demarrage-'));
  try {
    const env = { ...process.env, HOME: dossier, XDG_DATA_HOME: dossier, XDG_RUNTIME_DIR: dossier, QT_QPA_PLATFORM: 'xcb' };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    const issue = spawnSync(BINAIRE, [], { env, encoding: 'utf8', timeout: 30_000 });
    assert.equal(issue.status, 1, issue.stderr);
    const phrase = issue.stderr.indexOf("Aucun affichage graphique n'a été trouvé : Lumivane LED Badge a besoin");
    assert.ok(phrase >= 0, issue.stderr);
    assert.ok(phrase < issue.stderr.indexOf('qt.qpa') || !issue.stderr.includes('qt.qpa'), issue.stderr);
    assert.ok(phrase < issue.stderr.indexOf('Impossible de démarrer Lumivane LED Badge.'), issue.stderr);
  } finally {
    rmSync(dossier, { recursive: true, force: true });
  }
});
