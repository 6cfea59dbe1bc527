import { annoncer, quartFranchi } from './annonces.js';
import { modale } from './boites.js';
import { etat, programmeMoteur } from './etat.js';
import { nombreEcrit, t } from './langue.js';
import { pourcentage, texteErreur } from './programme.js';
import { DELAI_MASQUAGE_PROGRESSION } from './vocabulaire.js';
import { el, noeud, statut } from './vue.js';

// Sending the programme to the badge, with the page's progress bar; the debug mode that
// shows the USB reports instead, and its key chord.

// The progress bar of a send: the page's own under the status line, or a copy of it for a
// box (the series), each filled by montrerProgression.
export function barreProgression(id) {
  const barre = el('progression').cloneNode(true);
  barre.id = id;
  barre.firstElementChild.id = `${id}-barre`;
  barre.hidden = true;
  montrerProgression(0, barre);
  return barre;
}

// The bar's fill and the value it gives to screen readers, in percent. Each quarter
// reached is announced too: the web engine passes the bar's value on only while it has the
// focus.
export function montrerProgression(pct, barre = el('progression')) {
  const avant = Number(barre.getAttribute('aria-valuenow'));
  barre.firstElementChild.style.width = `${pct}%`;
  barre.setAttribute('aria-valuenow', String(pct));
  const quart = quartFranchi(avant, pct);
  if (quart !== null && !barre.hidden) annoncer(t('Programmation : {pourcentage} %', { pourcentage: nombreEcrit(quart) }));
}

// A "progression" event of the application (reports sent of the total) on the bar.
export function majProgression(charge, barre = el('progression')) {
  if (!charge || !(charge.total > 0)) return;
  montrerProgression(pourcentage(charge.envoyes, charge.total), barre);
}

export async function envoyerAuBadge() {
  if (etat.envoiEnCours) return;
  etat.envoiEnCours = true;
  etat.numeroEnvoi += 1;
  const bouton = el('btn-envoyer');
  const avaitLeFocus = document.activeElement === bouton;
  // The bar of an earlier send must not be hidden in the middle of this one.
  clearTimeout(etat.minuterieProgression);
  etat.minuterieProgression = null;
  const simulation = etat.debug;
  const barre = el('progression');
  montrerProgression(0);
  barre.hidden = simulation;
  // The button is disabled for the send: the keyboard's focus waits on the progress bar,
  // which says how far the send has gone, and comes back to the button at the end.
  if (avaitLeFocus && !simulation) barre.focus();
  bouton.disabled = true;
  statut(simulation ? t('Simulation (mode debug)…') : t('Programmation en cours… Ne débranchez pas le badge.'));
  try {
    const reponse = await window.hote.invoquer('envoyer', { programme: programmeMoteur(), debug: simulation });
    if (simulation) {
      statut(t("Simulation terminée : rien n'a été envoyé au badge."), 'ok');
      // The report scrolls within the box: it takes the focus so that the keyboard scrolls it,
      // under a short name (its whole text would be its name otherwise).
      modale(
        t('Rapports HID (mode debug)'),
        [
          noeud('p', {}, t("Rien n'a été envoyé au badge : voici les rapports qu'un envoi lui écrirait.")),
          noeud('pre', { tabindex: '0', role: 'region', 'aria-label': t('Rapports HID') }, reponse),
        ],
        [{ libelle: t('Fermer'), principal: true }],
      );
    } else {
      montrerProgression(100);
      statut(t('Programmation terminée. Vous pouvez débrancher votre badge.'), 'ok');
      modale(
        t('Programmation terminée'),
        noeud('p', {}, t('Vos messages sont maintenant enregistrés dans le badge. Vous pouvez le débrancher.')),
        [{ libelle: t('Parfait'), principal: true }],
      );
    }
  } catch (e) {
    const texte = texteErreur(e);
    statut(texte, 'erreur');
    el('progression').hidden = true;
    modale(
      t("Le badge n'a pas été programmé"),
      [
        noeud('p', {}, texte),
        noeud(
          'p',
          { class: 'petit' },
          t('Vos messages sont conservés : corrigez le problème puis cliquez de nouveau sur « Envoyer au badge ».'),
        ),
      ],
      [{ libelle: t('Compris'), principal: true }],
      { alerte: true },
    );
  } finally {
    etat.envoiEnCours = false;
    bouton.disabled = false;
    // A disabled button may lose the focus: the keyboard finds it where it was.
    if (avaitLeFocus && document.activeElement !== bouton && !el('modale').contains(document.activeElement)) {
      bouton.focus();
    }
    etat.minuterieProgression = setTimeout(() => {
      etat.minuterieProgression = null;
      el('progression').hidden = true;
    }, DELAI_MASQUAGE_PROGRESSION);
  }
}

// Debug mode: a send shows the HID reports instead of writing to the badge.
export function basculerModeDebug() {
  etat.debug = !etat.debug;
  el('bandeau-debug').hidden = !etat.debug;
}

export function brancherEnvoi() {
  el('btn-envoyer').addEventListener('click', envoyerAuBadge);
  window.hote.ecouter('progression', (charge) => majProgression(charge));
}


// ----- The page-wide shortcut

// Ctrl (or Meta) + Shift + D, anywhere on the page.
export function surToucheDebug(e) {
  if (!(e.ctrlKey || e.metaKey) || !e.shiftKey || typeof e.key !== 'string' || e.key.toLowerCase() !== 'd') return;
  e.preventDefault();
  basculerModeDebug();
}

export function brancherClavier() {
  document.addEventListener('keydown', surToucheDebug);
}
