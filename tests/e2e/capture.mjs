// Pictures of the screen for the test artefacts: the frame buffer that Xvfb keeps in an
// XWD file (-fbdir), written out as a PNG, so the real window is seen, not only the page.
import { readFileSync, writeFileSync } from 'node:fs';
import zlib from 'node:zlib';

// The 24-bit true-colour frame buffer of Xvfb: { largeur, hauteur, rgb (3 bytes a pixel) }.
export function lireXwd(fichier) {
  const octets = readFileSync(fichier);
  const lireEntete = (lire) => Array.from({ length: 25 }, (_, i) => lire.call(octets, i * 4));
  let entete = lireEntete(octets.readUInt32BE);
  if (entete[1] !== 7) entete = lireEntete(octets.readUInt32LE);
  const [tailleEntete, version, format, , largeur, hauteur, , ordreOctets, , , , bitsParPixel, octetsParLigne] =
    entete;
  const [rouge, vert, bleu] = entete.slice(14, 17);
  const nombreCouleurs = entete[19];
  if (version !== 7 || format !== 2 || bitsParPixel !== 32)
    throw new Error(`XWD non pris en charge (version ${version}, format ${format}, ${bitsParPixel} bits)`);
  const debut = tailleEntete + nombreCouleurs * 12;
  const decalage = (masque) => Math.log2(masque & -masque);
  const [dr, dv, db] = [rouge, vert, bleu].map(decalage);
  const rgb = Buffer.alloc(largeur * hauteur * 3);
  for (let y = 0; y < hauteur; y++) {
    for (let x = 0; x < largeur; x++) {
      const position = debut + y * octetsParLigne + x * 4;
      const pixel = ordreOctets === 0 ? octets.readUInt32LE(position) : octets.readUInt32BE(position);
      const i = (y * largeur + x) * 3;
      rgb[i] = (pixel & rouge) >>> dr;
      rgb[i + 1] = (pixel & vert) >>> dv;
      rgb[i + 2] = (pixel & bleu) >>> db;
    }
  }
  return { largeur, hauteur, rgb };
}

function crc32(octets) {
  let crc = 0xffffffff;
  for (const octet of octets) {
    crc ^= octet;
    for (let k = 0; k < 8; k++) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return (crc ^ 0xffffffff) >>> 0;
}

function morceau(genre, donnees) {
  const longueur = Buffer.alloc(4);
  longueur.writeUInt32BE(donnees.length);
  const corps = Buffer.concat([Buffer.from(genre, 'latin1'), donnees]);
  const somme = Buffer.alloc(4);
  somme.writeUInt32BE(crc32(corps));
  return Buffer.concat([longueur, corps, somme]);
}

// Writes a region of an image (8-bit RGB) as a PNG file.
export function ecrirePng(fichier, { largeur, hauteur, rgb }, zone = { x: 0, y: 0, largeur, hauteur }) {
  const lignes = [];
  for (let y = zone.y; y < zone.y + zone.hauteur; y++) {
    const debut = (y * largeur + zone.x) * 3;
    lignes.push(Buffer.from([0]), rgb.subarray(debut, debut + zone.largeur * 3));
  }
  const entete = Buffer.alloc(13);
  entete.writeUInt32BE(zone.largeur, 0);
  entete.writeUInt32BE(zone.hauteur, 4);
  entete.set([8, 2, 0, 0, 0], 8);  // 8 bits, RGB
  writeFileSync(
    fichier,
    Buffer.concat([
      Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
      morceau('IHDR', entete),
      morceau('IDAT', zlib.deflateSync(Buffer.concat(lignes))),
      morceau('IEND', Buffer.alloc(0)),
    ]),
  );
}

// Reads a PNG file of 8-bit RGB or RGBA, not interlaced (what ecrirePng and Chromium write),
// as { largeur, hauteur, rgb } (3 bytes a pixel; alpha is dropped).
export function lirePng(fichier) {
  const octets = readFileSync(fichier);
  if (!octets.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])))
    throw new Error(`${fichier} : pas un PNG`);
  let entete = null;
  const donnees = [];
  for (let position = 8; position < octets.length; ) {
    const longueur = octets.readUInt32BE(position);
    const genre = octets.toString('latin1', position + 4, position + 8);
    const corps = octets.subarray(position + 8, position + 8 + longueur);
    if (genre === 'IHDR') entete = corps;
    else if (genre === 'IDAT') donnees.push(corps);
    position += 12 + longueur;
  }
  const largeur = entete.readUInt32BE(0);
  const hauteur = entete.readUInt32BE(4);
  const [profondeur, typeCouleur, , , entrelacement] = entete.subarray(8, 13);
  const parPixel = { 2: 3, 6: 4 }[typeCouleur];
  if (profondeur !== 8 || !parPixel || entrelacement !== 0)
    throw new Error(`${fichier} : PNG non pris en charge (${profondeur} bits, couleur ${typeCouleur})`);
  const brut = zlib.inflateSync(Buffer.concat(donnees));
  const pas = largeur * parPixel;
  const lignes = Buffer.alloc(hauteur * pas);
  // Undoes each row's filter against the row above (already undone) and the pixel before.
  for (let y = 0; y < hauteur; y++) {
    const filtre = brut[y * (pas + 1)];
    const source = brut.subarray(y * (pas + 1) + 1, (y + 1) * (pas + 1));
    const ligne = lignes.subarray(y * pas, (y + 1) * pas);
    const dessus = y > 0 ? lignes.subarray((y - 1) * pas, y * pas) : Buffer.alloc(pas);
    for (let i = 0; i < pas; i++) {
      const a = i >= parPixel ? ligne[i - parPixel] : 0;
      const b = dessus[i];
      const c = i >= parPixel ? dessus[i - parPixel] : 0;
      let prediction = 0;
      if (filtre === 1) prediction = a;
      else if (filtre === 2) prediction = b;
      else if (filtre === 3) prediction = (a + b) >> 1;
      else if (filtre === 4) {
        const p = a + b - c;
        const [pa, pb, pc] = [Math.abs(p - a), Math.abs(p - b), Math.abs(p - c)];
        prediction = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      } else if (filtre !== 0) throw new Error(`${fichier} : filtre ${filtre} inconnu`);
      ligne[i] = (source[i] + prediction) & 0xff;
    }
  }
  const rgb = Buffer.alloc(largeur * hauteur * 3);
  for (let p = 0; p < largeur * hauteur; p++) lignes.copy(rgb, 3 * p, parPixel * p, parPixel * p + 3);
  return { largeur, hauteur, rgb };
}
