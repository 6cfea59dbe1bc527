#include "dossiers.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "hote.hpp"

namespace noyau {
namespace {

bool absolu(const char* chemin) {
    return chemin != nullptr && chemin[0] == '/';
}

// The home folder of the real user id in the user database, when it is absolute.
std::optional<std::filesystem::path> dossier_de_la_base() {
    const long suggeree = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> tampon(suggeree > 0 ? static_cast<std::size_t>(suggeree) : 16384);
    for (;;) {
        passwd entree{};
        passwd* trouvee = nullptr;
        const int erreur =
            ::getpwuid_r(::getuid(), &entree, tampon.data(), tampon.size(), &trouvee);
        // An entry longer than the suggested size: try again with more room, within reason.
        if (erreur == ERANGE && tampon.size() < 1024 * 1024) {
            tampon.resize(tampon.size() * 2);
            continue;
        }
        if (erreur == EINTR) continue;
        if (erreur != 0 || trouvee == nullptr || !absolu(trouvee->pw_dir)) return std::nullopt;
        return std::filesystem::path(trouvee->pw_dir);
    }
}

// A folder that only the real user can put names in.
bool prive(const char* chemin) {
    struct stat etat{};
    return absolu(chemin) && ::lstat(chemin, &etat) == 0 && S_ISDIR(etat.st_mode) &&
           etat.st_uid == ::getuid() && (etat.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

std::optional<std::filesystem::path> dossier_personnel() {
    // An empty or relative HOME names no folder: it would make the data follow the
    // working folder of whoever started the program.
    if (const char* home = std::getenv("HOME"); absolu(home)) return std::filesystem::path(home);
    return dossier_de_la_base();
}

std::optional<std::filesystem::path> dossier_donnees() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); absolu(xdg))
        return std::filesystem::path(xdg) / IDENTIFIANT;
    const auto maison = dossier_personnel();
    if (!maison) return std::nullopt;
    return *maison / ".local" / "share" / IDENTIFIANT;
}

std::optional<std::filesystem::path> dossier_execution() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (absolu(xdg)) return prive(xdg) ? std::optional(std::filesystem::path(xdg)) : std::nullopt;
    // Without the variable (a cron job, a shell outside a login session), the folder the
    // login manager makes for the user, when there is one.
    const std::string connu = "/run/user/" + std::to_string(::getuid());
    if (prive(connu.c_str())) return std::filesystem::path(connu);
    return std::nullopt;
}

}  // namespace noyau
