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

namespace appli {
namespace {

struct DateCivile {
    std::int64_t annee;
    unsigned mois;  // 1..12
    unsigned jour;  // 1..31
};

// Days since 1970-01-01 to a proleptic Gregorian date. Day 0 of the shifted count is
// 0000-03-01, so that the leap day ends each year of the computation.
DateCivile date_civile(std::int64_t jours) {
    jours += 719468;
    const std::int64_t ere = (jours >= 0 ? jours : jours - 146096) / 146097;
    const auto jour_ere = static_cast<unsigned>(jours - ere * 146097);  // 0..146096
    const unsigned annee_ere =
        (jour_ere - jour_ere / 1460 + jour_ere / 36524 - jour_ere / 146096) / 365;  // 0..399
    const unsigned jour_annee = jour_ere - (365 * annee_ere + annee_ere / 4 - annee_ere / 100);
    const unsigned mois_mars = (5 * jour_annee + 2) / 153;  // March = 0
    const unsigned jour = jour_annee - (153 * mois_mars + 2) / 5 + 1;
    const unsigned mois = mois_mars < 10 ? mois_mars + 3 : mois_mars - 9;
    const std::int64_t annee = static_cast<std::int64_t>(annee_ere) + ere * 400 + (mois <= 2);
    return {annee, mois, jour};
}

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
    const std::int64_t jours = secondes / 86400;
    const std::int64_t du_jour = secondes % 86400;
    const DateCivile date = date_civile(jours);
    char texte[64];
    std::snprintf(texte, sizeof texte, "%04lld-%02u-%02u %02lld:%02lld:%02lld UTC",
                  static_cast<long long>(date.annee), date.mois, date.jour,
                  static_cast<long long>(du_jour / 3600),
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

}  // namespace appli
