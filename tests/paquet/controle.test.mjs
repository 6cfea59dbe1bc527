// The Debian package as a packager and a software centre see it: lintian, the desktop
// entry, the AppStream metadata, the files it installs and the control fields.
import assert from 'node:assert/strict';
import { readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { gunzipSync } from 'node:zlib';
import { after, before, test } from 'node:test';

import { DEB, executer, extrairePaquet, sortieDe } from './outils.mjs';

const SOURCE = path.resolve(import.meta.dirname, '../..');
const ID = 'com.lumivane.ledbadge';
const TAILLES = [16, 22, 24, 32, 48, 64, 128, 256, 512];
const PROGRAMMES = ['lumivane-badge', 'lumivane-led-badge'];

let paquet;
before(() => {
  paquet = extrairePaquet();
});
after(() => paquet?.retirer());

const dansPaquet = (chemin) => path.join(paquet.racine, chemin);
const champ = (nom) => sortieDe('dpkg-deb', ['-f', DEB, nom]).trim();

test('lintian ne signale ni erreur ni avertissement', () => {
  const { statut, sortie, erreur } = executer('lintian', ['--fail-on', 'error,warning', DEB]);
  assert.equal(statut, 0, `${sortie}${erreur}`);
  assert.doesNotMatch(sortie, /^[EW]: /m, sortie);
});

test('l’entrée de bureau passe desktop-file-validate et lance le programme du paquet', () => {
  const fichier = dansPaquet(`usr/share/applications/${ID}.desktop`);
  const { statut, sortie, erreur } = executer('desktop-file-validate', [fichier]);
  assert.deepEqual({ statut, sortie, erreur }, { statut: 0, sortie: '', erreur: '' });

  const cles = Object.fromEntries(
    readFileSync(fichier, 'utf8')
      .split('\n')
      .filter((ligne) => ligne.includes('='))
      .map((ligne) => [ligne.slice(0, ligne.indexOf('=')), ligne.slice(ligne.indexOf('=') + 1)]),
  );
  assert.equal(cles.Name, 'Lumivane LED Badge');
  assert.equal(cles.Icon, ID);
  assert.equal(cles.Exec, 'lumivane-led-badge');
  assert.ok(statSync(dansPaquet('usr/bin/lumivane-led-badge')).mode & 0o111);
  assert.ok(cles.Comment && cles['Comment[fr]'] && cles.Comment !== cles['Comment[fr]']);
  for (const mot of ['badge', 'LED', 'USB']) {
    assert.ok(cles.Keywords.split(';').includes(mot), `Keywords : ${mot}`);
    assert.ok(cles['Keywords[fr]'].split(';').includes(mot), `Keywords[fr] : ${mot}`);
  }
});

test('les métadonnées AppStream passent appstreamcli et annoncent le badge', () => {
  const fichier = dansPaquet(`usr/share/metainfo/${ID}.metainfo.xml`);
  const { statut, sortie, erreur } = executer('appstreamcli', ['validate', '--no-net', fichier]);
  assert.equal(statut, 0, `${sortie}${erreur}`);

  const xml = readFileSync(fichier, 'utf8');
  assert.match(xml, /<component type="desktop-application">/);
  assert.match(xml, new RegExp(`<id>${ID}</id>`));
  assert.match(xml, new RegExp(`<launchable type="desktop-id">${ID}\\.desktop</launchable>`));
  assert.match(xml, /<provides>[^]*<modalias>usb:v0483p5750d\*<\/modalias>[^]*<\/provides>/);
  assert.match(xml, /<summary xml:lang="fr">[^<]+<\/summary>/);
  assert.match(xml, /<p xml:lang="fr">/);
  assert.match(xml, /<release version="1\.0\.0" date="\d{4}-\d{2}-\d{2}">/);
  assert.match(xml, /<content_rating type="oars-1\.1"\/>/);
  assert.match(xml, /<screenshot type="default">[^]*<image>https:\/\/lumivane\.example\/[^<]+<\/image>/);
});

test('le paquet installe exactement ses fichiers, sous /usr, à root et avec leurs droits', () => {
  const attendus = [
    '/usr/bin/lumivane-badge',
    '/usr/bin/lumivane-led-badge',
    '/usr/lib/udev/rules.d/70-lumivane-ledbadge.rules',
    `/usr/share/applications/${ID}.desktop`,
    '/usr/share/doc/lumivane-led-badge/changelog.gz',
    '/usr/share/doc/lumivane-led-badge/copyright',
    ...TAILLES.map((t) => `/usr/share/icons/hicolor/${t}x${t}/apps/${ID}.png`),
    '/usr/share/man/man1/lumivane-badge.1.gz',
    '/usr/share/man/man1/lumivane-led-badge.1.gz',
    `/usr/share/metainfo/${ID}.metainfo.xml`,
  ].sort();
  // "-rwxr-xr-x root/root 123 2026-12-15 12:00 ./usr/bin/lumivane-badge"
  const entrees = sortieDe('dpkg-deb', ['-c', DEB])
    .split('\n')
    .filter(Boolean)
    .map((ligne) => {
      const [droits, proprietaire, , , , chemin] = ligne.split(/\s+/);
      return { droits, proprietaire, chemin: chemin.replace(/^\./, '') };
    });
  const fichiers = entrees.filter((e) => !e.droits.startsWith('d'));
  assert.deepEqual(fichiers.map((e) => e.chemin).sort(), attendus);
  for (const e of entrees) {
    assert.equal(e.proprietaire, 'root/root', e.chemin);
    const executable = e.droits.startsWith('d') || e.chemin.startsWith('/usr/bin/');
    assert.equal(e.droits.slice(1), executable ? 'rwxr-xr-x' : 'rw-r--r--', e.chemin);
  }
});

test('les icônes ont chacune la taille de son dossier', () => {
  for (const t of TAILLES) {
    const png = readFileSync(dansPaquet(`usr/share/icons/hicolor/${t}x${t}/apps/${ID}.png`));
    assert.equal(png.subarray(1, 4).toString(), 'PNG');
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [t, t], `${t} × ${t}`);
  }
});

test('les pages de manuel, en français, et la règle udev du dépôt', () => {
  for (const programme of PROGRAMMES) {
    const page = gunzipSync(readFileSync(dansPaquet(`usr/share/man/man1/${programme}.1.gz`))).toString('utf8');
    assert.equal(page, readFileSync(path.join(SOURCE, 'packaging', `${programme}.1`), 'utf8'));
    assert.match(page, new RegExp(`^\\.TH ${programme.toUpperCase().replaceAll('-', '\\\\-')} 1 `, 'm'));
    assert.match(page, /^\.SH NOM$/m);
    assert.match(page, /^\.SH "ACCÈS AU BADGE"$/m);
  }
  assert.equal(
    readFileSync(dansPaquet('usr/lib/udev/rules.d/70-lumivane-ledbadge.rules'), 'utf8'),
    readFileSync(path.join(SOURCE, 'packaging/70-lumivane-ledbadge.rules'), 'utf8'),
  );
});

test('le fichier copyright, au format lisible par machine, porte la licence MIT du dépôt', () => {
  const copyright = readFileSync(dansPaquet('usr/share/doc/lumivane-led-badge/copyright'), 'utf8');
  assert.match(copyright, /^Format: https:\/\/www\.debian\.org\/doc\/packaging-manuals\/copyright-format\/1\.0\/$/m);
  assert.match(copyright, /^Files: \*\nCopyright: \d{4} Lumivane\nLicense: MIT$/m);
  assert.match(copyright, /^License: public-domain$/m);
  // The permission text of LICENSE, word for word, in the copyright file's MIT paragraph.
  const mots = (texte) => texte.replace(/^ \.$/gm, '').split(/\s+/).filter(Boolean).join(' ');
  const licence = readFileSync(path.join(SOURCE, 'LICENSE'), 'utf8');
  assert.match(licence, /^Copyright \(c\) \d{4} Lumivane$/m);
  const permission = licence.slice(licence.indexOf('Permission is hereby granted'));
  const paragraphe = copyright.slice(copyright.indexOf('License: MIT\n Permission'));
  assert.ok(mots(paragraphe).includes(mots(permission)), 'le texte de LICENSE dans copyright');
});

// Each Debian release has its own ICU package (libicu72, libicu76…): the programs carry
// their copy, so that the one package installs on Debian 12 and 13. Where Qt loads the
// same ICU version, a copy whose symbols the programs exported would take the place of
// Qt's own ICU functions.
test('ICU est dans les programmes : ni bibliothèque ICU liée, ni dépendance, ni symbole exporté', () => {
  const depends = champ('Depends');
  assert.doesNotMatch(depends, /\blibicu/, depends);
  for (const programme of PROGRAMMES) {
    const fichier = dansPaquet(`usr/bin/${programme}`);
    const besoins = [...sortieDe('readelf', ['-d', fichier]).matchAll(/\(NEEDED\)\s+Shared library: \[(.+)\]/g)].map((m) => m[1]);
    assert.deepEqual(besoins.filter((b) => b.startsWith('libicu')), [], `${programme} : ${besoins}`);
    // ICU's symbols carry its version: u_strlen_72, icu_72::Normalizer2…
    const exportes = sortieDe('readelf', ['--dyn-syms', '--wide', fichier])
      .split('\n')
      .map((ligne) => ligne.trim().split(/\s+/))
      .filter((champs) => champs.length >= 8 && champs[6] !== 'UND')
      .map((champs) => champs[7])
      .filter((nom) => /^u[a-z0-9]*_\w+_\d{2,3}$|icu_\d{2,3}/.test(nom));
    assert.deepEqual(exportes, [], `${programme} exporte des symboles d’ICU`);
  }
  // The copy in the programs answers: the tool draws a text written in decomposed form
  // (e + combining acute accent) exactly as the same text in composed form.
  const outil = dansPaquet('usr/bin/lumivane-badge');
  const apercu = (texte) => executer(outil, ['apercu', '--texte', texte]);
  const compose = apercu('Réunion');
  assert.equal(compose.statut, 0, compose.erreur);
  assert.deepEqual(apercu('Re\u0301union'), compose);
});

test('les champs de contrôle, et une dépendance pour chaque bibliothèque liée', () => {
  assert.equal(champ('Package'), 'lumivane-led-badge');
  assert.equal(champ('Version'), '1.0.0');
  assert.equal(champ('Architecture'), sortieDe('dpkg', ['--print-architecture']).trim());
  assert.equal(champ('Section'), 'electronics');
  assert.equal(champ('Priority'), 'optional');
  assert.equal(champ('Maintainer'), 'Lumivane <support@lumivane.example>');
  assert.equal(champ('Homepage'), 'https://lumivane.example');
  assert.match(champ('Description'), /^program a USB LED name badge\n /);
  assert.match(champ('Installed-Size'), /^\d+$/);

  const depends = champ('Depends');
  const paquets = new Set(depends.split(',').map((d) => d.trim().split(/[\s(]/)[0]));
  // No link reveals the web engine's helper process and resources.
  for (const p of ['libqt6webenginecore6-bin', 'libqt6webengine6-data']) assert.ok(paquets.has(p), `${p} dans ${depends}`);
  // Each library the two programs link, found by the dynamic linker, belongs to a package
  // the package depends on (dpkg-shlibdeps's share of the line).
  // The first path the dynamic linker's cache gives for each name.
  const bibliotheques = new Map();
  for (const ligne of sortieDe('ldconfig', ['-p']).split('\n')) {
    const m = ligne.match(/^\s+(\S+) \([^)]*\) => (\S+)$/);
    if (m && !bibliotheques.has(m[1])) bibliotheques.set(m[1], m[2]);
  }
  // dpkg knows a file under the path its package gave, with or without /usr in front.
  const proprietaireDe = (chemin) => {
    const autre = chemin.startsWith('/usr/') ? chemin.slice(4) : `/usr${chemin}`;
    for (const essai of [chemin, autre]) {
      const { statut, sortie } = executer('dpkg', ['-S', essai]);
      if (statut === 0) return sortie.split(':')[0].trim();
    }
    return null;
  };
  for (const programme of PROGRAMMES) {
    const besoins = [...sortieDe('readelf', ['-d', dansPaquet(`usr/bin/${programme}`)]).matchAll(/\(NEEDED\)\s+Shared library: \[(.+)\]/g)].map(
      (m) => m[1],
    );
    assert.ok(besoins.includes('libhidapi-hidraw.so.0'), `${programme} : ${besoins}`);
    for (const besoin of besoins) {
      const chemin = bibliotheques.get(besoin);
      assert.ok(chemin, `${besoin} introuvable`);
      const proprietaire = proprietaireDe(chemin);
      assert.ok(paquets.has(proprietaire), `${programme} lie ${besoin} (${proprietaire}), absent de : ${depends}`);
    }
  }
});
