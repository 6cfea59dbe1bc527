#include "hote_qt.hpp"

#ifdef __linux__
#include "dossiers.hpp"
#else
#include <QFile>
#include <QStandardPaths>
#endif

namespace coquille {
namespace {

#ifndef __linux__
std::optional<std::filesystem::path> dossier(QStandardPaths::StandardLocation emplacement) {
    const QString chemin = QStandardPaths::writableLocation(emplacement);
    if (chemin.isEmpty()) return std::nullopt;
    return std::filesystem::path(QFile::encodeName(chemin).toStdString());
}
#endif

}  // namespace

#ifdef __linux__
// The command-line tool's rule, so that both fronts share one folder whatever the
// environment. QStandardPaths would put the folder under the root folder without HOME,
// under the working folder with a relative XDG_DATA_HOME, and passes names through
// QString, which does not keep bytes that are not UTF-8.
HoteQt::HoteQt() : itinerant_(noyau::dossier_donnees()), local_(itinerant_) {}
#else
// The application name is the identifier and there is no organisation name, so both
// folders end in com.lumivane.ledbadge.
HoteQt::HoteQt()
    : itinerant_(dossier(QStandardPaths::AppDataLocation)),
      local_(dossier(QStandardPaths::AppLocalDataLocation)) {}
#endif

std::optional<std::filesystem::path> HoteQt::dossier_itinerant() const {
    return itinerant_;
}

std::optional<std::filesystem::path> HoteQt::dossier_local() const {
    return local_;
}

std::optional<std::filesystem::path> HoteQt::dossier_execution() const {
#ifdef __linux__
    return noyau::dossier_execution();
#else
    return std::nullopt;
#endif
}

void HoteQt::emettre(const std::string& evenement, const moteur::Json& charge) {
    emit evenementEmis(QString::fromStdString(evenement), texte_json(charge));
}

void HoteQt::repondre(int id, bool reussi, const QString& valeur) {
    emit reponsePrete(id, reussi, valeur);
}

QString texte_json(const moteur::Json& valeur) {
    return QString::fromStdString(
        valeur.dump(-1, ' ', false, moteur::Json::error_handler_t::replace));
}

}  // namespace coquille
