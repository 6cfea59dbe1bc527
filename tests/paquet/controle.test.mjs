// The Debian package as a packager and a software centre see it: lintian, the desktop
// entry, the AppStream metadata, the files it installs and the control fields.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { gunzipSync } from 'node:zlib';
import { after, before, test } from 'node:test';

import { DEB, executer, extrairePaquet, lireCatalogue, sortieDe } from './outils.mjs';

const SOURCE = path.resolve(import.meta.dirname, '../..');
const ID = 'com.lumivane.ledbadge';
const TAILLES = [16, 22, 24, 32, 48, 64, 128, 256, 512];
const PROGRAMMES = ['lumivane-badge', 'lumivane-led-badge'];
const LANGUES = ['en', 'fr'];
const catalogueInstalle = (langue) => `/usr/share/locale/${langue}/LC_MESSAGES/lumivane-led-badge.mo`;

let paquet;
before(() => {
  paquet = extrairePaquet();
});
after(() => paquet?.retirer());

const dansPaquet = (chemin) => path.join(paquet.racine, chemin);
const champ = (nom) => sortieDe('dpkg-deb', ['-f', DEB, nom]).trim();

// "Clé=valeur" lines of a desktop entry, as an object.
const clesBureau = (texte) =>
  Object.fromEntries(
    texte
      .split('\n')
      .filter((ligne) => ligne.includes('='))
      .map((ligne) => [ligne.slice(0, ligne.indexOf('=')), ligne.slice(ligne.indexOf('=') + 1)]),
  );

test('lintian ne signale ni erreur ni avertissement', () => {
  const { statut, sortie, erreur } = executer('lintian', ['--fail-on', 'error,warning', DEB]);
  assert.equal(statut, 0, `${sortie}${erreur}`);
  assert.doesNotMatch(sortie, /^[EW]: /m, sortie);
});

test('l’entrée de bureau passe desktop-file-validate et lance le programme du paquet', () => {
  const fichier = dansPaquet(`usr/share/applications/${ID}.desktop`);
  const { statut, sortie, erreur } = executer('desktop-file-validate', [fichier]);
  assert.deepEqual({ statut, sortie, erreur }, { statut: 0, sortie: '', erreur: '' });

  const cles = clesBureau(readFileSync(fichier, 'utf8'));
  assert.equal(cles.Name, 'Lumivane LED Badge');
  assert.equal(cles.Icon, ID);
  assert.equal(cles.Exec, 'lumivane-led-badge');
  assert.ok(statSync(dansPaquet('usr/bin/lumivane-led-badge')).mode & 0o111);
  assert.ok(cles.Comment && cles['Comment[en]'] && cles.Comment !== cles['Comment[en]']);
  assert.equal(cles['Comment[fr]'], cles.Comment);
  for (const mot of ['badge', 'LED', 'USB']) {
    assert.ok(cles.Keywords.split(';').includes(mot), `Keywords : ${mot}`);
    assert.ok(cles['Keywords[fr]'].split(';').includes(mot), `Keywords[fr] : ${mot}`);
    assert.ok(cles['Keywords[en]'].split(';').includes(mot), `Keywords[en] : ${mot}`);
  }
});

// French is the reference language: the entry's own values are the French texts of
// packaging/*.desktop.in (what a desktop in any language without a catalogue shows), and
// each language of po/ adds its translations from its catalogue.
test('l’entrée de bureau garde les textes français du modèle et y ajoute ceux de chaque catalogue', () => {
  const cles = clesBureau(readFileSync(dansPaquet(`usr/share/applications/${ID}.desktop`), 'utf8'));
  const modele = clesBureau(readFileSync(path.join(SOURCE, `packaging/${ID}.desktop.in`), 'utf8'));
  for (const [cle, valeur] of Object.entries(modele)) assert.equal(cles[cle], valeur, cle);
  const traduites = ['Name', 'GenericName', 'Comment', 'Keywords'];
  assert.deepEqual(
    Object.keys(cles).filter((cle) => !(cle in modele)).sort(),
    traduites.flatMap((cle) => LANGUES.map((langue) => `${cle}[${langue}]`)).sort(),
  );
  const en = lireCatalogue(dansPaquet(catalogueInstalle('en')));
  for (const cle of traduites) {
    assert.ok(en.get(modele[cle]), `${cle} : « ${modele[cle]} » sans traduction dans po/en.po`);
    assert.equal(cles[`${cle}[en]`], en.get(modele[cle]), `${cle}[en]`);
    assert.equal(cles[`${cle}[fr]`], modele[cle], `${cle}[fr]`);
  }
  assert.equal(cles['Name[en]'], 'Lumivane LED Badge');
  for (const cle of ['GenericName', 'Comment', 'Keywords']) assert.notEqual(cles[`${cle}[en]`], cles[cle], `${cle}[en]`);
});

// What appstreamcli says of the installed metadata, with every pedantic remark: a list of
// "severity:tag detail" lines (I:unknown-tag developer…). AppStream before 1.0 (Debian 12's
// 0.16) does not know <developer> yet, the current form that replaced <developer_name>.
function remarquesAppstream(fichier) {
  const { statut, sortie, erreur } = executer('appstreamcli', ['validate', '--pedantic', '--no-net', '--no-color', fichier]);
  const remarques = [...sortie.matchAll(/^([EWIP]): [^:]+:[^:]*: (.+)$/gm)].map(([, gravite, texte]) => `${gravite}:${texte.trim()}`);
  const version = sortieDe('appstreamcli', ['--version']).match(/(\d+)\.(\d+)/);
  return { statut, sortie: `${sortie}${erreur}`, remarques, avant1: Number(version[1]) < 1 };
}

test('les métadonnées AppStream passent appstreamcli --pedantic et annoncent le badge', () => {
  const fichier = dansPaquet(`usr/share/metainfo/${ID}.metainfo.xml`);
  const { statut, sortie, remarques, avant1 } = remarquesAppstream(fichier);
  assert.equal(statut, 0, sortie);
  assert.deepEqual(remarques, avant1 ? ['I:unknown-tag developer'] : [], sortie);

  const xml = readFileSync(fichier, 'utf8');
  assert.match(xml, /<component type="desktop-application">/);
  assert.match(xml, new RegExp(`<id>${ID}</id>`));
  assert.match(xml, new RegExp(`<launchable type="desktop-id">${ID}\\.desktop</launchable>`));
  assert.match(xml, /<provides>[^]*<modalias>usb:v0483p5750d\*<\/modalias>[^]*<\/provides>/);
  assert.match(xml, /<summary xml:lang="fr">[^<]+<\/summary>/);
  assert.match(xml, /<p xml:lang="fr">/);
  assert.match(xml, /<release version="1\.0\.0" date="\d{4}-\d{2}-\d{2}">/);
  assert.match(xml, /<content_rating type="oars-1\.1"\/>/);
});

// What a software centre shows beside the texts: which language the untranslated texts are
// in and where their translations are, who makes it, where to get help, the input and
// screen it needs, the colours of its banner.
test('les métadonnées AppStream : langue source, développeur, liens, matériel et couleurs', () => {
  const xml = readFileSync(dansPaquet(`usr/share/metainfo/${ID}.metainfo.xml`), 'utf8');
  const elements = (balise) => [...xml.matchAll(new RegExp(`<${balise}\\b([^>]*)>([^<]*)</${balise}>`, 'g'))].map(([, attributs, texte]) => ({
    attributs: Object.fromEntries([...attributs.matchAll(/([\w:]+)="([^"]*)"/g)].map(([, nom, valeur]) => [nom, valeur])),
    texte: texte.trim(),
  }));

  // French is the source: a software centre in a language without a catalogue shows the
  // French texts as French, and the gettext domain is that of the installed catalogues.
  assert.deepEqual(elements('translation'), [{ attributs: { type: 'gettext', source_locale: 'fr_FR' }, texte: 'lumivane-led-badge' }]);
  for (const langue of LANGUES) assert.ok(statSync(dansPaquet(catalogueInstalle(langue))).size > 0, langue);

  // The developer in the current form: a reverse-DNS id of the seller's domain and a name
  // that no catalogue translates.
  const developpeur = xml.match(/<developer id="([^"]+)">([^]*?)<\/developer>/);
  assert.ok(developpeur, 'pas de <developer id="…">');
  assert.equal(developpeur[1], 'example.lumivane');
  assert.deepEqual([...developpeur[2].matchAll(/<name\b([^>]*)>([^<]*)<\/name>/g)].map((m) => [m[1].trim(), m[2]]), [['translate="no"', 'Lumivane']]);
  assert.doesNotMatch(xml, /<developer_name/);

  // The seller's site (the package's Homepage) for every link; no public source repository.
  const site = champ('Homepage');
  assert.deepEqual(
    elements('url').map((u) => [u.attributs.type, u.texte]),
    ['homepage', 'bugtracker', 'help', 'contact'].map((type) => [type, site]),
  );
  assert.match(xml, /<update_contact>support@lumivane\.example<\/update_contact>/);

  // The keyboard is needed to type a message, the pointer is optional; the screen must hold
  // the window's minimum size (980 × 700, measured by the end-to-end test e2e.captures).
  const bloc = (nom) => xml.match(new RegExp(`<${nom}>([^]*?)</${nom}>`))?.[1] ?? '';
  assert.deepEqual([...bloc('recommends').matchAll(/<control>(\w+)<\/control>/g)].map((m) => m[1]), ['keyboard']);
  assert.deepEqual([...bloc('supports').matchAll(/<control>(\w+)<\/control>/g)].map((m) => m[1]), ['pointing']);
  assert.deepEqual(
    [...bloc('recommends').matchAll(/<display_length compare="ge" side="(\w+)">(\d+)<\/display_length>/g)].map((m) => [m[1], Number(m[2])]),
    [['longest', 980], ['shortest', 700]],
  );

  // The banner's colours are the page's own: its pale accent in a light scheme, its deep
  // accent in a dark one.
  const palette = Object.fromEntries(
    [...readFileSync(path.join(SOURCE, 'ui/style.css'), 'utf8').matchAll(/--([\w-]+):\s*(#[0-9a-f]{6});/gi)].map(([, nom, couleur]) => [
      nom,
      couleur.toLowerCase(),
    ]),
  );
  assert.deepEqual(
    elements('color').map((c) => [c.attributs.type, c.attributs.scheme_preference, c.texte]),
    [
      ['primary', 'light', palette['accent-clair']],
      ['primary', 'dark', palette['accent-texte']],
    ],
  );

  // No picture on the seller's site can be fetched (its domain serves nothing), and AppStream
  // takes nothing but a web address for one: the pictures stay in docs/captures.
  assert.doesNotMatch(xml, /<screenshots?\b/);
});

// The metadata's texts, as gettext's ITS rules for AppStream cut them: each element whose
// text is translated, its language (null for the source's) and its text, spaces folded.
function textesMetainfo(xml) {
  const entites = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'" };
  return [...xml.matchAll(/<(name|summary|p|li|keyword|caption)(?: xml:lang="([^"]+)")?>([^<]*)<\/\1>/g)].map(
    ([, balise, langue, texte]) => ({
      balise,
      langue: langue ?? null,
      texte: texte
        .replace(/&(\w+);/g, (_, nom) => entites[nom])
        .replace(/\s+/g, ' ')
        .trim(),
    }),
  );
}

test('les métadonnées AppStream gardent les textes français du modèle et portent leur traduction anglaise', () => {
  const installes = textesMetainfo(readFileSync(dansPaquet(`usr/share/metainfo/${ID}.metainfo.xml`), 'utf8'));
  const sources = textesMetainfo(readFileSync(path.join(SOURCE, `packaging/${ID}.metainfo.xml.in`), 'utf8'));
  assert.ok(sources.length >= 10 && sources.every((s) => s.langue === null && s.texte), JSON.stringify(sources));
  assert.deepEqual(
    installes.filter((t) => t.langue === null),
    sources,
  );
  const en = lireCatalogue(dansPaquet(catalogueInstalle('en')));
  // The developer's name (translate="no") is not among them: see the test above.
  for (const s of sources) assert.ok(en.get(s.texte), `« ${s.texte} » sans traduction dans po/en.po`);
  assert.deepEqual(
    installes.filter((t) => t.langue === 'en'),
    sources.map((s) => ({ balise: s.balise, langue: 'en', texte: en.get(s.texte) })),
  );
  assert.deepEqual(
    installes.filter((t) => t.langue === 'fr'),
    sources.map((s) => ({ ...s, langue: 'fr' })),
  );
  // Only the source and the catalogues' languages.
  assert.deepEqual([...new Set(installes.map((t) => t.langue))].sort(), [null, ...LANGUES].sort());
  const resume = installes.find((t) => t.balise === 'summary' && t.langue === 'en');
  assert.notEqual(resume.texte, sources.find((s) => s.balise === 'summary').texte);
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
    ...LANGUES.map(catalogueInstalle),
    '/usr/share/man/fr/man1/lumivane-badge.1.gz',
    '/usr/share/man/fr/man1/lumivane-led-badge.1.gz',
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

// Debian's layout: the French pages in man/fr/man1, the English ones in man/man1, where man
// looks for every language that has no folder of its own.
const PAGES = [
  { langue: 'fr', dossier: 'usr/share/man/fr/man1', nom: 'NOM', acces: '"ACCÈS AU BADGE"' },
  { langue: 'en', dossier: 'usr/share/man/man1', nom: 'NAME', acces: '"ACCESS TO THE BADGE"' },
];
const pageInstallee = (dossier, programme) =>
  gunzipSync(readFileSync(dansPaquet(`${dossier}/${programme}.1.gz`))).toString('utf8');

test('les pages de manuel, en français et en anglais, et la règle udev du dépôt', () => {
  for (const { langue, dossier, nom, acces } of PAGES) {
    for (const programme of PROGRAMMES) {
      const page = pageInstallee(dossier, programme);
      assert.equal(page, readFileSync(path.join(SOURCE, 'packaging/man', langue, `${programme}.1`), 'utf8'));
      assert.match(page, new RegExp(`^\\.TH ${programme.toUpperCase().replaceAll('-', '\\\\-')} 1 `, 'm'));
      assert.match(page, new RegExp(`^\\.SH ${nom}$`, 'm'), `${langue} : ${programme}`);
      assert.match(page, new RegExp(`^\\.SH ${acces}$`, 'm'), `${langue} : ${programme}`);
    }
  }
  assert.equal(
    readFileSync(dansPaquet('usr/lib/udev/rules.d/70-lumivane-ledbadge.rules'), 'utf8'),
    readFileSync(path.join(SOURCE, 'packaging/70-lumivane-ledbadge.rules'), 'utf8'),
  );
});

test('man trouve la page de chaque langue et la lit sans avertissement de groff', () => {
  const man = path.join(paquet.racine, 'usr/share/man');
  for (const { langue, dossier } of PAGES) {
    for (const programme of PROGRAMMES) {
      const trouvee = executer('man', ['-L', langue, '-w', programme], { env: { PATH: process.env.PATH, MANPATH: man } });
      assert.deepEqual(trouvee, { statut: 0, sortie: `${dansPaquet(`${dossier}/${programme}.1.gz`)}\n`, erreur: '' });
      // What lintian runs for its groff-message check.
      const lue = executer('man', ['--warnings', '-E', 'UTF-8', '-l', '-Tutf8', '-Z', dansPaquet(`${dossier}/${programme}.1.gz`)], {
        env: { PATH: process.env.PATH, LC_ALL: 'C.UTF-8', MANROFFSEQ: '', MANWIDTH: '80' },
      });
      assert.equal(lue.statut, 0, lue.erreur);
      assert.equal(lue.erreur, '', `${dossier}/${programme}`);
      assert.ok(lue.sortie.length > 1000, `${dossier}/${programme}`);
    }
  }
  // German has no page of its own: English.
  const allemand = executer('man', ['-L', 'de', '-w', 'lumivane-badge'], { env: { PATH: process.env.PATH, MANPATH: man } });
  assert.equal(allemand.sortie, `${dansPaquet('usr/share/man/man1/lumivane-badge.1.gz')}\n`);
});

// The names of the subcommands, options and their values never change with the language:
// both pages of a program give the same ones, in the same order, under the same sections.
test('les pages anglaises ont la structure, les commandes et les options des pages françaises', () => {
  const squelette = (page) => ({
    macros: page.split('\n').filter((l) => /^\.(TH|SH|TP|B|BI|BR|RB|IR|RI|I|PP|br|nf|fi|RS|RE)\b/.test(l)).map((l) => l.split(' ')[0]),
    options: [...page.matchAll(/\\-\\-[a-z]+/g)].map((m) => m[0]),
    commandes: [...page.matchAll(/^\.BI? "?(detecter|envoyer|serie|apercu|rapports|programmes|version)\b/gm)].map((m) => m[1]),
    exemples: [...page.matchAll(/^lumivane\\-badge ([a-z]\S*)/gm)].map((m) => m[1]),
    sections: page.split('\n').filter((l) => l.startsWith('.SH ')).length,
  });
  for (const programme of PROGRAMMES) {
    const [fr, en] = PAGES.map(({ dossier }) => squelette(pageInstallee(dossier, programme)));
    assert.deepEqual(en, fr, programme);
  }
  const outil = squelette(pageInstallee('usr/share/man/man1', 'lumivane-badge'));
  assert.deepEqual(outil.commandes, ['detecter', 'envoyer', 'serie', 'apercu', 'rapports', 'programmes', 'version']);
  assert.ok(outil.options.includes('\\-\\-texte') && outil.exemples.length === 3, JSON.stringify(outil));
});

// Each language of po/ in the system's locale folder, as msgfmt makes it from its .po; the
// tool taken out of the package finds it beside itself (../share/locale) and speaks it.
test('les catalogues sont installés et l’outil du paquet parle la langue demandée', () => {
  const dossier = mkdtempSync(path.join(os.tmpdir(), 'lumivane-catalogue-'));
  try {
    for (const langue of LANGUES) {
      const installe = lireCatalogue(dansPaquet(catalogueInstalle(langue)));
      const fait = path.join(dossier, `${langue}.mo`);
      sortieDe('msgfmt', ['-o', fait, path.join(SOURCE, 'po', `${langue}.po`)]);
      assert.deepEqual(installe, lireCatalogue(fait), langue);
      assert.match(installe.get(''), new RegExp(`^Language: ${langue}$`, 'm'));
    }
  } finally {
    rmSync(dossier, { recursive: true, force: true });
  }
  const source = 'Commande inconnue : « {commande} ».';
  const anglais = lireCatalogue(dansPaquet(catalogueInstalle('en'))).get(source);
  assert.ok(anglais && anglais !== source, anglais);
  // The user's settings as a desktop gives them (the dependency script generates en_US and
  // fr_FR; Debian 13's gettext ignores LANGUAGE under C.UTF-8); German has no catalogue.
  const outil = dansPaquet('usr/bin/lumivane-badge');
  for (const [reglages, attendu] of [
    [{ LANG: 'en_US.UTF-8' }, anglais],
    [{ LANG: 'fr_FR.UTF-8' }, source],
    [{ LANG: 'de_DE.UTF-8' }, source],
    [{ LANG: 'fr_FR.UTF-8', LANGUAGE: 'en' }, anglais],
    [{ LANG: 'en_US.UTF-8', LC_MESSAGES: 'fr_FR.UTF-8' }, source],
  ]) {
    const r = executer(outil, ['commande-inexistante'], { env: { PATH: process.env.PATH, ...reglages } });
    assert.notEqual(r.statut, 0, JSON.stringify(reglages));
    assert.ok(r.erreur.includes(attendu.replace('{commande}', 'commande-inexistante')), `${JSON.stringify(reglages)} : ${r.erreur}`);
  }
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
// their copy of libicuuc, without ICU's data library, so that the one package installs on
// Debian 12 and 13. Where Qt loads the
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
  // The copy in the programs answers without ICU's data library: the tool draws a text
  // written in decomposed form exactly as the same text in composed form (a Latin accent, a
  // Greek one, Hangul syllables from their jamos).
  const outil = dansPaquet('usr/bin/lumivane-badge');
  const apercu = (texte) => executer(outil, ['apercu', '--texte', texte]);
  for (const [decompose, compose] of [['Re\u0301union', 'Réunion'], ['\u03bf\u0301', '\u03cc'],
    ['\u1112\u1161\u11ab\u1100\u1173\u11af', '\ud55c\uae00']]) {
    const attendu = apercu(compose);
    assert.equal(attendu.statut, 0, attendu.erreur);
    assert.deepEqual(apercu(decompose), attendu, compose);
  }
  // Without ICU's data (about 30 MB in each program), the package installs a few MB.
  assert.ok(Number(champ('Installed-Size')) < 8 * 1024, `Installed-Size ${champ('Installed-Size')} KiB`);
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
  // Qt's own translations: the file chooser opened without a portal speaks the user's language.
  assert.ok(paquets.has('qt6-translations-l10n'), `qt6-translations-l10n dans ${depends}`);
  // Qt's Wayland plugin, for a native window in a Wayland session: recommended, since the
  // window also runs through XWayland and on X11 without it.
  assert.equal(champ('Recommends'), 'qt6-wayland');
  assert.ok(!paquets.has('qt6-wayland'), `qt6-wayland recommandé, pas exigé : ${depends}`);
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
