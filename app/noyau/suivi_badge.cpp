#include "suivi_badge.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "journal.hpp"

namespace appli {
namespace {

enum class Verrou { Pris, Occupe, Indisponible };

// Takes the lock of the file without waiting. The descriptor is kept in `fd` when taken.
Verrou prendre_verrou(const Hote& hote, int& fd) {
    fd = -1;
    const auto chemin = chemin_verrou_envoi(hote);
    if (!chemin) return Verrou::Indisponible;
    std::error_code ignore;
    std::filesystem::create_directories(chemin->parent_path(), ignore);
    // The file is never removed: removing a lock file lets two processes lock two files.
    const int ouvert = ::open(chemin->c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
    if (ouvert < 0) return Verrou::Indisponible;
    int resultat;
    do {
        resultat = ::flock(ouvert, LOCK_EX | LOCK_NB);
    } while (resultat != 0 && errno == EINTR);
    if (resultat == 0) {
        fd = ouvert;
        return Verrou::Pris;
    }
    const bool occupe = errno == EWOULDBLOCK;
    ::close(ouvert);
    return occupe ? Verrou::Occupe : Verrou::Indisponible;
}

}  // namespace

std::optional<std::filesystem::path> chemin_verrou_envoi(const Hote& hote) {
    const auto local = hote.dossier_local();
    if (!local || local->empty()) return std::nullopt;
    return *local / FICHIER_VERROU_ENVOI;
}

SuiviBadge::Envoi::~Envoi() {
    // Closing the descriptor releases the lock for the other processes.
    if (verrou_ >= 0) ::close(verrou_);
    if (drapeau_ != nullptr) drapeau_->store(false);
}

std::optional<SuiviBadge::Envoi> SuiviBadge::commencer_envoi(const Hote& hote) {
    if (envoi_en_cours_.exchange(true)) return std::nullopt;
    int fd = -1;
    if (prendre_verrou(hote, fd) == Verrou::Occupe) {
        envoi_en_cours_.store(false);
        return std::nullopt;
    }
    return Envoi(envoi_en_cours_, fd);
}

void SuiviBadge::noter_detection(Hote& hote, const std::string& texte) {
    std::lock_guard garde(verrou_detection_);
    if (texte == derniere_detection_) return;
    journaliser(hote, "détection : " + texte);
    derniere_detection_ = texte;
}

}  // namespace appli
