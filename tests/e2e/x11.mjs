// The top-level windows of an X display, with their title and geometry, read by speaking
// the X protocol over the display's local socket (the Xvfb the harness starts asks for
// no authorisation), so the tests need no X client program.
import net from 'node:net';

const ATOME_WM_NAME = 39;
const ATOME_WM_NORMAL_HINTS = 40;
const TYPE_WM_SIZE_HINTS = 41;
const PMinSize = 1 << 4;
const TYPE_QUELCONQUE = 0;

class ConnexionX {
  constructor(prise) {
    this.prise = prise;
    this.recu = Buffer.alloc(0);
    this.attentes = [];
    prise.on('data', (morceau) => {
      this.recu = Buffer.concat([this.recu, morceau]);
      this.#distribuer();
    });
    prise.on('error', (erreur) => this.#echouer(erreur));
    prise.on('close', () => this.#echouer(new Error('connexion X fermée')));
  }

  #echouer(erreur) {
    for (const { rejeter } of this.attentes.splice(0)) rejeter(erreur);
  }

  // Each request answers with one reply (or an error), in order.
  #distribuer() {
    while (this.attentes.length > 0) {
      const { longueurEntete, longueur, resoudre, rejeter } = this.attentes[0];
      if (this.recu.length < longueurEntete) return;
      const taille = longueur(this.recu);
      if (this.recu.length < taille) return;
      const message = this.recu.subarray(0, taille);
      this.recu = this.recu.subarray(taille);
      this.attentes.shift();
      if (message[0] === 0 && longueurEntete === 32) rejeter(new Error(`erreur X ${message[1]}`));
      else resoudre(message);
    }
  }

  #attendre(longueurEntete, longueur) {
    return new Promise((resoudre, rejeter) => {
      this.attentes.push({ longueurEntete, longueur, resoudre, rejeter });
      this.#distribuer();
    });
  }

  async ouvrir() {
    const demande = Buffer.alloc(12);
    demande.write('l', 0, 'latin1'); // little-endian requests and replies
    demande.writeUInt16LE(11, 2);
    this.prise.write(demande);
    const reponse = await this.#attendre(8, (b) => 8 + b.readUInt16LE(6) * 4);
    if (reponse[0] !== 1) throw new Error('le serveur X refuse la connexion');
    const longueurVendeur = reponse.readUInt16LE(24);
    const formats = reponse[29];
    const ecran = 40 + Math.ceil(longueurVendeur / 4) * 4 + formats * 8;
    this.racine = reponse.readUInt32LE(ecran);
    this.largeurEcran = reponse.readUInt16LE(ecran + 20);
    this.hauteurEcran = reponse.readUInt16LE(ecran + 22);
    this.baseIdentifiants = reponse.readUInt32LE(12);
  }

  #requete(octets) {
    this.prise.write(octets);
    return this.#attendre(32, (b) => (b[0] === 1 ? 32 + b.readUInt32LE(4) * 4 : 32));
  }

  async enfants(fenetre) {
    const demande = Buffer.alloc(8);
    demande[0] = 15; // QueryTree
    demande.writeUInt16LE(2, 2);
    demande.writeUInt32LE(fenetre, 4);
    const reponse = await this.#requete(demande);
    const nombre = reponse.readUInt16LE(16);
    return Array.from({ length: nombre }, (_, i) => reponse.readUInt32LE(32 + i * 4));
  }

  async titre(fenetre) {
    return (await this.propriete(fenetre, ATOME_WM_NAME)) ?? '';
  }

  // The atom of a name, made when the server has none yet.
  async atome(nom) {
    const octets = Buffer.from(nom, 'latin1');
    const demande = Buffer.alloc(8 + Math.ceil(octets.length / 4) * 4);
    demande[0] = 16; // InternAtom, only-if-exists false
    demande.writeUInt16LE(demande.length / 4, 2);
    demande.writeUInt16LE(octets.length, 4);
    octets.copy(demande, 8);
    return (await this.#requete(demande)).readUInt32LE(8);
  }

  // GetProperty: the first `mots` 32-bit words of a window's property of that type.
  #lirePropriete(fenetre, atome, type, mots) {
    const demande = Buffer.alloc(24);
    demande[0] = 20; // GetProperty
    demande.writeUInt16LE(6, 2);
    demande.writeUInt32LE(fenetre, 4);
    demande.writeUInt32LE(atome, 8);
    demande.writeUInt32LE(type, 12);
    demande.writeUInt32LE(0, 16);
    demande.writeUInt32LE(mots, 20);
    return this.#requete(demande);
  }

  // A text property of a window (UTF-8), or null when the window has none.
  async propriete(fenetre, atome) {
    const reponse = await this.#lirePropriete(fenetre, atome, TYPE_QUELCONQUE, 1024);
    if (reponse[1] === 0) return null; // no such property
    const octets = reponse.readUInt32LE(16) * (reponse[1] / 8);
    return reponse.subarray(32, 32 + octets).toString('utf8');
  }

  // The smallest size the window lets a window manager give it (the PMinSize of its
  // WM_NORMAL_HINTS), or null when it sets none.
  async tailleMinimale(fenetre) {
    // the 18 words of WM_SIZE_HINTS
    const reponse = await this.#lirePropriete(fenetre, ATOME_WM_NORMAL_HINTS, TYPE_WM_SIZE_HINTS, 18);
    if (reponse[1] !== 32 || reponse.readUInt32LE(16) < 7) return null;
    const valeurs = reponse.subarray(32);
    if (!(valeurs.readUInt32LE(0) & PMinSize)) return null;
    // flags, then x, y, width, height (obsolete), then min_width, min_height.
    return { largeur: valeurs.readInt32LE(20), hauteur: valeurs.readInt32LE(24) };
  }

  async geometrie(fenetre) {
    const demande = Buffer.alloc(8);
    demande[0] = 14; // GetGeometry
    demande.writeUInt16LE(2, 2);
    demande.writeUInt32LE(fenetre, 4);
    const r = await this.#requete(demande);
    return { x: r.readInt16LE(12), y: r.readInt16LE(14), largeur: r.readUInt16LE(16), hauteur: r.readUInt16LE(18) };
  }

  // GetInputFocus, for its answer alone: every request sent before it is done by then.
  async synchroniser() {
    const demande = Buffer.alloc(4);
    demande[0] = 43; // GetInputFocus
    demande.writeUInt16LE(1, 2);
    await this.#requete(demande);
  }

  // Moves the pointer to a point of the screen, as a person moving the mouse would.
  async deplacerPointeur(x, y) {
    const demande = Buffer.alloc(24);
    demande[0] = 41; // WarpPointer
    demande.writeUInt16LE(6, 2);
    demande.writeUInt32LE(0, 4); // from anywhere
    demande.writeUInt32LE(this.racine, 8);
    demande.writeInt16LE(x, 20);
    demande.writeInt16LE(y, 22);
    this.prise.write(demande);
    await this.synchroniser();
  }

  // A window of the whole screen, titled, mapped on top of the others; it goes with the
  // connection.
  async couvrir(titre) {
    const fenetre = this.baseIdentifiants | 1;
    const creation = Buffer.alloc(36);
    creation[0] = 1; // CreateWindow, depth of the parent
    creation.writeUInt16LE(9, 2);
    creation.writeUInt32LE(fenetre, 4);
    creation.writeUInt32LE(this.racine, 8);
    creation.writeUInt16LE(this.largeurEcran, 16);
    creation.writeUInt16LE(this.hauteurEcran, 18);
    creation.writeUInt16LE(1, 22); // InputOutput, visual of the parent
    creation.writeUInt32LE(0x200, 28); // override-redirect
    creation.writeUInt32LE(1, 32);
    const nom = Buffer.from(titre, 'latin1');
    const propriete = Buffer.alloc(24 + Math.ceil(nom.length / 4) * 4);
    propriete[0] = 18; // ChangeProperty, replace
    propriete.writeUInt16LE(propriete.length / 4, 2);
    propriete.writeUInt32LE(fenetre, 4);
    propriete.writeUInt32LE(ATOME_WM_NAME, 8);
    propriete.writeUInt32LE(31, 12); // STRING
    propriete[16] = 8;
    propriete.writeUInt32LE(nom.length, 20);
    nom.copy(propriete, 24);
    const affichage = Buffer.alloc(8);
    affichage[0] = 8; // MapWindow
    affichage.writeUInt16LE(2, 2);
    affichage.writeUInt32LE(fenetre, 4);
    this.prise.write(Buffer.concat([creation, propriete, affichage]));
    await this.synchroniser();
  }

  fermer() {
    this.prise.destroy();
  }
}

async function connecter(affichage) {
  const numero = /^:(\d+)/.exec(affichage)?.[1];
  if (numero === undefined) throw new Error(`affichage non local : ${affichage}`);
  const prise = net.createConnection(`/tmp/.X11-unix/X${numero}`);
  await new Promise((resoudre, rejeter) => prise.once('connect', resoudre).once('error', rejeter));
  const connexion = new ConnexionX(prise);
  await connexion.ouvrir();
  return connexion;
}

// Puts a window titled `titre` over every other, as another program's window would be;
// gives the function that takes it away.
export async function couvrirEcran(affichage, titre) {
  const connexion = await connecter(affichage);
  await connexion.couvrir(titre);
  return () => connexion.fermer();
}


// Puts the pointer in the top left corner of the screen, away from the windows the harness
// centres on it.
export async function ecarterPointeur(affichage) {
  const connexion = await connecter(affichage);
  try {
    await connexion.deplacerPointeur(0, 0);
  } finally {
    connexion.fermer();
  }
}

// The minimum size that the top-level window titled `titre` asks for: { largeur, hauteur },
// or null when it asks for none. Windows of one pixel (Qt's client leader) are not it.
export async function tailleMinimaleX(affichage, titre) {
  const connexion = await connecter(affichage);
  try {
    for (const fenetre of await connexion.enfants(connexion.racine)) {
      if ((await connexion.titre(fenetre)) !== titre) continue;
      if ((await connexion.geometrie(fenetre)).largeur > 1) return await connexion.tailleMinimale(fenetre);
    }
    throw new Error(`aucune fenêtre « ${titre} »`);
  } finally {
    connexion.fermer();
  }
}

// [{ titre, largeur, hauteur, x, y }] for the children of the root window that have a
// title, from the bottom of the stack to its top. Without a window manager they are the
// application's own top-level windows.
export async function fenetresX(affichage) {
  const connexion = await connecter(affichage);
  try {
    const fenetres = [];
    for (const fenetre of await connexion.enfants(connexion.racine)) {
      const titre = await connexion.titre(fenetre);
      if (titre) fenetres.push({ titre, ...(await connexion.geometrie(fenetre)) });
    }
    return fenetres;
  } finally {
    connexion.fermer();
  }
}

// The text property `nom` of the top-level window titled `titre`, or null when that window
// does not have it. Of several with that title (Qt's own unmapped 1×1 window carries the
// application's name too), the largest.
export async function proprieteX(affichage, titre, nom) {
  const connexion = await connecter(affichage);
  try {
    const atome = await connexion.atome(nom);
    let choisie = null;
    let aire = -1;
    for (const fenetre of await connexion.enfants(connexion.racine)) {
      if ((await connexion.titre(fenetre)) !== titre) continue;
      const { largeur, hauteur } = await connexion.geometrie(fenetre);
      if (largeur * hauteur > aire) [choisie, aire] = [fenetre, largeur * hauteur];
    }
    if (choisie === null) throw new Error(`aucune fenêtre « ${titre} »`);
    return await connexion.propriete(choisie, atome);
  } finally {
    connexion.fermer();
  }
}
