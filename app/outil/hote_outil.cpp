/*
 * Finds the per-user data folder: an absolute XDG_DATA_HOME, or else the home folder's
 * .local/share, either one followed by the application's identifier. The home comes from HOME or,
 * when that is unset or empty, from the user's password entry. There is no folder when neither
 * gives one.
 */
#include "hote_outil.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace outil {
namespace {

std::string dossier_personnel() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    // When the system sets no size limit, sysconf returns -1 and a 16384-byte buffer is used
    // instead.
    long taille = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> tampon(taille > 0 ? static_cast<std::size_t>(taille) : 16384);
    passwd entree{};
    passwd* trouvee = nullptr;
    if (::getpwuid_r(::getuid(), &entree, tampon.data(), tampon.size(), &trouvee) != 0 ||
        trouvee == nullptr || trouvee->pw_dir == nullptr)
        return {};
    return trouvee->pw_dir;
}

}  // namespace

std::optional<std::filesystem::path> dossier_donnees() {
    // A relative XDG_DATA_HOME is invalid and ignored, as the XDG base directories say.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/')
        return std::filesystem::path(xdg) / appli::IDENTIFIANT;
    const std::string maison = dossier_personnel();
    if (maison.empty()) return std::nullopt;
    return std::filesystem::path(maison) / ".local" / "share" / appli::IDENTIFIANT;
}

}  // namespace outil
