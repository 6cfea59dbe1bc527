import { ecrireRegion } from './annonces.js';
import { lancerLecture } from './apercu.js';
import { majInfoTexte, selectionner } from './editeur.js';
import { descriptionMessage, estVide, etat, messageCourant, programmePropre, resumeEnMots } from './etat.js';
import { majCapacite } from './jauge.js';
import { nombreEcrit, t } from './langue.js';
import { copie, messagePropre, messageVide, pourMoteur, texteErreur } from './programme.js';
import { lignesVersFonction } from './sequences.js';
import { descriptionContenu, indexParTouche } from './touches.js';
import { DELAI_SAUVEGARDE, N } from './vocabulaire.js';
import { dessinerMatrice, el, noeud } from './vue.js';

// The message list, and what every change of a message goes through: its render asked,
// its thumbnail drawn, the gauge asked and the session saved (the change rule, modifie).

// ----- Renders, saving and the change rule

export function rafraichirRendu(k) {
  const jeton = ++etat.jetonRendu[k];
  const message = pourMoteur(messagePropre(etat.programme.messages[k]));
  return window.hote.invoquer('rendre', { message }).then(
    (r) => {
      if (jeton !== etat.jetonRendu[k]) return;
      etat.rendus[k] = r;
      // The preview first: it is what the person typing looks at.
      if (k === etat.courant) {
        lancerLecture([etat.courant], true);
        majInfoTexte();
      }
      dessinerMini(k);
    },
    () => {
      // A failed render leaves the last one in place.
    },
  );
}

// A session that could not be written keeps a warning in view until a save succeeds;
// the next change tries again.
export function sauverSession() {
  return window.hote.invoquer('sauver_session', { programme: programmePropre() }).then(
    () => alerteSauvegarde(null),
    (e) => alerteSauvegarde(texteErreur(e)),
  );
}

export function alerteSauvegarde(raison) {
  const alerte = el('alerte-sauvegarde');
  const texte =
    raison === null
      ? ''
      : t("Votre travail n'est pas enregistré : {raison} Nouvel essai à la prochaine modification.", { raison });
  alerte.hidden = raison === null;
  ecrireRegion(alerte, texte);
}

// Each change is handed to the application at once, which writes it if the window closes
// before the session is saved.
export function programmerSauvegarde() {
  window.hote.invoquer('retenir_session', { programme: programmePropre() }).catch(() => {});
  clearTimeout(etat.minuterieSauvegarde);
  etat.minuterieSauvegarde = setTimeout(() => {
    etat.minuterieSauvegarde = null;
    sauverSession();
  }, DELAI_SAUVEGARDE);
}

export function modifie(k = etat.courant, rerendre = true) {
  // The render is asked first: the thumbnail's summary is written while it is made.
  if (rerendre) {
    rafraichirRendu(k);
  } else if (k === etat.courant) {
    lancerLecture([etat.courant], true);
  }
  dessinerMini(k);
  majCapacite();
  programmerSauvegarde();
}

// Loads a programme into the page: its name and first eight messages, completed with
// empty ones; renders everything again and saves the session at once, unless it is the
// session just read (sauver false). Settles when the eight renders are drawn.
export function chargerDans(p, { sauver = true } = {}) {
  const source = p && Array.isArray(p.messages) ? p.messages : [];
  const messages = source.slice(0, N).map(copie);
  while (messages.length < N) messages.push(messageVide());
  etat.programme = { nom: p && typeof p.nom === 'string' ? p.nom : '', messages };
  etat.rendus = new Array(N).fill(null);
  const rendus = [];
  for (let k = 0; k < N; k++) {
    dessinerMini(k);
    rendus.push(rafraichirRendu(k));
  }
  selectionner(0);
  majCapacite();
  clearTimeout(etat.minuterieSauvegarde);
  etat.minuterieSauvegarde = null;
  if (sauver) sauverSession();
  return Promise.all(rendus);
}

// ----- Message list

// The words behind the preview: what the current message shows.
export function decrireApercu() {
  el('apercu-contenu').textContent = descriptionContenu(messageCourant().contenu);
}

export function itemMessage(k) {
  return el('liste-messages').querySelector(`.message-item[data-k="${k}"]`);
}

export function dessinerMini(k) {
  const item = itemMessage(k);
  if (!item) return;
  const m = etat.programme.messages[k];
  const mini = item.querySelector('canvas.mini');
  if (etat.miniatures[k] !== etat.rendus[k]) {
    dessinerMatrice(mini.getContext('2d'), lignesVersFonction(etat.rendus[k], 0), 4, 1.6);
    etat.miniatures[k] = etat.rendus[k];
  }
  mini.setAttribute('aria-label', descriptionContenu(m.contenu));
  if (k === etat.courant) decrireApercu();
  item.classList.toggle('inactif', m.actif === false);
  item.querySelector('.envoyer input').checked = m.actif === true;
  // The summary shown has glyphs (the effect's arrow): screen readers get it in words, and
  // nothing more for an empty message, which its thumbnail already calls empty.
  const info = item.querySelector('.info');
  const enMots = item.querySelector('.en-mots');
  if (estVide(k)) {
    info.replaceChildren(noeud('i', {}, t('vide')));
    enMots.textContent = '';
  } else {
    info.textContent = descriptionMessage(k);
    enMots.textContent = resumeEnMots(k);
  }
}

export function construireListe() {
  const liste = el('liste-messages');
  liste.textContent = '';
  etat.miniatures.fill(undefined);
  for (let k = 0; k < N; k++) {
    const item = document.createElement('li');
    item.className = 'message-item';
    item.dataset.k = String(k);
    // Read out as "Message 3", then what its thumbnail shows and its summary in words.
    item.setAttribute('aria-label', t('Message {numero}', { numero: nombreEcrit(k + 1) }));
    item.setAttribute('aria-describedby', `mini-${k} en-mots-${k}`);
    // One stop for the whole list, on the chosen message; the arrows go through the others.
    item.tabIndex = k === etat.courant ? 0 : -1;
    item.append(
      noeud('span', { class: 'numero' }, nombreEcrit(k + 1)),
      noeud('canvas', { class: 'mini', id: `mini-${k}`, width: '176', height: '44', role: 'img' }),
      noeud(
        'div',
        { class: 'resume' },
        noeud('span', { class: 'info', id: `info-${k}`, 'aria-hidden': 'true' }),
        noeud('span', { class: 'en-mots pour-lecteur', id: `en-mots-${k}` }),
        noeud(
          'label',
          { class: 'envoyer', title: t('Envoyer ce message au badge') },
          // Named by its message: eight boxes all named "Envoyer" could not be told apart.
          noeud('input', {
            type: 'checkbox',
            checked: '',
            'aria-label': t('Envoyer le message {numero}', { numero: nombreEcrit(k + 1) }),
          }),
          ` ${t('Envoyer')}`,
        ),
      ),
    );
    item.addEventListener('click', (e) => {
      if (e.target.closest('label.envoyer')) return;
      selectionner(k);
    });
    item.addEventListener('keydown', (e) => {
      if (e.target !== item) return;
      if (e.key === 'Enter' || e.key === ' ') {
        e.preventDefault();
        selectionner(k);
        return;
      }
      const j = indexParTouche(k, N, e.key);
      if (j !== null) {
        e.preventDefault();
        selectionner(j);
        itemMessage(j).focus();
      }
    });
    item.querySelector('.envoyer input').addEventListener('change', (e) => {
      etat.programme.messages[k].actif = e.target.checked;
      if (k === etat.courant) el('actif').checked = e.target.checked;
      modifie(k, true);
    });
    liste.appendChild(item);
    dessinerMini(k);
  }
}
