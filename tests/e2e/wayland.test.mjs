// The window natively on Wayland, in weston without a screen (see wayland.mjs): its page
// answers, it runs on Qt's Wayland platform, and a second start says truly whether it came
// to the front.
import { test } from 'node:test';

import { BINAIRE } from './harnais.mjs';
import { verifierFenetreWayland } from './wayland.mjs';

test('la fenêtre s’affiche nativement sous Wayland et un deuxième lancement dit ce qui s’est passé', async (t) => {
  const { affichage, phrase } = await verifierFenetreWayland(BINAIRE, 'wayland');
  t.diagnostic(`prise Wayland ${affichage} ; deuxième lancement : ${phrase}`);
});
