#!/usr/bin/env node
// An afternoon of editing in one session, in the real window: memory, threads and open
// files of the process tree at each checkpoint. `make bench-fenetre`, or
//
//   node bench/endurance.bench.mjs <lumivane-led-badge> <libfaux-hidapi.so>
//
// The stand-in hidapi plays one plugged badge, so that each badge poll goes through the
// USB search. Ten rounds, each of: 500 edits (real key presses in the text field, the
// text cleared now and then), 20 debug sends (the send button, then the dump's "Fermer"),
// 10 loads of a saved programme (the programme list, then "Ouvrir") and 100 badge polls
// (the page's own poll command, asked back to back instead of every 1.5 s). That is 5,000
// edits, 200 sends, 100 loads and 1,000 polls, all by clicks at coordinates and keys (the
// end-to-end helpers; an element handle would keep nodes alive). At each checkpoint, after a garbage
// collection of the page: the memory the tree writes itself (anonymous and shared pages,
// proportional: the whole PSS also moves when other programs map the same libraries, so
// it is shown but not judged), its threads and open files, and the page's own counts
// (JS heap, DOM nodes, event listeners). The reference is the checkpoint after the first
// 100 edits; the goal is to end within 5 MB of it with no more threads or open files.
// Variables: ENDURANCE_TOURS (10), ENDURANCE_SEULEMENT (editions, envois, chargements or
// sondages: one kind of work alone, to find which one makes the memory grow).
import path from 'node:path';

const [donne, bibliotheque] = process.argv.slice(2);
if (!donne || !bibliotheque) {
  console.error('usage : endurance.bench.mjs <lumivane-led-badge> <libfaux-hidapi.so>');
  process.exit(2);
}
process.env.LUMIVANE_FAUX_HIDAPI_BIBLIOTHEQUE = path.resolve(bibliotheque);
const { demarrer } = await import('../tests/e2e/harnais.mjs');
const { attendre, fichiersOuverts, releve } = await import('./processus.mjs');
const { cliquerAuCentre, envoyerEnDebug, preparerSessionDebug, rouvrirProgramme } = await import('../tests/e2e/outils-page.mjs');

const TOURS = Number(process.env.ENDURANCE_TOURS ?? 10);
const SEULEMENT = process.env.ENDURANCE_SEULEMENT;
const fait = (genre) => SEULEMENT === undefined || SEULEMENT === genre;
const EDITIONS = 500;
const ENVOIS = 20;
const CHARGEMENTS = 10;
const SONDAGES = 100;
const PHRASE = 'Bienvenue au salon, stand 12 ';

const appli = await demarrer({
  binaire: path.resolve(donne),
  nom: 'bench-endurance',
  scenario: 'appareil 0483 5750 /dev/hidraw3\n',
});
const { page } = appli;
const cdp = await page.target().createCDPSession();
await cdp.send('Performance.enable');

let editions = 0;
async function editer(nombre) {
  await cliquerAuCentre(page, '#saisie');
  for (let i = 0; i < nombre; i++, editions++) {
    const longueur = await page.evaluate(() => document.getElementById('saisie').value.length);
    // Cleared at 60 characters: the eight messages must still fit the badge for the sends.
    if (longueur >= 60) {
      await page.keyboard.down('Control');
      await page.keyboard.press('a');
      await page.keyboard.up('Control');
      await page.keyboard.press('Backspace');
    } else {
      await page.keyboard.type(PHRASE[editions % PHRASE.length]);
    }
    await attendre(10);
  }
  // The last render drawn and the session saved: the page is at rest.
  await page.waitForFunction(() => etat.minuterieSauvegarde === null, { timeout: 10_000 });
}

async function envoyerEnDebugN(nombre) {
  for (let i = 0; i < nombre; i++) await envoyerEnDebug(page);
}

async function charger(nombre) {
  for (let i = 0; i < nombre; i++) await rouvrirProgramme(page, 'Endurance');
}

async function sonder(nombre) {
  await page.evaluate(async (n) => {
    for (let i = 0; i < n; i++) await window.hote.invoquer('etat_badge', {});
  }, nombre);
}

const points = [];
async function pointer(nom) {
  await cdp.send('HeapProfiler.collectGarbage');
  await attendre(1500);
  await cdp.send('HeapProfiler.collectGarbage');
  const metriques = Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const r = releve(appli.application.pid);
  const point = {
    nom,
    pssKo: r.pssKo,
    propreKo: r.propreKo,
    fils: r.fils,
    fichiers: r.fichiers,
    tasJsKo: Math.round(metriques.JSHeapUsedSize / 1024),
    tasJsReserveKo: Math.round(metriques.JSHeapTotalSize / 1024),
    noeuds: metriques.Nodes,
    ecouteurs: metriques.JSEventListeners,
    parProcessus: Object.fromEntries(r.processus.map((p) => [`${p.genre}:${p.pid}`, p.Propre])),
    partagee: Object.fromEntries(r.processus.map((p) => [`${p.genre}:${p.pid}`, p.Pss_Shmem])),
    fichiersPrincipal: fichiersOuverts(appli.application.pid),
  };
  points.push(point);
  console.log(
    `${nom.padEnd(28)} propre ${(point.propreKo / 1024).toFixed(1).padStart(6)} Mo  PSS ${(point.pssKo / 1024).toFixed(1).padStart(6)} Mo  fils ${String(point.fils).padStart(3)}  fichiers ${String(point.fichiers).padStart(3)}` +
      `  tas JS ${(point.tasJsKo / 1024).toFixed(1).padStart(5)} Mo (réservé ${(point.tasJsReserveKo / 1024).toFixed(1).padStart(5)})  nœuds ${String(point.noeuds).padStart(5)}  écouteurs ${String(point.ecouteurs).padStart(4)}` +
      `  ${Object.entries(point.parProcessus).map(([p, ko]) => `${p.split(':')[0]} ${(ko / 1024).toFixed(1)} (dont partagée ${(point.partagee[p] / 1024).toFixed(1)})`).join(', ')}`,
  );
}

try {
  await page.waitForFunction(() => performance.getEntriesByName('pret').length > 0);
  // A programme to load again and again; debug mode, so that sends show the reports
  // instead of writing to the badge.
  await preparerSessionDebug(page, 'Endurance', 'Endurance');

  await editer(100);
  await pointer('référence : 100 éditions');
  for (let tour = 1; tour <= TOURS; tour++) {
    if (fait('editions')) await editer(tour === 1 ? EDITIONS - 100 : EDITIONS);
    if (fait('envois')) await envoyerEnDebugN(ENVOIS);
    if (fait('chargements')) await charger(CHARGEMENTS);
    if (fait('sondages')) await sonder(SONDAGES);
    await pointer(`tour ${tour}${SEULEMENT ? ` (${SEULEMENT})` : ''} : ${editions} éditions`);
  }
  // Caches that empty themselves when the page is left idle show here.
  await attendre(30_000);
  await pointer('après 30 s sans rien faire');
} finally {
  await appli.arreter();
}

const [reference, fin] = [points[0], points.at(-1)];
const signe = (v, chiffres = 0) => `${v >= 0 ? '+' : ''}${v.toFixed(chiffres)}`;
console.log(
  `\nÉcart de la fin à la référence : mémoire propre ${signe((fin.propreKo - reference.propreKo) / 1024, 1)} Mo` +
    ` (PSS ${signe((fin.pssKo - reference.pssKo) / 1024, 1)} Mo), fils ${signe(fin.fils - reference.fils)}, fichiers ${signe(fin.fichiers - reference.fichiers)}`,
);
console.log('Mémoire propre (anonyme et partagée) par processus (Mo), référence → fin :');
for (const cle of new Set([...Object.keys(reference.parProcessus), ...Object.keys(fin.parProcessus)])) {
  const a = reference.parProcessus[cle];
  const b = fin.parProcessus[cle];
  console.log(`  ${cle.padEnd(20)} ${a === undefined ? '—' : (a / 1024).toFixed(1)} → ${b === undefined ? '—' : (b / 1024).toFixed(1)}`);
}
const genres = new Set([...reference.fichiersPrincipal.keys(), ...fin.fichiersPrincipal.keys()]);
for (const g of genres) {
  const a = reference.fichiersPrincipal.get(g) ?? 0;
  const b = fin.fichiersPrincipal.get(g) ?? 0;
  if (a !== b) console.log(`  fichiers ouverts du processus principal, ${g} : ${a} → ${b}`);
}
