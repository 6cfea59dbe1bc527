// The window as a screen reader receives it: the AT-SPI tree and events read with pyatspi
// (lecteur-ecran.mjs, lecteur.py) on a D-Bus session of the test's own, accessibility
// switched on as a screen reader does it and no accessibility variable in the window's
// environment, while the page is used from the keyboard; in French and in English.
// An announcement reaches the screen reader as Qt's announcement event (a window built
// with Qt 6.8 or later) or as the window's notification shown with the sentence (built
// with an older Qt): both carry the sentence, and the test takes either.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { BADGE } from './etats.mjs';
import { ARTEFACTS, demarrerPret } from './harnais.mjs';
import { demarrerSiege } from './lecteur-ecran.mjs';
import { modaleOuverte } from './outils-page.mjs';
import { chargerProgramme, messageTexte, programmeDe } from './page-essai.mjs';

// The badge writes slowly enough for the progress to be followed.
const BADGE_LENT = `${BADGE}\ndelai_ecriture_ms 40\n`;
// AT-SPI's politeness of an announcement (AtspiLive).
const POLI = 1;
const PRESSANT = 2;

// Debian 13's libatspi names some roles otherwise than Debian 12's.
const MEMES_ROLES = { button: 'push button', tab: 'page tab' };
const role = (nom) => MEMES_ROLES[nom] ?? nom;

// The sentence an event announces, or null: Qt's announcement, or the window's
// notification given a new name.
function phraseAnnoncee(e) {
  if (e.type === 'object:announcement') return e.donnee;
  if (e.type === 'object:property-change:accessible-name' && e.role === 'notification') return e.donnee;
  return null;
}

for (const langue of ['fr', 'en']) {
  describe(`lecteur d'écran (${langue})`, () => {
    let siege;
    let appli;
    let page;
    let ecoute;
    let liste;

    // A text of the page in its language, its places filled.
    const tr = (texte, valeurs = {}) => page.evaluate((s, v) => t(s, v), texte, valeurs);

    // Waits for the announcement of `phrase` and gives its event.
    const annonce = (phrase, delai = 15_000) =>
      ecoute.attendreEvenement((e) => phraseAnnoncee(e) === phrase, delai).catch((erreur) => {
        const dites = ecoute.evenements.map(phraseAnnoncee).filter((p) => p !== null);
        throw new Error(`« ${phrase} » n'a pas été annoncée (annonces reçues : ${JSON.stringify(dites)}) — ${erreur.message}`);
      });
    // On Qt's announcement event, its politeness as the page asked it.
    const verifierPolitesse = (evenement, attendue) => {
      if (evenement.type === 'object:announcement') assert.equal(evenement.detail1, attendue, `politesse de « ${evenement.donnee} »`);
    };
    const focalise = (roleAttendu, nom, delai = 10_000) =>
      ecoute.attendreEvenement(
        (e) => e.type === 'object:state-changed:focused' && e.detail1 === 1 && role(e.role) === roleAttendu && e.nom === nom,
        delai,
      );
    const touche = async (selecteur, ...touches) => {
      await page.focus(selecteur);
      for (const t of touches) await page.keyboard.press(t);
    };

    before(async () => {
      siege = await demarrerSiege();
      appli = await demarrerPret({
        nom: `lecteur-${langue}`,
        scenario: `${BADGE}\n`,
        environnement: { ...siege.environnement, LANGUAGE: langue },
      });
      page = appli.page;
      ecoute = await siege.ecouter(appli.application.pid);
      liste = path.join(appli.dossier, 'invites.csv');
      writeFileSync(liste, 'nom;societe\nAlice Martin;ACME\nBruno Petit;Initech\n');
    });
    after(async () => {
      ecoute?.arreter();
      await appli?.arreter();
      siege?.arreter();
    });

    test("l'arbre montre la page et ses commandes, nommées dans la langue de la page", async (t) => {
      const arbre = await ecoute.arbre();
      writeFileSync(path.join(ARTEFACTS, `lecteur-arbre-${langue}.json`), JSON.stringify(arbre, null, 1));
      // The window is a frame named by its title, not a filler.
      assert.ok(
        arbre.some((n) => n.role === 'frame' && n.nom === 'Lumivane LED Badge'),
        `la fenêtre est un cadre nommé : ${JSON.stringify(arbre.filter((n) => n.profondeur <= 1).map((n) => [n.role, n.nom]))}`,
      );
      const documentWeb = arbre.find((n) => n.role === 'document web');
      assert.ok(documentWeb, 'un document web dans la fenêtre');
      assert.equal(documentWeb.nom, 'Lumivane LED Badge');
      const sousDocument = arbre.slice(arbre.indexOf(documentWeb) + 1).filter((n) => n.profondeur > documentWeb.profondeur);
      assert.ok(sousDocument.length > 100, `la page est exposée (${sousDocument.length} nœuds sous le document)`);
      t.diagnostic(`${arbre.length} nœuds, ${sousDocument.length} sous le document`);

      const attendus = [
        [['push button'], 'ENVOYER AU BADGE'],
        [['push button'], 'Enregistrer'],
        [['push button'], 'Nouveau'],
        // Qt 6.8 gives the list's name to its popup menu.
        [['combo box', 'popup menu'], 'Mes programmes'],
        [['menu item', 'list item'], '— Choisir —'],
        [['text', 'entry'], 'Votre texte'],
        [['page tab'], 'Texte'],
        [['page tab'], 'Image / dessin'],
        [['radio button'], 'Vers la gauche'],
        [['check box'], 'Clignotement'],
        [['check box'], 'Bordure animée'],
      ];
      for (const [roles, source] of attendus) {
        const nom = await tr(source);
        assert.ok(
          arbre.some((n) => roles.includes(role(n.role)) && n.nom === nom),
          `[${roles.join('|')}] « ${nom} » dans l'arbre`,
        );
      }
      if (langue !== 'fr') {
        // Every name of the page in the page's language, the options of a list included.
        const francais = arbre.filter((n) => ['— Choisir —', 'Mes programmes', 'Enregistrer'].includes(n.nom));
        assert.deepEqual(francais, [], 'aucun nom resté en français');
      }
    });

    test('le badge débranché puis rebranché est annoncé', async () => {
      ecoute.oublier();
      appli.changerScenario('');
      verifierPolitesse(await annonce(await tr('Aucun badge détecté. Branchez votre badge LED sur un port USB.')), POLI);
      appli.changerScenario(`${BADGE}\n`);
      verifierPolitesse(await annonce(await tr('Badge détecté.')), POLI);
    });

    test('un programme enregistré au clavier est annoncé', async (t) => {
      ecoute.oublier();
      await touche('#btn-enregistrer', 'Enter');
      await modaleOuverte(page, await tr('Enregistrer le programme'));
      await page.keyboard.type('Salon');
      await page.keyboard.press('Enter');
      const evenement = await annonce(await tr('Programme « {nom} » enregistré.', { nom: 'Salon' }));
      // Which way the window's announcements take here (Qt's event, or the notification).
      t.diagnostic(`annonce reçue par ${evenement.type} (${evenement.role})`);
    });

    test("un envoi garde le focus sur la progression, qui se fait entendre, puis son issue est annoncée, l'échec avec insistance", async () => {
      await chargerProgramme(page, programmeDe(messageTexte('Bonjour')));
      // Without a badge: the failure, pressing.
      appli.changerScenario('');
      await annonce(await tr('Aucun badge détecté. Branchez votre badge LED sur un port USB.'));
      ecoute.oublier();
      await touche('#btn-envoyer', 'Enter');
      await modaleOuverte(page, await tr("Le badge n'a pas été programmé"));
      const echec = await page.$eval('#statut-texte', (p) => p.textContent);
      verifierPolitesse(await annonce(echec), PRESSANT);
      await focalise('push button', await tr('Compris'));
      await page.keyboard.press('Enter');
      await focalise('push button', await tr('ENVOYER AU BADGE'));

      // With a badge: the focus waits on the named progress bar, whose value is heard.
      appli.changerScenario(BADGE_LENT);
      await annonce(await tr('Badge détecté.'));
      ecoute.oublier();
      await touche('#btn-envoyer', 'Enter');
      await focalise('progress bar', await tr("Progression de l'envoi"));
      await annonce(await tr('Programmation : {pourcentage} %', { pourcentage: '50' }));
      verifierPolitesse(await annonce(await tr('Programmation terminée. Vous pouvez débrancher votre badge.')), POLI);
      await ecoute.attendreEvenement((e) => e.type === 'object:property-change:accessible-value' && e.valeur === 100);
      const valeurs = ecoute.evenements
        .filter((e) => e.type === 'object:property-change:accessible-value' && role(e.role) === 'progress bar')
        .map((e) => e.valeur);
      assert.ok(valeurs.length >= 3 && valeurs.at(-1) === 100, `valeurs de la barre : ${valeurs}`);
      // The focus never went to nothing between the button and the box.
      const focus = ecoute.evenements.filter((e) => e.type === 'object:state-changed:focused' && e.detail1 === 1);
      assert.ok(focus.every((e) => e.nom !== ''), `focus sans nom : ${JSON.stringify(focus.map((e) => [e.role, e.nom]))}`);
      await focalise('push button', await tr('Parfait'));
      await page.keyboard.press('Enter');
      await focalise('push button', await tr('ENVOYER AU BADGE'));
    });

    test('une série annonce chacune de ses étapes', async () => {
      await chargerProgramme(page, programmeDe(messageTexte('{nom}'), messageTexte('{societe}')));
      appli.changerScenario('');
      await page.evaluate((chemin) => {
        window.hote.choisirListeAOuvrir = async () => chemin;
      }, liste);
      await touche('#btn-plus', 'Enter');
      await touche('#btn-serie', 'Enter');
      await modaleOuverte(page, await tr('Programmer une série de badges'));
      await touche('#serie-choisir', 'Enter');
      await page.waitForFunction(() => !document.getElementById('serie-commencer').disabled);
      ecoute.oublier();
      await touche('#serie-commencer', 'Enter');
      await annonce(await tr('Badge {rang}/{total} — {libelle} : branchez-le.', { rang: '1', total: '2', libelle: 'Alice Martin' }));
      appli.changerScenario(`${BADGE}\n`);
      await annonce(await tr('Badge {rang}/{total} programmé : débranchez-le.', { rang: '1', total: '2' }), 30_000);
      appli.changerScenario('');
      await annonce(await tr('Badge {rang}/{total} — {libelle} : branchez-le.', { rang: '2', total: '2', libelle: 'Bruno Petit' }));
      // "Arrêter" has the focus while the series waits.
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => !document.querySelector('#modale-actions button').disabled);
      await page.keyboard.press('Escape');
    });

    test('une case de la grille de dessin allumée au clavier se fait entendre', async () => {
      await chargerProgramme(page, programmeDe(messageTexte('')));
      await touche('#onglet-image', 'Enter');
      await page.waitForSelector('#grille-cases [role="gridcell"][tabindex="0"]');
      ecoute.oublier();
      await page.focus('#grille-cases [role="gridcell"][tabindex="0"]');
      await focalise('table cell', await tr('colonne {colonne}, ligne {ligne}, éteinte', { colonne: '1', ligne: '1' }));
      await page.keyboard.press('ArrowRight');
      await focalise('table cell', await tr('colonne {colonne}, ligne {ligne}, éteinte', { colonne: '2', ligne: '1' }));
      await page.keyboard.press('Space');
      await annonce(await tr('colonne {colonne}, ligne {ligne}, allumée', { colonne: '2', ligne: '1' }));
    });
  });
}
