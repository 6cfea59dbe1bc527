import { confirmer, modale } from './boites.js';
import { etat, programmePropre } from './etat.js';
import { t } from './langue.js';
import { chargerDans, programmerSauvegarde } from './liste.js';
import { nouveauProgramme, texteErreur } from './programme.js';
import { programmerSerie } from './serie.js';
import { indexParTouche } from './touches.js';
import { el, noeud, relireListe, statut } from './vue.js';

// Programmes: the named ones the application stores, files the user chooses, and the
// programmes bar with its "⋯" menu.

// ----- Named programmes

// The stored file of each name, as the application derives it: { fichier, existe } for
// each, or null when the application cannot say.
export async function fichiersStockes(...noms) {
  try {
    return await Promise.all(noms.map((nom) => window.hote.invoquer('fichier_programme', { nom })));
  } catch {
    return null;
  }
}

export async function listerNoms() {
  try {
    const noms = await window.hote.invoquer('lister_programmes', {});
    return Array.isArray(noms) ? noms.map(String) : [];
  } catch {
    return [];
  }
}

export async function rafraichirListeProgrammes(choisi) {
  const noms = await listerNoms();
  const liste = el('liste-programmes');
  liste.textContent = '';
  liste.appendChild(new Option(t('— Choisir —'), ''));
  for (const nom of noms) liste.appendChild(new Option(nom, nom));
  liste.value = typeof choisi === 'string' && noms.includes(choisi) ? choisi : '';
  relireListe(liste);
}

export async function ouvrirProgramme() {
  const liste = el('liste-programmes');
  const nom = liste.value;
  if (nom === '') return;
  const accepte = await confirmer(
    t('Ouvrir un programme'),
    t('Remplacer vos 8 messages actuels par le programme « {nom} » ?', { nom }),
    t('Ouvrir'),
  );
  if (accepte !== true) {
    liste.value = '';
    return;
  }
  try {
    const p = await window.hote.invoquer('charger_programme', { nom });
    chargerDans(p);
    liste.value = nom;
    statut(t('Programme « {nom} » ouvert.', { nom }), 'ok');
  } catch (e) {
    // The list must not name a programme that was not opened, nor one that is gone.
    await rafraichirListeProgrammes('');
    statut(texteErreur(e), 'erreur');
  }
}

export async function enregistrerProgramme() {
  const propose = etat.programme.nom || el('liste-programmes').value || '';
  const choix = await modale(
    t('Enregistrer le programme'),
    [
      // The field is named by the instruction above it, not by its example.
      noeud('p', { id: 'modale-consigne' }, t('Donnez un nom à cet ensemble de 8 messages :')),
      noeud('input', {
        type: 'text',
        maxlength: '60',
        placeholder: t('Exemple : Salon 2026'),
        value: propose,
        'aria-labelledby': 'modale-consigne',
      }),
    ],
    [
      { libelle: t('Annuler'), valeur: false },
      { libelle: t('Enregistrer'), valeur: 'champ', principal: true },
    ],
  );
  if (typeof choix !== 'string') return;
  const nom = choix.trim();
  if (nom === '') return;
  // Saving over another stored programme would lose it: ask first. Saving again under
  // the name of the programme being edited is the ordinary save and asks nothing.
  const fichiers = await fichiersStockes(nom, etat.programme.nom);
  if (fichiers && fichiers[0].existe && fichiers[0].fichier !== fichiers[1].fichier) {
    const remplacer = await confirmer(
      t('Remplacer le programme'),
      t('Un programme « {nom} » existe déjà. Le remplacer par vos 8 messages actuels ?', { nom: fichiers[0].fichier }),
      t('Remplacer'),
      { destructif: true },
    );
    if (remplacer !== true) return;
  }
  try {
    // The working programme takes the name once it is stored under it, not before.
    const stocke = await window.hote.invoquer('enregistrer_programme', {
      programme: { ...programmePropre(), nom },
    });
    etat.programme.nom = nom;
    programmerSauvegarde();
    await rafraichirListeProgrammes(stocke);
    statut(t('Programme « {nom} » enregistré.', { nom: stocke }), 'ok');
  } catch (e) {
    statut(texteErreur(e), 'erreur');
  }
}

export async function supprimerProgramme() {
  const nom = el('liste-programmes').value;
  if (nom === '') {
    statut(t("Choisissez d'abord un programme dans la liste « Mes programmes »."), 'erreur');
    return;
  }
  const accepte = await confirmer(
    t('Supprimer'),
    t('Supprimer définitivement le programme « {nom} » ?', { nom }),
    t('Supprimer'),
    { destructif: true },
  );
  if (accepte !== true) return;
  try {
    await window.hote.invoquer('supprimer_programme', { nom });
    await rafraichirListeProgrammes('');
    statut(t('Programme supprimé.'), 'ok');
  } catch (e) {
    statut(texteErreur(e), 'erreur');
  }
}

export async function nouveauProgrammeDemande() {
  const accepte = await confirmer(t('Nouveau'), t('Effacer les 8 messages et repartir de zéro ?'), t('Effacer'), {
    destructif: true,
  });
  if (accepte !== true) return;
  chargerDans(nouveauProgramme());
  el('liste-programmes').value = '';
  statut(t('Nouveau programme.'));
}

// ----- Files chosen by the user

export async function ouvrirFichier() {
  const chemin = await window.hote.choisirFichierAOuvrir();
  if (!chemin) return;
  let p;
  try {
    p = await window.hote.invoquer('importer_fichier', { chemin });
  } catch (e) {
    statut(texteErreur(e), 'erreur');
    return;
  }
  // Like opening a named programme, this replaces the working messages: ask first.
  const accepte = await confirmer(
    t('Ouvrir un fichier'),
    t('Remplacer vos 8 messages actuels par le contenu de ce fichier ?'),
    t('Ouvrir'),
  );
  if (accepte !== true) return;
  chargerDans(p);
  statut(t('Fichier ouvert.'), 'ok');
}

export async function enregistrerFichier() {
  // A name may hold slashes; the proposed file name must stay a name, not a path.
  // TRANSLATORS: the file name proposed when the programme has no name (".json" is added).
  const base = (etat.programme.nom || t('mes-messages')).replace(/[/\\]/g, '_');
  const chemin = await window.hote.choisirFichierAEnregistrer(`${base}.json`);
  if (!chemin) return;
  try {
    await window.hote.invoquer('exporter_fichier', { chemin, programme: programmePropre() });
    statut(t('Fichier enregistré.'), 'ok');
  } catch (e) {
    statut(texteErreur(e), 'erreur');
  }
}

// ----- Wiring: the programmes bar and its "⋯" menu (files, help and About)

export function brancherProgrammes() {
  // A programme opens only when the user asks: a choice in the list's open popup (mouse or
  // keyboard), or Enter on the list. A key that changes the closed list's choice (arrows,
  // Home, End, a letter) only moves through the names, so that each can be heard.
  const liste = el('liste-programmes');
  liste.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      ouvrirProgramme();
      return;
    }
    etat.parcoursProgrammes = true;
    setTimeout(() => (etat.parcoursProgrammes = false), 0);
  });
  liste.addEventListener('change', () => {
    if (!etat.parcoursProgrammes) ouvrirProgramme();
  });
  el('btn-enregistrer').addEventListener('click', enregistrerProgramme);
  el('btn-supprimer').addEventListener('click', supprimerProgramme);
  el('btn-nouveau').addEventListener('click', nouveauProgrammeDemande);
  el('btn-ouvrir').addEventListener('click', ouvrirFichier);
  el('btn-exporter').addEventListener('click', enregistrerFichier);
  el('btn-serie').addEventListener('click', programmerSerie);
}

// The "⋯" menu: its button opens and closes it; the arrows go through its entries.
export function brancherMenu() {
  const menu = el('menu-plus');
  const plus = el('btn-plus');
  // Closes the menu; the focus, if it was on one of its entries, goes back to its button.
  const fermerMenu = () => {
    if (menu.contains(document.activeElement)) plus.focus();
    menu.hidden = true;
    plus.setAttribute('aria-expanded', 'false');
  };
  plus.addEventListener('click', (e) => {
    e.stopPropagation();
    menu.hidden = !menu.hidden;
    plus.setAttribute('aria-expanded', String(!menu.hidden));
  });
  document.addEventListener('click', fermerMenu);
  // From the keyboard: the arrows go through its entries, Escape closes it, and leaving it
  // with Tab closes it too.
  plus.parentElement.addEventListener('keydown', (e) => {
    if (menu.hidden) return;
    if (e.key === 'Escape') {
      e.preventDefault();
      plus.focus();
      fermerMenu();
      return;
    }
    const entrees = [...menu.querySelectorAll('button')];
    const i = entrees.indexOf(document.activeElement);
    const n = entrees.length;
    // From the menu's button, down goes to the first entry and up to the last.
    const j = i >= 0 ? indexParTouche(i, n, e.key) : ({ ArrowDown: 0, Home: 0, ArrowUp: n - 1, End: n - 1 }[e.key] ?? null);
    if (j !== null) {
      e.preventDefault();
      entrees[j].focus();
    }
  });
  plus.parentElement.addEventListener('focusout', (e) => {
    if (!menu.hidden && e.relatedTarget && !plus.parentElement.contains(e.relatedTarget)) fermerMenu();
  });
}
