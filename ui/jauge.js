import { etat, programmeMoteur } from './etat.js';
import { nombreEcrit, t } from './langue.js';
import { pourcentage } from './programme.js';
import { DELAI_CAPACITE, TEXTE_TIENT, TEXTE_TROP_LONG } from './vocabulaire.js';
import { el, statut } from './vue.js';

// The memory gauge: how much of the badge's memory the programme takes, as the `capacite`
// command counts and words it.


// Asks for the memory use 150 ms after the last call of a burst.
export function majCapacite() {
  clearTimeout(etat.minuterieCapacite);
  etat.minuterieCapacite = setTimeout(demanderCapacite, DELAI_CAPACITE);
}

export function demanderCapacite() {
  etat.minuterieCapacite = null;
  return window.hote.invoquer('capacite', { programme: programmeMoteur() }).then(
    (r) => afficherCapacite(r),
    () => {
      // The gauge keeps its last figures.
    },
  );
}

// The answer of `capacite`: the blocks used (total) of the badge's (max), and the gauge's
// wording in the user's language (texte), the application's own.
export function afficherCapacite({ total, max, texte }) {
  const pct = pourcentage(total, max);
  const depasse = total > max;
  const jauge = el('jauge-memoire');
  jauge.style.width = `${Math.min(100, pct)}%`;
  jauge.classList.toggle('plein', depasse);
  el('memoire-texte').textContent = texte;
  // The figure is in the gauge's name too: screen readers that read no value hear it.
  el('memoire-pourcentage').textContent = t('{pourcentage} %', { pourcentage: nombreEcrit(pct) });
  const compteur = el('jauge');
  compteur.setAttribute('aria-valuenow', String(Math.min(100, pct)));
  compteur.setAttribute(
    'aria-valuetext',
    depasse ? t('{pourcentage} %, trop long !', { pourcentage: nombreEcrit(pct) }) : texte,
  );
  if (depasse) statut(t(TEXTE_TROP_LONG), 'erreur');
  else if (etat.capaciteDepassee) statut(t(TEXTE_TIENT), 'ok');
  etat.capaciteDepassee = depasse;
}
