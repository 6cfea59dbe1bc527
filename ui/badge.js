import { annoncer } from './annonces.js';
import { etat } from './etat.js';
import { t } from './langue.js';
import { DELAI_SONDAGE_BADGE, LIBELLES_ETAT, TEXTE_AUCUN_BADGE } from './vocabulaire.js';
import { el, statut } from './vue.js';

// The badge indicator: whether a badge is plugged in, polled while no send is under way.


// Asks the badge state, unless a send is under way, then asks again 1500 ms after this
// poll has ended: polls never overlap.
export async function surveillerBadge() {
  etat.surveillanceLancee = true;
  etat.minuterieBadge = null;
  try {
    if (!etat.envoiEnCours) {
      const numero = etat.numeroEnvoi;
      const r = await window.hote.invoquer('etat_badge', {});
      // A send begun meanwhile has its own status; this answer waited for it.
      if (numero === etat.numeroEnvoi && !etat.envoiEnCours) montrerEtatBadge(r);
    }
  } catch {
    // A failed query leaves the indicator as it was.
  } finally {
    etat.minuterieBadge = setTimeout(surveillerBadge, DELAI_SONDAGE_BADGE);
  }
}

export function montrerEtatBadge(r) {
  const etatBadge = r.plusieurs ? 'plusieurs' : r.connecte ? 'connecte' : 'absent';
  el('etat-badge').dataset.etat = etatBadge;
  // The indicator is read out when its words change: they are written only then.
  const libelle = t(LIBELLES_ETAT[etatBadge]);
  if (el('etat-texte').textContent !== libelle) el('etat-texte').textContent = libelle;
  if (etat.dernierEtat !== null && etat.dernierEtat !== etatBadge) {
    // The status line says it (and is announced); several badges have only the indicator.
    if (etatBadge === 'connecte') statut(t('Badge détecté.'), 'ok');
    else if (etatBadge === 'absent') statut(t(TEXTE_AUCUN_BADGE));
    else annoncer(libelle);
  }
  etat.dernierEtat = etatBadge;
}
