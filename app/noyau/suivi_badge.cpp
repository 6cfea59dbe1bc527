#include "suivi_badge.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>
#include <cstring>
#endif

#include <cerrno>
#include <string>
#include <system_error>

#include "journal.hpp"

namespace noyau {
namespace {

enum class Verrou { Pris, Occupe, Indisponible };

// Takes the lock of the file without waiting. The descriptor is kept in `fd` when taken.
Verrou prendre_verrou_fichier(const Hote& hote, int& fd) {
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

// Binds a socket to the user's send name in the abstract namespace, without waiting. The
// name belongs to the socket until it is closed, by the Envoi or by the end of the
// process however it ends: no file is left behind, nothing is ever stale.
Verrou prendre_verrou_nom(int& fd) {
    fd = -1;
#ifdef __linux__
    const int prise = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (prise < 0) return Verrou::Indisponible;
    // One badge for the user, whatever folders each process was given: the name depends
    // on the user id alone. The leading NUL puts it in the abstract namespace.
    const std::string nom =
        std::string(1, '\0') + IDENTIFIANT + "/envoi/" + std::to_string(::getuid());
    sockaddr_un adresse{};
    adresse.sun_family = AF_UNIX;
    static_assert(sizeof adresse.sun_path >= 64, "the name fits in sun_path");
    std::memcpy(adresse.sun_path, nom.data(), nom.size());
    const auto longueur = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + nom.size());
    if (::bind(prise, reinterpret_cast<const sockaddr*>(&adresse), longueur) == 0) {
        fd = prise;
        return Verrou::Pris;
    }
    const bool occupe = errno == EADDRINUSE;
    ::close(prise);
    return occupe ? Verrou::Occupe : Verrou::Indisponible;
#else
    return Verrou::Indisponible;
#endif
}

}  // namespace

std::optional<std::filesystem::path> chemin_verrou_envoi(const Hote& hote) {
    const auto local = hote.dossier_local();
    if (!local || local->empty()) return std::nullopt;
    return *local / FICHIER_VERROU_ENVOI;
}

SuiviBadge::Envoi::~Envoi() {
    // Closing the descriptors releases the locks for the other processes.
    if (verrou_fichier_ >= 0) ::close(verrou_fichier_);
    if (verrou_nom_ >= 0) ::close(verrou_nom_);
    if (drapeau_ != nullptr) drapeau_->store(false);
}

std::expected<SuiviBadge::Envoi, RefusEnvoi> SuiviBadge::commencer_envoi(const Hote& hote) {
    if (envoi_en_cours_.exchange(true)) return std::unexpected(RefusEnvoi::Occupe);
    int nom = -1;
    int fichier = -1;
    const Verrou par_nom = prendre_verrou_nom(nom);
    const Verrou par_fichier =
        par_nom == Verrou::Occupe ? Verrou::Indisponible : prendre_verrou_fichier(hote, fichier);
    // Owns what was taken from here on: a refused send gives it all back on return.
    Envoi envoi(envoi_en_cours_, fichier, nom);
    if (par_nom == Verrou::Occupe || par_fichier == Verrou::Occupe)
        return std::unexpected(RefusEnvoi::Occupe);
    if (par_nom == Verrou::Indisponible && par_fichier == Verrou::Indisponible)
        return std::unexpected(RefusEnvoi::Impossible);
    return envoi;
}

void SuiviBadge::noter_detection(Hote& hote, const std::string& texte) {
    std::lock_guard garde(verrou_detection_);
    if (texte == derniere_detection_) return;
    journaliser(hote, "détection : " + texte);
    derniere_detection_ = texte;
}

bool ArretSerie::commencer() {
    const std::lock_guard garde(verrou_);
    if (en_cours_) return false;
    en_cours_ = true;
    arret_ = false;
    return true;
}

void ArretSerie::finir() {
    const std::lock_guard garde(verrou_);
    en_cours_ = false;
    arret_ = false;
}

bool ArretSerie::demander() {
    {
        const std::lock_guard garde(verrou_);
        if (!en_cours_) return false;
        arret_ = true;
    }
    reveil_.notify_all();
    return true;
}

bool ArretSerie::demande() const {
    const std::lock_guard garde(verrou_);
    return arret_;
}

bool ArretSerie::attendre(std::chrono::milliseconds duree) {
    std::unique_lock garde(verrou_);
    return reveil_.wait_for(garde, duree, [this] { return arret_; });
}

}  // namespace noyau
