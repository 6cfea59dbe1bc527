import { lancerLecture } from './apercu.js';
import { remplirImage } from './dessin.js';
import { etat, messageCourant } from './etat.js';
import { nombreEcrit, t, tn } from './langue.js';
import { decrireApercu, modifie, rafraichirRendu } from './liste.js';
import { nombreDeCaracteres } from './programme.js';
import { EFFETS, EFFETS_DEFILANTS, L, NOMS_SYMBOLES, PAGE, POLICES, SYMBOLES, W } from './vocabulaire.js';
import { brancherBarre, brancherFleches, el, marquerActif, noeud } from './vue.js';

// The editor of the selected message: text, font, symbols, effect, speed, switches, and
// the choice of text or picture (the picture itself is drawn in dessin.js).

export function selectionner(k) {
  etat.courant = k;
  for (const item of el('liste-messages').querySelectorAll('.message-item')) {
    const choisi = Number(item.dataset.k) === k;
    item.classList.toggle('selection', choisi);
    item.tabIndex = choisi ? 0 : -1;
    if (choisi) item.setAttribute('aria-current', 'true');
    else item.removeAttribute('aria-current');
  }
  decrireApercu();
  remplirEditeur();
  majInfoTexte();
  if (etat.rendus[k]) {
    lancerLecture([k], true);
  } else {
    rafraichirRendu(k);
  }
}

export function remplirEditeur() {
  const m = messageCourant();
  const mode = m.contenu.type === 'image' ? 'image' : 'texte';
  el('titre-message').textContent = t('Message {numero}', { numero: nombreEcrit(etat.courant + 1) });
  marquerActif(document, '.onglet', 'mode', mode);
  el('panneau-texte').hidden = mode !== 'texte';
  el('panneau-image').hidden = mode !== 'image';
  if (mode === 'texte') {
    el('saisie').value = m.contenu.texte;
    marquerActif(el('polices'), '.police', 'police', m.contenu.police);
  } else {
    remplirImage();
  }
  marquerActif(el('effets'), '.effet', 'effet', m.effet);
  el('vitesse').value = String(m.vitesse);
  el('vitesse-val').textContent = nombreEcrit(m.vitesse);
  el('clignotement').checked = m.clignotement === true;
  el('bordure').checked = m.bordure === true;
  el('actif').checked = m.actif === true;
}

export function majInfoTexte() {
  const info = el('info-texte');
  const m = messageCourant();
  const r = etat.rendus[etat.courant];
  if (m.contenu.type !== 'texte' || !r) {
    info.textContent = '';
    return;
  }
  if (r.mot_coupe) {
    info.replaceChildren(
      noeud(
        'span',
        { class: 'alerte' },
        t(
          "⚠️ « {mot} » est trop large pour l'écran du badge avec cette police : il sera coupé en deux. " +
            "Choisissez la police « Petite » (8 caractères par écran) ou l'effet « Vers la gauche ».",
          { mot: r.mot_coupe },
        ),
      ),
    );
    return;
  }
  const texte = m.contenu.texte;
  if (texte === '') {
    info.textContent = t('Ce message est vide : il ne sera pas envoyé.');
    return;
  }
  const n = nombreDeCaracteres(texte);
  const valeurs = { caracteres: nombreEcrit(n), colonnes: nombreEcrit(r.largeur) };
  let ligne;
  if (EFFETS_DEFILANTS.includes(m.effet)) {
    ligne =
      r.largeur > W
        ? tn(
            '{caracteres} caractère · {colonnes} colonnes · le texte défile.',
            '{caracteres} caractères · {colonnes} colonnes · le texte défile.',
            n,
            valeurs,
          )
        : tn(
            "{caracteres} caractère · {colonnes} colonnes · tient sur l'écran.",
            "{caracteres} caractères · {colonnes} colonnes · tient sur l'écran.",
            n,
            valeurs,
          );
  } else {
    const pages = Math.floor(r.largeur / PAGE + 0.5);
    ligne =
      pages > 1
        ? tn(
            '{caracteres} caractère · affiché en {pages} pages successives.',
            '{caracteres} caractères · affiché en {pages} pages successives.',
            n,
            { ...valeurs, pages: nombreEcrit(pages) },
          )
        : tn('{caracteres} caractère · tient sur une page.', '{caracteres} caractères · tient sur une page.', n, valeurs);
  }
  info.textContent = ligne;
}

// Puts a symbol in place of the field's selection, as if it had been typed.
export function insererSymbole(symbole) {
  const saisie = el('saisie');
  const debut = saisie.selectionStart ?? saisie.value.length;
  const fin = saisie.selectionEnd ?? debut;
  saisie.focus();
  if (saisie.value.length - (fin - debut) + symbole.length > saisie.maxLength) return;
  saisie.setRangeText(symbole, debut, fin, 'end');
  surSaisie();
}

export function surSaisie() {
  const m = messageCourant();
  if (m.contenu.type !== 'texte') return;
  m.contenu.texte = el('saisie').value;
  modifie();
}

export function choisirPolice(police) {
  const m = messageCourant();
  if (m.contenu.type !== 'texte') return;
  m.contenu.police = police;
  delete m.contenu.ordi;
  marquerActif(el('polices'), '.police', 'police', police);
  modifie();
}

export function choisirEffet(effet) {
  messageCourant().effet = effet;
  marquerActif(el('effets'), '.effet', 'effet', effet);
  modifie();
}

export function changerVitesse() {
  const vitesse = parseInt(el('vitesse').value, 10);
  messageCourant().vitesse = vitesse;
  el('vitesse-val').textContent = nombreEcrit(vitesse);
  modifie(etat.courant, false);
}

export function changerInterrupteur(nom) {
  messageCourant()[nom] = el(nom).checked;
  modifie(etat.courant, false);
}

// Text and picture modes. The drawing grid itself belongs to the picture editor.
export function changerMode(mode) {
  const m = messageCourant();
  if (m.contenu.type === mode) return;
  if (mode === 'image') {
    m._texte = m.contenu;
    m.contenu = m._image || { type: 'image', lignes: new Array(L).fill('.'.repeat(W)) };
  } else {
    m._image = m.contenu;
    m.contenu = m._texte || { type: 'texte', texte: '', police: 'standard' };
  }
  remplirEditeur();
  modifie();
}

export function construireEditeur() {
  const polices = el('polices');
  for (const p of POLICES) {
    const b = noeud('button', { type: 'button', class: 'police', 'data-police': p.id, role: 'radio', title: t(p.aide) }, t(p.libelle));
    b.addEventListener('click', () => choisirPolice(p.id));
    polices.appendChild(b);
  }
  marquerActif(polices, '.police', 'police', 'standard');
  brancherFleches(polices, '.police');

  const symboles = el('symboles');
  for (const s of SYMBOLES) {
    const b = noeud('button', { type: 'button', class: 'symbole', 'aria-label': t(NOMS_SYMBOLES[s]) }, s);
    // Keep the field's selection: the click must not move the focus before the insert.
    b.addEventListener('mousedown', (e) => e.preventDefault());
    b.addEventListener('click', () => insererSymbole(s));
    symboles.appendChild(b);
  }
  brancherBarre(symboles, '.symbole');

  const effets = el('effets');
  for (const e of EFFETS) {
    const b = noeud(
      'button',
      { type: 'button', class: 'effet', 'data-effet': e.id, role: 'radio' },
      noeud('span', { class: 'icone', 'aria-hidden': 'true' }, e.icone),
      noeud('span', {}, t(e.libelle)),
    );
    b.addEventListener('click', () => choisirEffet(e.id));
    effets.appendChild(b);
  }
  marquerActif(effets, '.effet', 'effet', 'gauche');
  brancherFleches(effets, '.effet');

  for (const onglet of document.querySelectorAll('.onglet')) {
    onglet.addEventListener('click', () => changerMode(onglet.dataset.mode));
  }
  brancherFleches(document.querySelector('.onglets'), '.onglet');
  marquerActif(document, '.onglet', 'mode', 'texte');
  el('saisie').addEventListener('input', surSaisie);
  el('vitesse').addEventListener('input', changerVitesse);
  for (const nom of ['clignotement', 'bordure', 'actif']) {
    el(nom).addEventListener('change', () => changerInterrupteur(nom));
  }
}
