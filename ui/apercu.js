import { estEnvoye, etat, programmeMoteur } from './etat.js';
import { t } from './langue.js';
import { texteErreur } from './programme.js';
import { intervalle, lignesVersFonction, sequence } from './sequences.js';
import { N } from './vocabulaire.js';
import { dessinerMatrice, el, statut } from './vue.js';

// The animated preview: the player steps through the sequences of sequences.js at the
// message's speed, queues messages and loops.

export function arreterLecture() {
  if (etat.apercu.minuterie !== null) {
    clearTimeout(etat.apercu.minuterie);
    etat.apercu.minuterie = null;
  }
}

export function dessinerApercuStatique() {
  if (!etat.apercu.ctx) return;
  dessinerMatrice(etat.apercu.ctx, lignesVersFonction(etat.rendus[etat.courant], 0), 16, 6);
}

export function lancerLecture(indices, boucle) {
  etat.apercu.boucle = boucle;
  etat.apercu.boucleListe = indices.slice();
  arreterLecture();
  etat.apercu.file = indices.filter(estEnvoye);
  if (etat.apercu.file.length === 0) {
    etat.apercu.seq = null;
    dessinerApercuStatique();
    return;
  }
  suivantDansFile();
}

// Starts the first message of the queue from its stored render and draws its frame 0.
export function suivantDansFile() {
  etat.apercu.minuterie = null;
  const k = etat.apercu.file.shift();
  etat.apercu.message = etat.programme.messages[k];
  etat.apercu.seq = sequence(etat.apercu.message, etat.rendus[k]);
  etat.apercu.i = 0;
  tic();
}

export function tic() {
  etat.apercu.minuterie = null;
  const seq = etat.apercu.seq;
  const i = etat.apercu.i;
  if (etat.apercu.ctx) dessinerMatrice(etat.apercu.ctx, (x, y) => seq.pixel(i, x, y), 16, 6);
  etat.apercu.i = i + 1;
  const delai = intervalle(etat.apercu.message);
  if (etat.apercu.i >= seq.n) {
    if (etat.apercu.file.length === 0 && etat.apercu.boucle) etat.apercu.file = etat.apercu.boucleListe.slice();
    if (etat.apercu.file.length > 0) {
      // The next message shows its frame 0 in place of this last frame, except after a
      // one-frame sequence, whose only frame is held for its step; starting at once there
      // would loop forever without ever giving the page back.
      if (seq.n > 1) {
        suivantDansFile();
      } else {
        etat.apercu.minuterie = setTimeout(suivantDansFile, delai);
      }
      return;
    }
    etat.apercu.i = 0;
  }
  etat.apercu.minuterie = setTimeout(tic, delai);
}

// The preview as an animated GIF: the current message or every message in order, at the
// size chosen, to the file the save dialog gives. The application draws it with the same
// frames and steps as this preview.
export async function exporterGif() {
  if (etat.exportGif) return;
  const tout = el('gif-contenu').value === 'tout';
  const echelle = Number(el('gif-echelle').value);
  // A name may hold slashes; the proposed file name must stay a name, not a path.
  // TRANSLATORS: the file name proposed when the programme has no name (".gif" is added).
  const base = (etat.programme.nom || t('mes-messages')).replace(/[/\\]/g, '_');
  const nom = tout ? base : `${base}-${etat.courant + 1}`;
  const chemin = await window.hote.choisirGifAEnregistrer(`${nom}.gif`);
  if (!chemin) return;
  etat.exportGif = true;
  statut(t('Export du GIF en cours…'));
  try {
    const r = await window.hote.invoquer('exporter_gif', {
      chemin,
      programme: programmeMoteur(),
      numero_message: tout ? 0 : etat.courant + 1,
      echelle,
    });
    statut(r.phrase, 'ok');
  } catch (e) {
    statut(texteErreur(e), 'erreur');
  } finally {
    etat.exportGif = false;
  }
}

export function brancherApercu() {
  etat.apercu.ctx = el('apercu').getContext('2d');
  dessinerApercuStatique();
  el('btn-lire').addEventListener('click', () => lancerLecture([etat.courant], false));
  el('btn-lire-tout').addEventListener('click', () =>
    lancerLecture(Array.from({ length: N }, (_, k) => k), false),
  );
  el('btn-gif').addEventListener('click', exporterGif);
}
