#include "suivi_badge.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "journal.hpp"

namespace noyau {
namespace {

using Verrou = RefusVerrou;

// The lock of a file that may have no path (no such folder): refused then.
std::expected<Descripteur, Verrou> prendre_verrou(
    const std::optional<std::filesystem::path>& chemin) {
    if (!chemin) return std::unexpected(Verrou::Indisponible);
    return verrouiller(*chemin);
}

// The lock of the data folder's file, the folder made first when it is missing.
std::expected<Descripteur, Verrou> prendre_verrou_du_dossier(const Hote& hote) {
    const auto chemin = chemin_verrou_envoi(hote);
    std::error_code ignore;
    if (chemin) std::filesystem::create_directories(chemin->parent_path(), ignore);
    return prendre_verrou(chemin);
}

}  // namespace

std::optional<std::filesystem::path> chemin_verrou_envoi(const Hote& hote) {
    const auto local = hote.dossier_local();
    if (!local || local->empty()) return std::nullopt;
    return *local / FICHIER_VERROU_ENVOI;
}

std::optional<std::filesystem::path> chemin_verrou_envoi_utilisateur(const Hote& hote) {
    const auto execution = hote.dossier_execution();
    if (!execution || execution->empty()) return std::nullopt;
    return *execution / FICHIER_VERROU_ENVOI_UTILISATEUR;
}

SuiviBadge::Envoi::~Envoi() {
    // Closing the descriptors releases the locks for the other processes, before this
    // process's own flag.
    for (Descripteur* verrou : {&verrou_fichier_, &verrou_utilisateur_})
        if (verrou->get() >= 0) (void)verrou->fermer();
    if (drapeau_ != nullptr) drapeau_->store(false);
}

std::expected<SuiviBadge::Envoi, RefusEnvoi> SuiviBadge::commencer_envoi(const Hote& hote) {
    if (envoi_en_cours_.exchange(true)) return std::unexpected(RefusEnvoi::Occupe);
    auto par_utilisateur = prendre_verrou(chemin_verrou_envoi_utilisateur(hote));
    const auto occupe = [](const auto& prise) { return !prise && prise.error() == Verrou::Occupe; };
    auto par_fichier = occupe(par_utilisateur)
                           ? std::expected<Descripteur, Verrou>(std::unexpect, Verrou::Indisponible)
                           : prendre_verrou_du_dossier(hote);
    const bool refus_occupe = occupe(par_utilisateur) || occupe(par_fichier);
    const bool aucun = !par_utilisateur && !par_fichier;
    // Owns what was taken from here on: a refused send gives it all back on return.
    Envoi envoi(envoi_en_cours_, par_fichier ? std::move(*par_fichier) : Descripteur(),
                par_utilisateur ? std::move(*par_utilisateur) : Descripteur());
    if (refus_occupe) return std::unexpected(RefusEnvoi::Occupe);
    if (aucun) return std::unexpected(RefusEnvoi::Impossible);
    return envoi;
}

void SuiviBadge::noter_detection(Hote& hote, const std::string& texte) {
    std::lock_guard garde(verrou_detection_);
    if (texte == derniere_detection_) return;
    journaliser(hote, "détection : " + texte);
    derniere_detection_ = texte;
}

}  // namespace noyau
