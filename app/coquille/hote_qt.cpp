#include "hote_qt.hpp"

#include <QFile>
#include <QStandardPaths>

namespace appli {
namespace {

std::optional<std::filesystem::path> dossier(QStandardPaths::StandardLocation emplacement) {
    const QString chemin = QStandardPaths::writableLocation(emplacement);
    if (chemin.isEmpty()) return std::nullopt;
    return std::filesystem::path(QFile::encodeName(chemin).toStdString());
}

}  // namespace

// The application name is the identifier and there is no organisation name, so both
// folders end in com.lumivane.ledbadge (on Linux both are $XDG_DATA_HOME/<identifier>).
HoteQt::HoteQt()
    : itinerant_(dossier(QStandardPaths::AppDataLocation)),
      local_(dossier(QStandardPaths::AppLocalDataLocation)) {}

std::optional<std::filesystem::path> HoteQt::dossier_itinerant() const {
    return itinerant_;
}

std::optional<std::filesystem::path> HoteQt::dossier_local() const {
    return local_;
}

void HoteQt::emettre(const std::string& evenement, const badge::Json& charge) {
    emit evenementEmis(QString::fromStdString(evenement), texte_json(charge));
}

void HoteQt::repondre(int id, bool reussi, const QString& valeur) {
    emit reponsePrete(id, reussi, valeur);
}

QString texte_json(const badge::Json& valeur) {
    return QString::fromStdString(
        valeur.dump(-1, ' ', false, badge::Json::error_handler_t::replace));
}

}  // namespace appli
