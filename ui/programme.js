import { N } from './vocabulaire.js';

// Messages and programmes as values, and the figures the page works out from them:
// nothing here touches the document, a timer or the host.

export function messageVide() {
  return {
    contenu: { type: 'texte', texte: '', police: 'standard' },
    effet: 'gauche',
    vitesse: 4,
    clignotement: false,
    bordure: false,
    actif: true,
  };
}

export function nouveauProgramme() {
  return { nom: '', messages: Array.from({ length: N }, messageVide) };
}

export function copie(valeur) {
  return JSON.parse(JSON.stringify(valeur));
}

// The message without the page-only members (`_texte`, `_image`), as a fresh copy.
export function messagePropre(m) {
  const { _texte, _image, ...reste } = m;
  return copie(reste);
}

// The message as the engine receives it: a text content never carries `ordi` there.
export function pourMoteur(m) {
  if (m.contenu && m.contenu.type === 'texte' && 'ordi' in m.contenu) {
    const { ordi, ...contenu } = m.contenu;
    return { ...m, contenu };
  }
  return m;
}

export function aUnPointAllume(r) {
  return !!r && Array.isArray(r.lignes) && r.lignes.some((ligne) => ligne.includes('#'));
}

export function nombreDeCaracteres(texte) {
  return [...texte].length;
}

// A rejection of the host carries the sentence itself; anything else is shown as text.
export function texteErreur(e) {
  if (typeof e === 'string') return e;
  if (e && typeof e.message === 'string') return e.message;
  return String(e);
}

// round(a / b × 100) with halves upward, in whole numbers (no floating-point drift).
export function pourcentage(a, b) {
  return Math.floor((200 * a + b) / (2 * b));
}
