import { BLOCS_PAGE, imagesQuiTiennent, lignesAnimation, pageDeLImage, pasQuiTient, premieresImages, uneImageSur } from './animation.js';
import { modale } from './boites.js';
import { etat, programmeMoteur } from './etat.js';
import { nombreEcrit, t, tn } from './langue.js';
import { TEXTE_IMAGE_ILLISIBLE } from './vocabulaire.js';
import { el, marquerActif, noeud, statut } from './vue.js';

// Animated pictures (GIF, and PNG or WebP where the web view decodes them) imported into a
// message: the web view's ImageDecoder gives the frames composited; the user chooses which
// to keep in a box that says how many the badge memory holds; each kept frame becomes one
// page of an "animation" message. A still picture is not handled here (dessin.js).

// The type the first bytes announce, for the formats that can be animated; null otherwise.
export function typeAnimable(octets) {
  const texte = String.fromCharCode(...octets.slice(0, 12));
  if (texte.startsWith('GIF87a') || texte.startsWith('GIF89a')) return 'image/gif';
  if (texte.startsWith('\x89PNG\r\n\x1a\n')) return 'image/png';
  if (texte.startsWith('RIFF') && texte.slice(8, 12) === 'WEBP') return 'image/webp';
  return null;
}

// The decoder of an animated picture and its number of frames; null for a still picture,
// or where the web view has no ImageDecoder or does not decode the type (the file is then
// imported as a still picture, as the image element reads it). Throws when the picture is
// of an animated type but cannot be read.
export async function ouvrirAnimation(fichier) {
  if (typeof ImageDecoder === 'undefined') return null;
  const type = typeAnimable(new Uint8Array(await fichier.slice(0, 12).arrayBuffer()));
  if (!type || !(await ImageDecoder.isTypeSupported(type))) return null;
  const decodeur = new ImageDecoder({ data: await fichier.arrayBuffer(), type });
  try {
    await decodeur.tracks.ready;
    const piste = decodeur.tracks.selectedTrack;
    if (!piste || !piste.animated) {
      decodeur.close();
      return null;
    }
    await decodeur.completed;
    if (piste.frameCount < 2) {
      decodeur.close();
      return null;
    }
    // The first frame is read now: a picture whose frames cannot be read is refused before
    // the box opens.
    (await decodeur.decode({ frameIndex: 0 })).image.close();
    return { decodeur, nombre: piste.frameCount };
  } catch (erreur) {
    decodeur.close();
    throw erreur;
  }
}

// The frames that fit beside the other messages, from the `capacite` answer: the current
// message's own blocks are free for its animation.
export function imagesPourLeMessage(capacite, k) {
  const autres = capacite.total - (capacite.blocs?.[k] ?? 0);
  return imagesQuiTiennent(autres, capacite.max);
}

// The line under the memory gauge, for a picture message: how many frames of an animation
// it can hold.
export function afficherImagesMemoire(capacite) {
  const ligne = el('memoire-images');
  if (!ligne) return;
  const message = etat.programme.messages[etat.courant];
  if (!capacite || message.contenu.type !== 'image') {
    ligne.hidden = true;
    return;
  }
  const n = imagesPourLeMessage(capacite, etat.courant);
  ligne.textContent = tn(
    'Place pour {images} image d’animation dans ce message',
    'Place pour {images} images d’animation dans ce message',
    n,
    { images: nombreEcrit(n) },
  );
  ligne.hidden = false;
}

// What the choice keeps: { gardees: [indices], pas | premieres }.
function choixDeLaBoite(nombre, boite) {
  if (boite.parPremieres.checked) {
    const n = Math.max(1, Math.min(nombre, parseInt(boite.premieres.value, 10) || 1));
    return { gardees: premieresImages(nombre, n), premieres: n };
  }
  const pas = Math.max(1, parseInt(boite.pas.value, 10) || 1);
  return { gardees: uneImageSur(nombre, pas), pas };
}

// The sentence of what a choice gives, shown in the box as it changes.
function resume(nombre, tiennent, gardees) {
  const valeurs = { gardees: nombreEcrit(gardees), total: nombreEcrit(nombre), tiennent: nombreEcrit(tiennent) };
  if (gardees > tiennent) {
    return t('{gardees} images gardées sur {total} : trop pour la mémoire du badge, qui en tient {tiennent} pour ce message.', valeurs);
  }
  return tn('{gardees} image gardée sur {total}.', '{gardees} images gardées sur {total}.', gardees, valeurs);
}

// The box: how many frames the picture has and the memory holds, keep one every K or the
// first N. Answers the choice, or null when the user gives up.
export async function choisirImages(nombre, tiennent) {
  const pasDefaut = pasQuiTient(nombre, tiennent);
  const premieresDefaut = Math.min(nombre, tiennent);
  const explication = noeud(
    'p',
    { id: 'animation-explication' },
    t('Cette animation a {images} images ; la mémoire du badge en tient {tiennent} pour ce message (une image : {blocs} blocs de 8 colonnes).', {
      images: nombreEcrit(nombre),
      tiennent: nombreEcrit(tiennent),
      blocs: nombreEcrit(BLOCS_PAGE),
    }),
  );
  const ligneResume = noeud('p', { id: 'animation-resume', 'aria-live': 'polite' });
  const parPas = noeud('input', { type: 'radio', name: 'animation-choix', id: 'animation-par-pas', value: 'pas' });
  const parPremieres = noeud('input', { type: 'radio', name: 'animation-choix', id: 'animation-par-premieres', value: 'premieres' });
  const decrit = 'animation-explication animation-resume';
  const pas = noeud('input', { type: 'number', id: 'animation-pas', min: '1', max: String(nombre), value: String(pasDefaut), 'aria-describedby': decrit });
  const premieres = noeud('input', { type: 'number', id: 'animation-premieres', min: '1', max: String(nombre), value: String(premieresDefaut), 'aria-describedby': decrit });
  parPas.checked = true;
  parPas.setAttribute('aria-describedby', decrit);
  parPremieres.setAttribute('aria-describedby', decrit);
  const boite = { parPas, parPremieres, pas, premieres };
  const mettreAJour = () => {
    ligneResume.textContent = resume(nombre, tiennent, choixDeLaBoite(nombre, boite).gardees.length);
  };
  for (const champ of [parPas, parPremieres, pas, premieres]) champ.addEventListener('input', mettreAJour);
  // Going to a number chooses its way of keeping frames.
  for (const [champ, radio] of [[pas, parPas], [premieres, parPremieres]]) {
    champ.addEventListener('focus', () => {
      radio.checked = true;
      mettreAJour();
    });
  }
  mettreAJour();
  const groupe = noeud(
    'fieldset',
    { id: 'animation-choix', 'aria-describedby': decrit },
    noeud('legend', {}, t('Images à garder')),
    noeud('div', { class: 'choix-animation' }, parPas, noeud('label', { for: 'animation-par-pas' }, t('Une image sur')), pas),
    noeud('div', { class: 'choix-animation' }, parPremieres, noeud('label', { for: 'animation-par-premieres' }, t('Les premières images, au nombre de')), premieres),
  );
  pas.setAttribute('aria-label', t('Une image sur'));
  premieres.setAttribute('aria-label', t('Nombre de premières images'));
  const ok = await modale(t('Importer une animation'), [explication, groupe, ligneResume], [
    { libelle: t('Annuler'), valeur: false },
    { libelle: t('Importer'), valeur: true, principal: true },
  ]);
  return ok ? choixDeLaBoite(nombre, boite) : null;
}

// Each kept frame read at its own size, then scaled into its place and thresholded.
export async function pagesDesImages(decodeur, gardees) {
  const pages = [];
  for (const i of gardees) {
    const { image } = await decodeur.decode({ frameIndex: i });
    try {
      const largeur = image.displayWidth;
      const hauteur = image.displayHeight;
      const surface = document.createElement('canvas');
      surface.width = largeur;
      surface.height = hauteur;
      const ctx = surface.getContext('2d', { willReadFrequently: true });
      ctx.drawImage(image, 0, 0);
      pages.push(pageDeLImage(ctx.getImageData(0, 0, largeur, hauteur).data, largeur, hauteur));
    } finally {
      image.close();
    }
  }
  return pages;
}

// The status sentence after an import: how many frames were kept, and why the others
// were not.
export function phraseImport(nombre, tiennent, choix) {
  const gardees = choix.gardees.length;
  const valeurs = { gardees: nombreEcrit(gardees), total: nombreEcrit(nombre), ecartees: nombreEcrit(nombre - gardees), tiennent: nombreEcrit(tiennent) };
  if (gardees === nombre) return t('Animation importée : ses {total} images, une page chacune.', valeurs);
  const comment = choix.premieres
    ? t('les {gardees} premières gardées', valeurs)
    : t('une sur {pas} gardée', { pas: nombreEcrit(choix.pas) });
  const pourquoi =
    nombre > tiennent ? t('la mémoire du badge en tient {tiennent} pour ce message', valeurs) : t('selon votre choix', valeurs);
  return t('Animation importée : {gardees} images sur {total}, {ecartees} écartées ({comment}) : {pourquoi}.', {
    ...valeurs,
    comment,
    pourquoi,
  });
}

// The whole import of an animated picture into message m; `poser(m, lignes)` puts the rows
// on it (as a still import does). Nothing changes when the user gives up or nothing fits.
export async function importerAnimation({ decodeur, nombre }, m, poser) {
  try {
    const capacite = await window.hote.invoquer('capacite', { programme: programmeMoteur() });
    const k = etat.programme.messages.indexOf(m);
    if (k < 0) return;
    const tiennent = imagesPourLeMessage(capacite, k);
    if (tiennent === 0) {
      statut(
        t('Cette animation ne peut pas être importée : les autres messages occupent la mémoire du badge. Décochez « Envoyer » sur un message ou raccourcissez-les.'),
        'erreur',
      );
      return;
    }
    const choix = await choisirImages(nombre, tiennent);
    if (!choix) return;
    const lignes = lignesAnimation(await pagesDesImages(decodeur, choix.gardees));
    if (etat.programme.messages.indexOf(m) < 0) return;
    m.effet = 'animation';
    if (m === etat.programme.messages[etat.courant]) marquerActif(el('effets'), '.effet', 'effet', 'animation');
    poser(m, lignes);
    statut(phraseImport(nombre, tiennent, choix), 'ok');
  } catch {
    statut(t(TEXTE_IMAGE_ILLISIBLE), 'erreur');
  } finally {
    decodeur.close();
  }
}
