// Announcements: every sentence the page says to the user without moving the focus (the
// status line, the badge indicator, the save warning, a series' steps, a send's progress)
// goes through annoncer(). The page's live regions stay as they are, for the screen
// readers that follow them; the web engine does not pass their changes on to the desktop's
// accessibility bus, so the window raises the sentence there itself (hote.annoncer).

// 'assertive' interrupts what the screen reader is saying (errors, warnings); 'polite'
// waits for it to finish.
export const POLITESSES = Object.freeze(['polite', 'assertive']);

// The last sentence announced, and when: the same words twice within this delay are one
// announcement (a state written again by a poll, a status line and its indicator).
const DELAI_REPETITION_MS = 1000;
const derniere = { texte: '', moment: -Infinity };

export function annoncer(texte, politesse = 'polite', maintenant = performance.now()) {
  const phrase = String(texte ?? '').trim();
  if (phrase === '') return false;
  if (phrase === derniere.texte && maintenant - derniere.moment < DELAI_REPETITION_MS) return false;
  derniere.texte = phrase;
  derniere.moment = maintenant;
  const mot = POLITESSES.includes(politesse) ? politesse : 'polite';
  globalThis.window?.hote?.annoncer?.(phrase, mot);
  return true;
}

// The politeness a live region asks for: its aria-live, else its role's (alert is
// assertive, status polite).
export function politesseDe(region) {
  const live = region?.getAttribute?.('aria-live');
  if (POLITESSES.includes(live)) return live;
  return region?.getAttribute?.('role') === 'alert' ? 'assertive' : 'polite';
}

// Writes a live region's text and announces it when it changed.
export function ecrireRegion(region, texte) {
  if (region.textContent === texte) return;
  region.textContent = texte;
  annoncer(texte, politesseDe(region));
}

// The progress of a send is heard at each quarter (25 %, 50 %, 75 %), not at each report.
export function quartFranchi(avant, apres) {
  const quart = (pct) => Math.floor(Math.min(Math.max(pct, 0), 99) / 25);
  return quart(apres) > quart(avant) ? quart(apres) * 25 : null;
}
