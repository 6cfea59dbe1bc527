import { modale } from './boites.js';
import { morceaux, t } from './langue.js';
import { texteErreur } from './programme.js';
import { ADRESSE_ASSISTANCE, LIBELLES_ETAT, SITE_VENDEUR } from './vocabulaire.js';
import { el, noeud, statut } from './vue.js';

// The help and About boxes.

export function montrerAide() {
  const b = (texte) => noeud('b', {}, texte);
  modale(
    t("Mode d'emploi"),
    [
      noeud(
        'ol',
        {},
        noeud(
          'li',
          {},
          ...morceaux(
            // Said in words, not only by its colour.
            t("Branchez votre badge sur un port USB de l'ordinateur : l'indicateur en haut à droite affiche « {connecte} »."),
            { connecte: noeud('b', { class: 'vert' }, t(LIBELLES_ETAT.connecte)) },
          ),
        ),
        noeud(
          'li',
          {},
          ...morceaux(
            t("Choisissez un des {messages} à gauche, puis écrivez votre texte (ou dessinez dans l'onglet « Image »)."),
            { messages: b(t('8 messages')) },
          ),
        ),
        noeud(
          'li',
          {},
          ...morceaux(t("Choisissez l'{effet}, la {vitesse}, et si vous le souhaitez le {clignotement} ou la {bordure}."), {
            effet: b(t('effet')),
            vitesse: b(t('vitesse')),
            clignotement: b(t('clignotement')),
            bordure: b(t('bordure animée')),
          }),
        ),
        noeud('li', {}, t('Cochez « Envoyer » sur chaque message à afficher.')),
        noeud(
          'li',
          {},
          ...morceaux(t('Appuyez sur {envoyer} et attendez « Programmation terminée » avant de débrancher.'), {
            envoyer: b(t('ENVOYER AU BADGE')),
          }),
        ),
      ),
      noeud(
        'p',
        {},
        t(
          "Le badge affiche les messages cochés l'un après l'autre. Sur le badge, un bouton choisit le " +
            "message affiché (M1 à M8) et l'autre règle la luminosité (100 %, 50 %, 25 %).",
        ),
      ),
      noeud('h3', {}, t('Accès au badge sous Linux')),
      noeud(
        'p',
        {},
        ...morceaux(
          t(
            "Le paquet Lumivane LED Badge installe une règle USB qui donne l'accès au badge à " +
              "l'utilisateur connecté. Si l'envoi répond que le système refuse l'accès au badge, installez " +
              'le paquet, ou copiez la règle {regle} dans /etc/udev/rules.d/ en administrateur et rechargez ' +
              "les règles d'udev, puis débranchez et rebranchez le badge.",
          ),
          { regle: b('70-lumivane-ledbadge.rules') },
        ),
      ),
      noeud('p', {}, ...morceaux(t("Besoin d'aide ? {adresse}"), { adresse: b(ADRESSE_ASSISTANCE) })),
    ],
    [{ libelle: t('Fermer'), principal: true }],
  );
}

export async function montrerAPropos() {
  let version;
  try {
    version = await window.hote.invoquer('version', {});
  } catch (e) {
    statut(texteErreur(e), 'erreur');
    return;
  }
  modale(
    t('À propos'),
    [
      noeud(
        'p',
        {},
        ...morceaux(t('{nom} — version {version}'), { nom: noeud('b', {}, 'Lumivane LED Badge'), version }),
        noeud('br', {}),
        ...morceaux(t('Logiciel de programmation des badges LED USB vendus sur {site}.'), {
          site: noeud('b', {}, SITE_VENDEUR),
        }),
      ),
      noeud(
        'p',
        { class: 'petit' },
        t('Compatible badge « Mini LED Display » B1248 (USB 0483:5750, 11 × 44 LED).'),
        noeud('br', {}),
        t('Le protocole du badge suit une description publique, publiée sous licence MIT.'),
        noeud('br', {}),
        t('Polices X11 misc-fixed (domaine public).'),
        noeud('br', {}),
        t(
          "La fenêtre et son moteur d'affichage web reposent sur un cadriciel libre, utilisé sous licences " +
            'LGPL v3 et GPL v2/v3, dont le moteur web comprend des composants sous licences BSD et MIT.',
        ),
      ),
    ],
    [{ libelle: t('Fermer'), principal: true }],
  );
}

export function brancherAide() {
  el('btn-aide').addEventListener('click', montrerAide);
  el('btn-apropos').addEventListener('click', montrerAPropos);
}
