import { etat } from './etat.js';
import { t } from './langue.js';
import { el, noeud } from './vue.js';

// Boxes (modal dialogs): one at a time, the focus kept inside and given back.

// The controls of a container that Tab reaches, in order.
export function focalisables(conteneur) {
  const selecteur = 'button, input, select, textarea, [tabindex]:not([tabindex="-1"])';
  return [...conteneur.querySelectorAll(selecteur)].filter(
    (e) => !e.disabled && e.tabIndex >= 0 && e.getClientRects().length > 0,
  );
}

// Gives the focus back to what had it before a box opened, if it can still take it.
export function rendreFocus(element) {
  if (!element || element === document.body || !element.isConnected) return;
  if (element.disabled || element.getClientRects().length === 0) return;
  element.focus();
}

// What describes a box to screen readers (aria-describedby): the elements given, else its
// whole content when it holds no control (a question, a failure, the help), else its first
// paragraph (the instruction above a field or a table).
function decrireBoite(boite, corps, description) {
  let elements = description ? [description].flat() : focalisables(corps).length === 0 ? [corps] : [corps.querySelector('p')];
  elements = elements.filter(Boolean);
  elements.forEach((e, i) => {
    if (!e.id) e.id = `modale-description-${i + 1}`;
  });
  if (elements.length > 0) boite.setAttribute('aria-describedby', elements.map((e) => e.id).join(' '));
  else boite.removeAttribute('aria-describedby');
}

// The box's content is a node or a list of nodes (a text among them is shown as text).
// Options: alerte, a box that asks to confirm or says a failure (role "alertdialog");
// description, the elements that describe it (decrireBoite); surRenoncer, the focus
// starts on the button that gives up (a confirmation that destroys something).
export function ouvrirModale(titre, contenu, boutons, { alerte = false, description = null, surRenoncer = false } = {}) {
  return new Promise((resoudre) => {
    const fond = el('modale');
    const boite = fond.querySelector('.boite');
    // An entry of the menu, closed by now, gives the focus back to the menu's button.
    const ouvreur = el('menu-plus').contains(document.activeElement) ? el('btn-plus') : document.activeElement;
    el('modale-titre').textContent = titre;
    el('modale-corps').replaceChildren(...[contenu].flat());
    boite.setAttribute('role', alerte ? 'alertdialog' : 'dialog');
    // Laid out first: which controls the content holds depends on what is shown.
    fond.hidden = false;
    decrireBoite(boite, el('modale-corps'), description);
    const actions = el('modale-actions');
    actions.textContent = '';
    const champ = el('modale-corps').querySelector('input[type="text"], input:not([type]), textarea');
    // Escape answers as the button that gives up (value false), or as the only button of a
    // box that just informs; it never ends a send.
    const renoncer = boutons.find((b) => b.valeur === false) ?? (boutons.length === 1 ? boutons[0] : null);
    let boutonRenoncer = null;
    const clavier = (e) => {
      if (e.key === 'Escape') {
        e.preventDefault();
        if (boutonRenoncer && !etat.envoiEnCours) boutonRenoncer.click();
      } else if (e.key === 'Tab') {
        // The focus stays in the box: past its last control it goes back to the first.
        const liste = focalisables(boite);
        if (liste.length === 0) return;
        const i = liste.indexOf(document.activeElement);
        const suivant = e.shiftKey ? (i <= 0 ? liste.length - 1 : i - 1) : i < 0 || i === liste.length - 1 ? 0 : i + 1;
        e.preventDefault();
        liste[suivant].focus();
      }
    };
    for (const b of boutons) {
      const bouton = document.createElement('button');
      bouton.type = 'button';
      bouton.textContent = b.libelle;
      if (b.principal) bouton.classList.add('principal');
      if (b === renoncer) boutonRenoncer = bouton;
      bouton.addEventListener('click', () => {
        const choix = !('valeur' in b) ? true : b.valeur === 'champ' ? (champ ? champ.value : '') : b.valeur;
        document.removeEventListener('keydown', clavier, true);
        fond.hidden = true;
        actions.textContent = '';
        rendreFocus(ouvreur);
        resoudre(choix);
      });
      actions.appendChild(bouton);
    }
    document.addEventListener('keydown', clavier, true);
    const dernier = actions.lastElementChild;
    if (surRenoncer && boutonRenoncer) {
      // Enter pressed twice must not destroy anything.
      boutonRenoncer.focus();
    } else if (champ) {
      champ.addEventListener('keydown', (e) => {
        if (e.key === 'Enter') {
          e.preventDefault();
          if (dernier) dernier.click();
        }
      });
      champ.focus();
      champ.select();
    } else if (dernier) {
      // The focus leaves the page behind the veil: a key pressed now closes this box
      // instead of pressing again the button that opened it.
      dernier.focus();
    }
  });
}

// Shows a box and answers the user's choice: true for a button without value, the
// field's text for the value "champ", else the button's value. Only its buttons close it.
// Options as for ouvrirModale.
export function modale(titre, contenu, boutons, options = {}) {
  const choix = etat.fileModales.then(() => ouvrirModale(titre, contenu, boutons, options));
  etat.fileModales = choix.then(
    () => {},
    () => {},
  );
  return choix;
}

// A question answered by "Annuler" (false) or `ok` (true). A destructive one (destructif)
// starts on "Annuler".
export function confirmer(titre, texte, ok, { destructif = false } = {}) {
  return modale(
    titre,
    noeud('p', {}, texte),
    [
      { libelle: t('Annuler'), valeur: false },
      { libelle: ok, valeur: true, principal: true },
    ],
    { alerte: true, surRenoncer: destructif },
  );
}
