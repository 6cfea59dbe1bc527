/*
 * Carries the page's calls to the command table and back. invoquer decodes the arguments and runs
 * the named command either at once on the calling thread or, for a command the table marks Tache,
 * on the pool. Both paths go through executer, whose outcome the handle relays as this bridge's
 * reponse signal. The file choosers emit reponse themselves when their dialog closes, so every
 * answer reaches the page through one signal, keyed by the id the page gave.
 */
#include "pont.hpp"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include "annonces.hpp"
#include "traduction.hpp"

namespace coquille {
namespace {

using noyau::_;

// The dialogs' filters: their name in the user's language, their pattern as it stands.
QString filtre() {
    return QString::fromUtf8(_("Programme Lumivane LED Badge")) + QLatin1String(" (*.json)");
}
QString filtre_gif() {
    return QString::fromUtf8(_("Image GIF animée")) + QLatin1String(" (*.gif)");
}
QString filtre_liste() {
    return QString::fromUtf8(_("Liste CSV")) + QLatin1String(" (*.csv *.txt)");
}

// Runs one command on the calling thread and hands its outcome to the handle, which
// brings it to the interface thread.
void executer(const noyau::TableCommandes& table, HoteQt& hote, noyau::SuiviBadge& badge,
              noyau::ArretSerie& serie, noyau::SessionEnAttente& session, int id,
              const std::string& nom, const moteur::Json& arguments) {
    // The context points at the session and series states, which must outlive the call; for a
    // task, the call ends on a pool thread.
    noyau::Contexte contexte{hote, badge, &session, &serie};
    const noyau::Resultat resultat = table.executer(nom, arguments, contexte);
    // A result that holds a value goes back as JSON text with reussi true; otherwise its error
    // sentence goes back with reussi false.
    if (resultat)
        hote.repondre(id, true, texte_json(*resultat));
    else
        hote.repondre(id, false, QString::fromStdString(resultat.error()));
}

}  // namespace

Pont::Pont(const noyau::TableCommandes& table, HoteQt& hote, noyau::SuiviBadge& badge,
           noyau::ArretSerie& serie, noyau::SessionEnAttente& session, QThreadPool& taches,
           QWidget* fenetre, QObject* parent)
    : QObject(parent),
      table_(table),
      hote_(hote),
      badge_(badge),
      serie_(serie),
      session_(session),
      taches_(taches),
      fenetre_(fenetre) {
    // Queued when emitted from a task or the USB worker; the connections end with the bridge.
    connect(&hote_, &HoteQt::reponsePrete, this, &Pont::reponse);
    connect(&hote_, &HoteQt::evenementEmis, this, &Pont::evenement);
}

void Pont::invoquer(int id, const QString& commande, const QString& arguments) {
    const std::string nom = commande.toStdString();
    moteur::Json valeurs = noyau::lire_arguments(arguments.toStdString());

    const noyau::Commande* trouvee = table_.trouver(nom);
    // An unknown name (null) or a command not marked Tache is still passed to executer, here on
    // the calling thread.
    if (trouvee != nullptr && trouvee->execution == noyau::Execution::Tache) {
        (void)QtConcurrent::run(&taches_,
                                [&table = table_, &hote = hote_, &badge = badge_, &serie = serie_,
                                 &session = session_, id, nom, valeurs = std::move(valeurs)] {
                                    // The lambda keeps its own copies of id and name and the moved
                                    // arguments, because invoquer returns before the task runs.
                                    executer(table, hote, badge, serie, session, id, nom, valeurs);
                                });
        // No answer is sent here; the task answers through the handle when it ends.
        return;
    }
    executer(table_, hote_, badge_, serie_, session_, id, nom, valeurs);
}

void Pont::choisirFichierAOuvrir(int id) {
    choisirFichier(id, Choix::Ouvrir, {});
}

void Pont::choisirFichierAEnregistrer(int id, const QString& nomPropose) {
    choisirFichier(id, Choix::Enregistrer, nomPropose);
}

void Pont::choisirGifAEnregistrer(int id, const QString& nomPropose) {
    choisirFichier(id, Choix::EnregistrerGif, nomPropose);
}

void Pont::choisirListeAOuvrir(int id) {
    choisirFichier(id, Choix::OuvrirListe, {});
}

void Pont::annoncer(const QString& texte, const QString& politesse) {
    if (fenetre_ != nullptr) coquille::annoncer(*fenetre_, texte, politesse_de(politesse));
}

void Pont::choisirFichier(int id, Choix choix, const QString& nomPropose) {
    QString dossier = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when the Documents location is unknown or missing on disk.
    if (dossier.isEmpty() || !QDir(dossier).exists()) dossier = QDir::homePath();
    const char* titre = choix == Choix::Enregistrer      ? _("Enregistrer le programme")
                        : choix == Choix::EnregistrerGif ? _("Exporter l'aperçu en GIF")
                        : choix == Choix::OuvrirListe    ? _("Choisir la liste de la série")
                                                         : _("Ouvrir un programme");
    const QString filtre_choisi = choix == Choix::OuvrirListe      ? filtre_liste()
                                  : choix == Choix::EnregistrerGif ? filtre_gif()
                                                                   : filtre();
    auto* dialogue = new QFileDialog(fenetre_, QString::fromUtf8(titre), dossier, filtre_choisi);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    if (choix == Choix::Enregistrer || choix == Choix::EnregistrerGif) {
        dialogue->setAcceptMode(QFileDialog::AcceptSave);
        // With a default suffix, a name typed without an extension gets one: "panneau" exported as
        // a GIF becomes panneau.gif.
        dialogue->setDefaultSuffix(choix == Choix::EnregistrerGif ? "gif" : "json");
        if (!nomPropose.isEmpty()) dialogue->selectFile(nomPropose);
    } else {
        dialogue->setAcceptMode(QFileDialog::AcceptOpen);
        dialogue->setFileMode(QFileDialog::ExistingFile);
    }
    // The handler reads the selection before the dialog is freed, and the connection ends with the
    // bridge.
    connect(dialogue, &QFileDialog::finished, this, [this, dialogue, id](int code) {
        const QStringList choix = dialogue->selectedFiles();
        const bool choisi = code == QDialog::Accepted && !choix.isEmpty();
        // Cancelling is not a failure: reussi stays true and the value is the JSON null. An
        // accepted dialog gives its first chosen path as JSON text.
        emit reponse(id, true, choisi ? texte_json(choix.first().toStdString()) : "null");
    });
    dialogue->open();
}

}  // namespace coquille
