import { N_ } from './langue.js';

// The page's vocabulary and constants. Some are copies of the engine's own tables and
// sentences, kept here so that the page answers at once: the font and effect names, the
// scrolling effects, the no-badge sentence (and, in programme.js, the default message). The
// end-to-end test tests/e2e/copies.test.mjs compares each with the engine.

export const N = 8;
export const L = 11;
export const W = 44;
export const PAGE = 48;
export const MAINTIEN = 26;
export const INTERVALLES = [94, 87, 80, 73, 67, 60, 53, 46];
export const LARGEURS = [44, 48, 96, 144, 192, 288, 384, 512];
export const DELAI_SAUVEGARDE = 600;
export const DELAI_CAPACITE = 150;
export const DELAI_SONDAGE_BADGE = 1500;
export const DELAI_MASQUAGE_PROGRESSION = 1500;

// Steps of each effect's phases in the preview.
export const ENTREE = L; // a page moving in or out one row per step
export const TEMPS_NEIGE = 16; // the latest a falling point may start, in steps
export const PAS_ANIMATION = 7; // steps per page of `animation`, also the half-period of blinking
// Alpha and lightness threshold of imported pictures (0..255).
export const SEUIL = 128;

export const EFFETS = [
  { id: 'gauche', libelle: N_('Vers la gauche'), icone: '←' },
  { id: 'droite', libelle: N_('Vers la droite'), icone: '→' },
  { id: 'haut', libelle: N_('Vers le haut'), icone: '↑' },
  { id: 'bas', libelle: N_('Vers le bas'), icone: '↓' },
  { id: 'fixe', libelle: N_('Fixe'), icone: '■' },
  { id: 'animation', libelle: N_('Animation'), icone: '✦' },
  { id: 'neige', libelle: N_('Neige'), icone: '❄' },
  { id: 'centre', libelle: N_('Page par page'), icone: '▤' },
];

export const EFFETS_DEFILANTS = ['gauche', 'droite'];

export const SYMBOLES = ['♥', '★', '☺', '♪', '♫', '€', '←', '→', '↑', '↓', '✓', '«', '»', '°', '…'];
// What a screen reader says for each symbol button (translated where it is given).
export const NOMS_SYMBOLES = {
  '♥': N_('cœur'),
  '★': N_('étoile'),
  '☺': N_('visage souriant'),
  '♪': N_('note de musique'),
  '♫': N_('notes de musique'),
  '€': N_('euro'),
  '←': N_('flèche vers la gauche'),
  '→': N_('flèche vers la droite'),
  '↑': N_('flèche vers le haut'),
  '↓': N_('flèche vers le bas'),
  '✓': N_('coche'),
  '«': N_('guillemet ouvrant'),
  '»': N_('guillemet fermant'),
  '°': N_('degré'),
  '…': N_('points de suspension'),
};

export const POLICES = [
  { id: 'standard', libelle: N_('Standard'), aide: N_('Majuscules et minuscules, environ 7 caractères visibles') },
  { id: 'gras', libelle: N_('Gras'), aide: N_('Plus épais, plus lisible de loin') },
  { id: 'grand', libelle: N_('GRAND'), aide: N_('Grandes majuscules sur toute la hauteur') },
  { id: 'petite', libelle: N_('Petite'), aide: N_('Plus étroite : 8 caractères par écran') },
  { id: 'ronde', libelle: N_('Ronde'), aide: N_('Arrondie et moderne') },
  { id: 'machine', libelle: N_('Machine'), aide: N_('Style machine à écrire') },
  { id: 'large', libelle: N_('Large'), aide: N_('Épaisse, très visible de loin (plus large)') },
  { id: 'haute', libelle: N_('Haute'), aide: N_('La plus haute et la plus épaisse (plus large)') },
  { id: 'etroite', libelle: N_('Fine'), aide: N_('Fine et aérée') },
];

// LED drawing colours: the badge, its LEDs and their glow; the drawing grid's unlit
// cells, the columns the badge does not show, the page separators and the keyboard cursor.
export const COULEUR_BADGE = '#14161d';
export const COULEUR_LED_ALLUMEE = '#ff8a2a';
export const COULEUR_LED_ETEINTE = '#2a2422';
export const COULEUR_HALO = 'rgba(255, 120, 20, 0.28)';
export const COULEUR_GRILLE_ETEINTE = '#2f2926';
export const COULEUR_COLONNES_CACHEES = 'rgba(255, 255, 255, 0.10)';
export const COULEUR_SEPARATEUR = 'rgba(255, 255, 255, 0.35)';
export const COULEUR_CURSEUR = '#ffffff';

// Sentences and names shown by the page.
export const SITE_VENDEUR = 'lumivane.example';
export const ADRESSE_ASSISTANCE = 'support@lumivane.example';
// These are read before the catalogue arrives: marked N_() here, translated by t() where
// they are shown.
export const TEXTE_TIENT = N_('Vos messages tiennent dans la mémoire du badge.');
export const TEXTE_TROP_LONG = N_(
  'Vos messages sont trop longs pour la mémoire du badge (environ 80 caractères au total). ' +
    'Raccourcissez-les ou décochez « Envoyer » sur un message.',
);
export const LIBELLES_ETAT = {
  absent: N_('Aucun badge détecté'),
  connecte: N_('Badge connecté'),
  plusieurs: N_('Plusieurs badges branchés'),
};
export const TEXTE_AUCUN_BADGE = N_('Aucun badge détecté. Branchez votre badge LED sur un port USB.');
export const TEXTE_SANS_TEXTE = N_("Écrivez d'abord un texte dans l'onglet « Texte ».");
export const TEXTE_IMAGE_ILLISIBLE = N_('Cette image ne peut pas être ouverte.');
