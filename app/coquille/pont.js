// window.hote: the page's only way to the application. Injected by the shell, after
// qwebchannel.js, before the page's own script runs.
(function () {
  'use strict';

  const attentes = new Map();
  const ecouteurs = new Map();
  let dernierId = 0;

  const pont = new Promise((resoudre) => {
    new QWebChannel(qt.webChannelTransport, (canal) => {
      const objet = canal.objects.pont;
      objet.reponse.connect((id, reussi, valeur) => {
        const attente = attentes.get(id);
        if (!attente) return;
        attentes.delete(id);
        if (reussi) attente.resoudre(JSON.parse(valeur));
        else attente.rejeter(valeur);
      });
      objet.evenement.connect((nom, charge) => {
        const rappels = ecouteurs.get(nom);
        if (!rappels) return;
        const valeur = JSON.parse(charge);
        for (const rappel of [...rappels]) {
          try {
            rappel(valeur);
          } catch (erreur) {
            console.error(erreur);
          }
        }
      });
      performance.mark('pont');
      resoudre(objet);
    });
  });

  function demander(appel) {
    return new Promise((resoudre, rejeter) => {
      const id = ++dernierId;
      attentes.set(id, { resoudre, rejeter });
      pont.then((objet) => appel(objet, id));
    });
  }

  window.hote = {
    invoquer(commande, args) {
      let texte;
      try {
        texte = JSON.stringify(args === undefined ? {} : args) ?? 'null';
      } catch (erreur) {
        texte = 'null';  // not JSON: the command names the argument it could not read
      }
      return demander((objet, id) => objet.invoquer(id, String(commande), texte));
    },
    ecouter(evenement, rappel) {
      if (!ecouteurs.has(evenement)) ecouteurs.set(evenement, new Set());
      ecouteurs.get(evenement).add(rappel);
      return () => ecouteurs.get(evenement).delete(rappel);
    },
    choisirFichierAOuvrir() {
      return demander((objet, id) => objet.choisirFichierAOuvrir(id));
    },
    choisirGifAEnregistrer(nomPropose) {
      const nom = nomPropose === undefined || nomPropose === null ? '' : String(nomPropose);
      return demander((objet, id) => objet.choisirGifAEnregistrer(id, nom));
    },
    choisirListeAOuvrir() {
      return demander((objet, id) => objet.choisirListeAOuvrir(id));
    },
    // A sentence for screen readers, raised by the window ('polite' or 'assertive').
    annoncer(texte, politesse) {
      const mot = politesse === 'assertive' ? 'assertive' : 'polite';
      pont.then((objet) => objet.annoncer(String(texte ?? ''), mot));
    },
    choisirFichierAEnregistrer(nomPropose) {
      const nom = nomPropose === undefined || nomPropose === null ? '' : String(nomPropose);
      return demander((objet, id) => objet.choisirFichierAEnregistrer(id, nom));
    },
  };
})();
