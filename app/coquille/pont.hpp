// The object the page's script reaches through the web channel (wrapped as window.hote
// by pont.js). Every answer comes back as the signal `reponse` carrying the id the page
// gave, so that immediate commands, tasks and dialogs share one path.
#pragma once

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QWidget>

#include "commandes.hpp"
#include "hote_qt.hpp"
#include "session.hpp"

namespace coquille {

class Pont : public QObject {
    Q_OBJECT
  public:
    // The table, the handle, the states and the pool outlive the bridge.
    Pont(const noyau::TableCommandes& table, HoteQt& hote, noyau::SuiviBadge& badge,
         noyau::ArretSerie& serie, noyau::SessionEnAttente& session, QThreadPool& taches,
         QWidget* fenetre, QObject* parent = nullptr);

    Q_INVOKABLE void invoquer(int id, const QString& commande, const QString& arguments);
    Q_INVOKABLE void choisirFichierAOuvrir(int id);
    Q_INVOKABLE void choisirFichierAEnregistrer(int id, const QString& nomPropose);
    // The file of the preview's GIF (*.gif).
    Q_INVOKABLE void choisirGifAEnregistrer(int id, const QString& nomPropose);
    // The list of a badge series (CSV).
    Q_INVOKABLE void choisirListeAOuvrir(int id);
    // Has the window raise a sentence for screen readers; `politesse` is the page's word
    // for it, "polite" or "assertive". Nothing is answered.
    Q_INVOKABLE void annoncer(const QString& texte, const QString& politesse);

  signals:
    // `valeur`: the JSON text of the result, or the rejection sentence when !reussi.
    void reponse(int id, bool reussi, const QString& valeur);
    void evenement(const QString& nom, const QString& charge);

  private:
    enum class Choix { Ouvrir, Enregistrer, OuvrirListe, EnregistrerGif };
    void choisirFichier(int id, Choix choix, const QString& nomPropose);

    const noyau::TableCommandes& table_;
    HoteQt& hote_;
    noyau::SuiviBadge& badge_;
    noyau::ArretSerie& serie_;
    noyau::SessionEnAttente& session_;
    QThreadPool& taches_;
    QWidget* fenetre_;
};

}  // namespace coquille
