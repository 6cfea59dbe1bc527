// The journal: each line is composed whole and appended with one write to a file opened
// for that line only, so lines from several threads or processes never interleave.
#include "journal.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace noyau {
namespace {

void ajouter_ligne(const std::filesystem::path& fichier, const std::string& ligne) {
    const int fd = ::open(fichier.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    ssize_t ecrit = 0;
    do {
        ecrit = ::write(fd, ligne.data(), ligne.size());
    } while (ecrit < 0 && errno == EINTR);
    ::close(fd);
}

}  // namespace

std::string horodatage(std::int64_t secondes) {
    if (secondes < 0) secondes = 0;
    const std::int64_t du_jour = secondes % 86400;
    const std::chrono::year_month_day date{
        std::chrono::sys_days{std::chrono::days{secondes / 86400}}};
    char texte[64];
    std::snprintf(texte, sizeof texte, "%04d-%02u-%02u %02lld:%02lld:%02lld UTC",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<long long>(du_jour / 3600),
                  static_cast<long long>(du_jour % 3600 / 60),
                  static_cast<long long>(du_jour % 60));
    return texte;
}

void journaliser(const Hote& hote, std::string_view message) {
    try {
        const auto local = hote.dossier_local();
        if (!local) return;
        const std::filesystem::path dossier = *local / "logs";
        std::error_code erreur;
        std::filesystem::create_directories(dossier, erreur);  // a failure shows at open

        const auto maintenant = std::chrono::floor<std::chrono::seconds>(
            std::chrono::system_clock::now().time_since_epoch());
        std::string ligne = horodatage(maintenant.count());
        ligne += ' ';
        ligne += message;
        ligne += '\n';
        ajouter_ligne(dossier / "journal.txt", ligne);
    } catch (...) {
        // Out of memory while composing the line: the line is lost, the caller goes on.
    }
}

}  // namespace noyau
