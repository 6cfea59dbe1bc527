// The page keeps its own copies of a few of the engine's tables, rules and sentences, so
// that it can answer at once without asking. Each copy is compared here with the engine's
// own answer, so that a change on one side only fails a test instead of reaching users:
// through the bridge of the real window where a command tells it, else from
// lumivane-badge, the command-line front over the same engine and sentences.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { demarrer, environnementOutil } from './harnais.mjs';

const OUTIL = process.env.LUMIVANE_OUTIL;

let appli;

before(async () => {
  // The stand-in badge library with no device at all.
  appli = await demarrer({ nom: 'copies', scenario: '' });
});
after(async () => {
  await appli?.arreter();
});

const dansLaPage = (fonction, ...args) => appli.page.evaluate(fonction, ...args);
const invoquer = (commande, args) => dansLaPage((c, a) => window.hote.invoquer(c, a), commande, args);

// lumivane-badge with the application's folders and stand-in badge: { statut, sortie, erreur }.
function outil(args, entree) {
  if (!OUTIL) throw new Error('LUMIVANE_OUTIL : chemin de lumivane-badge manquant');
  const issue = spawnSync(OUTIL, args, {
    env: environnementOutil(appli),
    input: entree,
    encoding: 'utf8',
    timeout: 60_000,
  });
  if (issue.error) throw issue.error;
  return { statut: issue.status, sortie: issue.stdout, erreur: issue.stderr };
}

// The engine's names of fonts or effects, as lumivane-badge lists them when it is given an
// unknown one: "Polices : standard, gras, ….".
function nomsDuMoteur(option, intitule) {
  const { statut, erreur } = outil(['apercu', option, 'inconnu', '--texte', 'a']);
  assert.equal(statut, 2, erreur);
  const trouve = erreur.match(new RegExp(`${intitule} : (.*)\\.$`, 'm'));
  assert.ok(trouve, erreur);
  return trouve[1].split(', ');
}

const trie = (liste) => [...liste].sort();

// A picture message that scrolls: `colonnes` wide, one LED lit, so that it takes
// ⌈colonnes / 8⌉ blocks of the badge's memory.
function image(colonnes) {
  const eteinte = '.'.repeat(colonnes);
  return {
    contenu: { type: 'image', lignes: [`#${eteinte.slice(1)}`, ...new Array(10).fill(eteinte)] },
    effet: 'gauche',
    vitesse: 4,
    clignotement: false,
    bordure: false,
    actif: true,
  };
}

// Programmes whose memory use hits the edges of the gauge's wording, out of 64 blocks.
const JAUGE = [
  { blocs: 0, messages: [] },
  { blocs: 8, messages: [image(64)] }, // 12.5 %, rounded half up
  { blocs: 63, messages: [image(504)] }, // one character left: singular
  { blocs: 64, messages: [image(256), image(256)] }, // full
  { blocs: 65, messages: [image(520)] }, // over
];

const CAS = [
  {
    copie: 'les noms des polices (POLICES)',
    page: () => dansLaPage(() => POLICES.map((p) => p.id)).then(trie),
    moteur: () => trie(nomsDuMoteur('--police', 'Polices')),
  },
  {
    copie: 'les noms des effets (EFFETS)',
    page: () => dansLaPage(() => EFFETS.map((e) => e.id)).then(trie),
    moteur: () => trie(nomsDuMoteur('--effet', 'Effets')),
  },
  {
    copie: 'le programme neuf et son message vide (nouveauProgramme, messageVide)',
    page: () => dansLaPage(() => nouveauProgramme()),
    // A file without any message: the engine completes it with its eight default messages.
    moteur: () => {
      const chemin = path.join(appli.dossier, 'vide.json');
      writeFileSync(chemin, '{"messages": []}');
      return invoquer('importer_fichier', { chemin });
    },
  },
  {
    copie: 'les effets qui font défiler le message (EFFETS_DEFILANTS)',
    page: () => dansLaPage(() => EFFETS_DEFILANTS).then(trie),
    // The engine cuts a word too wide for the screen on every effect but those that scroll.
    moteur: async () => {
      const defilants = [];
      for (const effet of nomsDuMoteur('--effet', 'Effets')) {
        const contenu = { type: 'texte', texte: 'WWWWWWWWWWWW', police: 'standard' };
        const rendu = await invoquer('rendre', { message: { contenu, effet } });
        if (rendu.mot_coupe === null) defilants.push(effet);
      }
      return trie(defilants);
    },
  },
  {
    copie: 'les mots de la jauge mémoire que la fenêtre montre (afficherCapacite)',
    // The page shows the words that `capacite` gives it with the count.
    page: async () => {
      const textes = [];
      for (const { blocs, messages } of JAUGE) {
        const reponse = await invoquer('capacite', { programme: { nom: '', messages } });
        assert.deepEqual({ total: reponse.total, max: reponse.max }, { total: blocs, max: 64 });
        textes.push(
          await dansLaPage((r) => {
            afficherCapacite(r);
            return document.getElementById('memoire-texte').textContent;
          }, reponse),
        );
      }
      return textes;
    },
    // lumivane-badge apercu ends with the engine's own wording of the same count.
    moteur: () =>
      JAUGE.map(({ messages }) => {
        const { statut, sortie, erreur } = outil(['apercu', '-'], JSON.stringify({ nom: '', messages }));
        assert.equal(statut, 0, erreur);
        const trouve = sortie.match(/^Mémoire du badge : (.*)$/m);
        assert.ok(trouve, sortie);
        return trouve[1];
      }),
  },
  {
    copie: 'la phrase quand aucun badge n’est branché (TEXTE_AUCUN_BADGE)',
    page: () => dansLaPage(() => TEXTE_AUCUN_BADGE),
    // The engine's sentence for a missing badge, as a send refused for it says it too.
    moteur: () => {
      const { statut, sortie, erreur } = outil(['detecter']);
      assert.equal(statut, 1, sortie + erreur);
      return (sortie + erreur).trim();
    },
  },
];

for (const { copie, page, moteur } of CAS) {
  test(`la copie de la page suit le moteur : ${copie}`, async () => {
    assert.deepEqual(await page(), await moteur());
  });
}
