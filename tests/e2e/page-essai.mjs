// The page as the end-to-end tests reach it: the one file of tests/e2e that names what
// the page's modules keep inside (the state object `etat` and their functions, which
// ui/surface.js puts on `window` under their own names). A test
// reads or drives the page through the helpers below, so that a change of a name inside
// the page is mended here alone. Also the message fixtures the tests share.
//
// The DOM (ids, classes, texts a person sees) is not inside: tests read it themselves.

// ---------------------------------------------------------------------------------------
// Fixtures

/**
 * A text message with the settings of a fresh message (scrolling left, speed 4, no blinking,
 * no border, sent). `reglages` may change any of them, and `police` the text's font.
 */
export function messageTexte(texte, { police = 'standard', ...reglages } = {}) {
  return {
    contenu: { type: 'texte', texte, police },
    effet: 'gauche',
    vitesse: 4,
    clignotement: false,
    bordure: false,
    actif: true,
    ...reglages,
  };
}

// A picture message (rows of '#' and '.') with the same settings as messageTexte.
export function messageImage(lignes, reglages = {}) {
  return { ...messageTexte(''), contenu: { type: 'image', lignes }, ...reglages };
}

// The message most tests send: « Bonjour », every setting as in a fresh message.
export const MESSAGE_DEFAUT = Object.freeze(messageTexte('Bonjour'));

// A programme without a name made of these messages (the page completes it to eight).
export const programmeDe = (...messages) => ({ nom: '', messages });

// ---------------------------------------------------------------------------------------
// The surface: built in the page at each call, the only code here that runs there and
// names the page's own members. Its members:
//  - programme: the working programme, live (`_texte` and `_image` included);
//  - courant, message: the index of the selected message, and that message (live);
//  - rendus: the last render of each message (null while it is asked for);
//  - debug (settable), envoiEnCours, capaciteDepassee, sauvegardeEnAttente (a session save
//    is pending), capaciteEnAttente (a memory query is pending);
//  - celluleGrille: the size of one cell of the drawing grid, in canvas pixels;
//  - lecteur: the preview player's { message (live), i (next frame), boucle, seq };
//  - pasDuLecteur(f): whether a timer callback is one of the player's steps;
//  - functions of the page, each under its role: charger(p, options), nouveauProgramme(),
//    messagePropre(m), propre() (as stored), moteur() (as the engine gets it),
//    rafraichirListe(choisi), statut(texte, type), majCapacite(),
//    afficherCapacite(reponse of `capacite`), envoyer(), modale(titre, html, boutons),
//    confirmer(titre, texte, ok), ecrireTexte(t) (the text field's value, then its input
//    handler), changerMode(mode), imageCourante(), importerImage(blob), texteVersDessin(),
//    effacerImage(), lancerLecture(indices, boucle), pourcentage(a, b).
function surface() {
  return {
    get programme() {
      return etat.programme;
    },
    get courant() {
      return etat.courant;
    },
    get message() {
      return messageCourant();
    },
    get rendus() {
      return etat.rendus;
    },
    get debug() {
      return etat.debug;
    },
    set debug(actif) {
      etat.debug = actif;
    },
    get envoiEnCours() {
      return etat.envoiEnCours;
    },
    get capaciteDepassee() {
      return etat.capaciteDepassee;
    },
    get sauvegardeEnAttente() {
      return etat.minuterieSauvegarde !== null;
    },
    get capaciteEnAttente() {
      return etat.minuterieCapacite !== null;
    },
    get celluleGrille() {
      return etat.grille.cellule;
    },
    get lecteur() {
      const { message, i, boucle, seq } = etat.apercu;
      return { message, i, boucle, seq };
    },
    pasDuLecteur: (f) => f === tic || f === suivantDansFile,
    charger: (p, options) => chargerDans(p, options),
    nouveauProgramme: () => nouveauProgramme(),
    messagePropre: (m) => messagePropre(m),
    propre: () => programmePropre(),
    moteur: () => programmeMoteur(),
    rafraichirListe: (choisi) => rafraichirListeProgrammes(choisi),
    statut: (texte, type) => statut(texte, type),
    majCapacite: () => majCapacite(),
    afficherCapacite: (reponse) => afficherCapacite(reponse),
    envoyer: () => envoyerAuBadge(),
    modale: (titre, html, boutons) => modale(titre, html, boutons),
    confirmer: (titre, texte, ok) => confirmer(titre, texte, ok),
    ecrireTexte(t) {
      document.getElementById('saisie').value = t;
      surSaisie();
    },
    changerMode: (mode) => changerMode(mode),
    imageCourante: () => imageCourante(),
    importerImage: (blob) => importerImage(blob),
    texteVersDessin: () => texteVersDessin(),
    effacerImage: () => effacerImage(),
    lancerLecture: (indices, boucle) => lancerLecture(indices, boucle),
    pourcentage: (a, b) => pourcentage(a, b),
  };
}

// The call of `f` on the surface and the arguments, as an expression for the page. The
// arguments go as JSON (undefined kept): plain values only, as with page.evaluate.
function appel(f, args) {
  const valeurs = args.map((a) => (a === undefined ? 'undefined' : JSON.stringify(a)));
  return `(${f})((${surface})(), ${valeurs.join(', ')})`;
}

/**
 * Runs `action(s, ...args)` in the page, s being the surface above, and gives its result
 * (awaited when it is a promise, then copied out as page.evaluate does). `action` runs in
 * the page: it sees only its arguments and the page's globals, not the test's variables.
 */
export function dansLaPage(page, action, ...args) {
  return page.evaluate(appel(action, args));
}

/**
 * Waits until `condition(s, ...args)`, run in the page on the surface, is true. `options`
 * are those of page.waitForFunction ({ timeout }).
 */
export function attendreQue(page, condition, options = {}, ...args) {
  return page.waitForFunction(appel(condition, args), options);
}

// ---------------------------------------------------------------------------------------
// Named helpers

/**
 * Waits until the page has started (its script ran) and the eight renders of its
 * programme are drawn: the page is then ready for a test.
 */
export function attendrePret(page, options = {}) {
  return page.waitForFunction(
    () => typeof etat !== 'undefined' && etat.rendus.every((r) => r !== null),
    options,
  );
}

// Loads the programme `p` into the page as an opened one would be, and waits for its
// eight renders.
export async function chargerProgramme(page, p) {
  await dansLaPage(page, (s, q) => void s.charger(q), p);
  await attendrePret(page);
}

// Loads a fresh programme (eight empty messages) and waits for its eight renders.
export async function chargerProgrammeNeuf(page) {
  await dansLaPage(page, (s) => void s.charger(s.nouveauProgramme()));
  await attendrePret(page);
}

// A copy of the working programme, as the page holds it (`_texte` and `_image` included).
export const programme = (page) => dansLaPage(page, (s) => s.programme);

// A copy of message k of the working programme.
export const message = (page, k) => dansLaPage(page, (s, i) => s.programme.messages[i], k);

// A copy of the selected message.
export const messageCourant = (page) => dansLaPage(page, (s) => s.message);

// The last render of message k ({ largeur, lignes, mot_coupe }), null while it is asked for.
export const rendu = (page, k) => dansLaPage(page, (s, i) => s.rendus[i], k);

// Waits until message k has a render and `condition(rendu, ...args)`, run in the page, holds.
export function attendreRendu(page, k, condition = () => true, ...args) {
  return attendreQue(
    page,
    `(s, k, ...a) => s.rendus[k] !== null && s.rendus[k] !== undefined && (${condition})(s.rendus[k], ...a)`,
    {},
    k,
    ...args,
  );
}

// The working programme as it is stored (session, named programmes, files).
export const programmePropre = (page) => dansLaPage(page, (s) => s.propre());

// The working programme as the engine receives it (`capacite`, `envoyer`).
export const programmeMoteur = (page) => dansLaPage(page, (s) => s.moteur());

// A fresh programme as the page makes it.
export const programmeNeuf = (page) => dansLaPage(page, (s) => s.nouveauProgramme());

// Renames the working programme, as a load would have named it (nothing saved).
export const nommerProgramme = (page, nom) =>
  dansLaPage(page, (s, n) => void (s.programme.nom = n), nom);

// Changes fields of message k of the working programme in place (no render asked).
export const modifierMessage = (page, k, champs) =>
  dansLaPage(page, (s, i, c) => void Object.assign(s.programme.messages[i], c), k, champs);

// Fills the list « Mes programmes » again from the stored programmes, `choisi` chosen.
export const rafraichirListeProgrammes = (page, choisi = '') =>
  dansLaPage(page, (s, c) => s.rafraichirListe(c), choisi);

// The status line: { texte, classe }.
export const statut = (page) =>
  page.$eval('#statut-texte', (e) => ({ texte: e.textContent, classe: e.className }));

// Shows a text on the status line through the page's own function (type: 'ok', 'erreur'
// or none).
export const ecrireStatut = (page, texte, type) =>
  dansLaPage(page, (s, t, c) => void s.statut(t, c), texte, type);

// Whether debug mode is on; switching it without the key chord (the banner is left alone).
export const debug = (page) => dansLaPage(page, (s) => s.debug);
export const changerDebug = (page, actif) => dansLaPage(page, (s, a) => void (s.debug = a), actif);

// Whether a send is under way; waiting until it is (true) or is over (false).
export const envoiEnCours = (page) => dansLaPage(page, (s) => s.envoiEnCours);
export const attendreEnvoi = (page, enCours, options = {}) =>
  attendreQue(page, (s, e) => s.envoiEnCours === e, options, enCours);
