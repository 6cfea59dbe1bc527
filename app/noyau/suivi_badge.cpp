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

// Why a lock was not taken.
enum class Verrou { Occupe, Indisponible };

// Takes the lock of the file without waiting: the descriptor that holds it.
std::expected<Descripteur, Verrou> prendre_verrou_fichier(const Hote& hote) {
    const auto chemin = chemin_verrou_envoi(hote);
    if (!chemin) return std::unexpected(Verrou::Indisponible);
    std::error_code ignore;
    std::filesystem::create_directories(chemin->parent_path(), ignore);
    // The file is never removed: removing a lock file lets two processes lock two files.
    Descripteur ouvert(::open(chemin->c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600));
    if (ouvert.get() < 0) return std::unexpected(Verrou::Indisponible);
    int resultat;
    do {
        resultat = ::flock(ouvert.get(), LOCK_EX | LOCK_NB);
    } while (resultat != 0 && errno == EINTR);
    if (resultat == 0) return ouvert;
    return std::unexpected(errno == EWOULDBLOCK ? Verrou::Occupe : Verrou::Indisponible);
}

// Binds a socket to the user's send name in the abstract namespace, without waiting. The
// name belongs to the socket until it is closed, by the Envoi or by the end of the
// process however it ends: no file is left behind, nothing is ever stale.
std::expected<Descripteur, Verrou> prendre_verrou_nom() {
#ifdef __linux__
    Descripteur prise(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (prise.get() < 0) return std::unexpected(Verrou::Indisponible);
    // One badge for the user, whatever folders each process was given: the name depends
    // on the user id alone. The leading NUL puts it in the abstract namespace.
    const std::string nom =
        std::string(1, '\0') + IDENTIFIANT + "/envoi/" + std::to_string(::getuid());
    sockaddr_un adresse{};
    adresse.sun_family = AF_UNIX;
    static_assert(sizeof adresse.sun_path >= 64, "the name fits in sun_path");
    std::memcpy(adresse.sun_path, nom.data(), nom.size());
    const auto longueur = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + nom.size());
    if (::bind(prise.get(), reinterpret_cast<const sockaddr*>(&adresse), longueur) == 0)
        return prise;
    return std::unexpected(errno == EADDRINUSE ? Verrou::Occupe : Verrou::Indisponible);
#else
    return std::unexpected(Verrou::Indisponible);
#endif
}

}  // namespace

std::optional<std::filesystem::path> chemin_verrou_envoi(const Hote& hote) {
    const auto local = hote.dossier_local();
    if (!local || local->empty()) return std::nullopt;
    return *local / FICHIER_VERROU_ENVOI;
}

SuiviBadge::Envoi::~Envoi() {
    // Closing the descriptors releases the locks for the other processes, before this
    // process's own flag.
    for (Descripteur* verrou : {&verrou_fichier_, &verrou_nom_})
        if (verrou->get() >= 0) (void)verrou->fermer();
    if (drapeau_ != nullptr) drapeau_->store(false);
}

std::expected<SuiviBadge::Envoi, RefusEnvoi> SuiviBadge::commencer_envoi(const Hote& hote) {
    if (envoi_en_cours_.exchange(true)) return std::unexpected(RefusEnvoi::Occupe);
    auto par_nom = prendre_verrou_nom();
    auto par_fichier = !par_nom && par_nom.error() == Verrou::Occupe
                           ? std::expected<Descripteur, Verrou>(std::unexpect, Verrou::Indisponible)
                           : prendre_verrou_fichier(hote);
    const auto occupe = [](const auto& prise) { return !prise && prise.error() == Verrou::Occupe; };
    const bool refus_occupe = occupe(par_nom) || occupe(par_fichier);
    const bool aucun = !par_nom && !par_fichier;
    // Owns what was taken from here on: a refused send gives it all back on return.
    Envoi envoi(envoi_en_cours_, par_fichier ? std::move(*par_fichier) : Descripteur(),
                par_nom ? std::move(*par_nom) : Descripteur());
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
