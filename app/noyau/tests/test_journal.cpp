// The journal: time stamps, the file and its folders, whole lines under concurrency.
#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hote_essai.hpp"
#include "journal.hpp"

namespace noyau {
namespace {

// One stamp case: seconds since the epoch, and the text horodatage must give for them.
struct CasHorodatage {
    const char* nom;
    std::int64_t secondes;
    const char* attendu;
};

TEST(Horodatage, DatesRemarquables) {
    // Times before 1970 are all written as the epoch itself. Years after 9999 take five digits
    // rather than being cut.
    const CasHorodatage cas[] = {
        {"origine", 0, "1970-01-01 00:00:00 UTC"},
        {"avant 1970", -1, "1970-01-01 00:00:00 UTC"},
        {"très avant 1970", -86400LL * 365 * 50, "1970-01-01 00:00:00 UTC"},
        {"dernière seconde de l'année", 1767225599, "2025-12-31 23:59:59 UTC"},
        {"première seconde de l'année", 1767225600, "2026-01-01 00:00:00 UTC"},
        {"jour bissextile", 1709210096, "2024-02-29 12:34:56 UTC"},
        {"bissextile séculaire", 951782400, "2000-02-29 00:00:00 UTC"},
        {"2100 n'est pas bissextile", 4107542399 + 1, "2100-03-01 00:00:00 UTC"},
        {"exemple", 1778421787, "2026-05-10 14:03:07 UTC"},
        {"fin de l'an 9999", 253402300799, "9999-12-31 23:59:59 UTC"},
        {"an 10000", 253402300800, "10000-01-01 00:00:00 UTC"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(horodatage(c.secondes), c.attendu);
    }
}

// Every day of four centuries, against the C library's own conversion.
TEST(Horodatage, ConcordeAvecGmtimeSurQuatreSiecles) {
    // 146097 days make one full 400-year Gregorian cycle. One more year checks the wrap into the
    // next cycle.
    const std::int64_t jours = 146097 + 365;
    for (std::int64_t jour = 0; jour < jours; ++jour) {
        // Each day gets a different time of day, (jour × 7919) mod 86400. For example, day 1 gets
        // 7919 s, that is 02:11:59, so hours, minutes and seconds all vary.
        const std::int64_t secondes = jour * 86400 + (jour * 7919) % 86400;
        const time_t t = static_cast<time_t>(secondes);
        tm decompose{};
        // gmtime_r works in UTC whatever TZ says, so it gives the reference text.
        ASSERT_NE(gmtime_r(&t, &decompose), nullptr);
        char attendu[64];
        strftime(attendu, sizeof attendu, "%Y-%m-%d %H:%M:%S UTC", &decompose);
        ASSERT_EQ(horodatage(secondes), attendu) << "jour " << jour;
    }
}

// Reads the whole file in binary so line ends arrive unchanged. A file that cannot be opened
// yields an empty string.
std::string lire(const std::filesystem::path& fichier) {
    std::ifstream entree(fichier, std::ios::binary);
    std::stringstream contenu;
    contenu << entree.rdbuf();
    return contenu.str();
}

std::vector<std::string> lignes(const std::string& texte) {
    std::vector<std::string> resultat;
    std::size_t debut = 0;
    // Splits on '\n' and drops the separators. Text after the last line feed is not returned; the
    // expectation below reports it.
    for (std::size_t fin; (fin = texte.find('\n', debut)) != std::string::npos; debut = fin + 1)
        resultat.push_back(texte.substr(debut, fin - debut));
    EXPECT_EQ(debut, texte.size()) << "the file must end with a line feed";
    return resultat;
}

// Current time floored to whole seconds, the resolution of the stamp.
std::int64_t maintenant() {
    return std::chrono::floor<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

class Journal : public ::testing::Test {
  protected:
    essai::HoteEssai hote;
    // The journal is expected under logs in the host's local folder. Each test gets a fresh
    // HoteEssai.
    std::filesystem::path fichier() const { return *hote.dossier_local() / "logs" / "journal.txt"; }
};

TEST_F(Journal, PremiereLigneCreeDossiersEtFichier) {
    // Neither the local folder nor logs exists yet, so the first line must create both.
    ASSERT_FALSE(std::filesystem::exists(*hote.dossier_local()));
    const std::int64_t avant = maintenant();
    journaliser(hote, "détection : Ok(1)");
    const std::int64_t apres = maintenant();

    const auto contenu = lignes(lire(fichier()));
    ASSERT_EQ(contenu.size(), 1u);
    const std::string& ligne = contenu[0];
    ASSERT_TRUE(std::regex_match(
        ligne, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC détection : Ok\(1\))")))
        << ligne;
    EXPECT_EQ(ligne.find('\r'), std::string::npos);
    // The stamp takes the first 23 characters: 19 for "YYYY-MM-DD HH:MM:SS" and 4 for " UTC".
    const std::string tampon = ligne.substr(0, 23);
    // The clock may tick between the two readings, so either second is accepted.
    EXPECT_TRUE(tampon == horodatage(avant) || tampon == horodatage(apres)) << tampon;
}

TEST_F(Journal, LignesAjouteesALaSuiteEnUtcQuelQueSoitLeFuseau) {
    std::filesystem::create_directories(fichier().parent_path());
    // A line already in the file must survive: journaliser appends rather than truncating.
    std::ofstream(fichier(), std::ios::binary) << "2020-01-01 00:00:00 UTC ancienne\n";

    // TZ is saved so it can be restored after the test, or removed again if it was unset.
    const char* fuseau = std::getenv("TZ");
    const std::string ancien = fuseau ? fuseau : "";
    ::setenv("TZ", "Pacific/Kiritimati", 1);  // UTC+14
    ::tzset();
    const std::int64_t avant = maintenant();
    journaliser(hote, "envoi : 14 rapports, longueurs [3, 0, 0, 0, 0, 0, 0, 0]");
    journaliser(hote, "envoi : terminé");
    const std::int64_t apres = maintenant();
    // Restoring TZ and calling tzset again keeps the changed zone from leaking into later tests.
    fuseau ? ::setenv("TZ", ancien.c_str(), 1) : ::unsetenv("TZ");
    ::tzset();

    const auto contenu = lignes(lire(fichier()));
    ASSERT_EQ(contenu.size(), 3u);
    EXPECT_EQ(contenu[0], "2020-01-01 00:00:00 UTC ancienne");
    // The stamps still end in UTC and match horodatage of UTC seconds, though local time is 14
    // hours ahead.
    EXPECT_TRUE(
        contenu[1].ends_with(" UTC envoi : 14 rapports, longueurs [3, 0, 0, 0, 0, 0, 0, 0]"));
    EXPECT_TRUE(contenu[2].ends_with(" UTC envoi : terminé"));
    for (std::size_t i = 1; i < 3; ++i) {
        const std::string tampon = contenu[i].substr(0, 23);
        EXPECT_TRUE(tampon == horodatage(avant) || tampon == horodatage(apres)) << tampon;
    }
}

TEST_F(Journal, EchecsSilencieux) {
    // No local folder at all.
    essai::HoteEssai sans;
    sans.sans_dossiers();
    // Failures are silent: nothing is thrown, and the root stays empty.
    journaliser(sans, "perdue");
    EXPECT_TRUE(std::filesystem::is_empty(sans.racine()));

    // The logs folder cannot be created: a file stands in its place.
    std::filesystem::create_directories(*hote.dossier_local());
    // A file named logs stands where the folder must go, so creating the folder fails and the file
    // is left untouched.
    std::ofstream(*hote.dossier_local() / "logs") << "occupé";
    journaliser(hote, "perdue");
    EXPECT_EQ(lire(*hote.dossier_local() / "logs"), "occupé");

    // The journal cannot be opened: a folder stands in its place.
    essai::HoteEssai autre;
    std::filesystem::create_directories(*autre.dossier_local() / "logs" / "journal.txt");
    journaliser(autre, "perdue");
    EXPECT_TRUE(std::filesystem::is_directory(*autre.dossier_local() / "logs" / "journal.txt"));
}

TEST_F(Journal, LignesConcurrentesJamaisEntremelees) {
    // Eight threads each write 200 lines of 300 copies of their own letter; long lines make
    // interleaving likely if writes are split.
    constexpr int FILS = 8;
    constexpr int PAR_FIL = 200;
    std::vector<std::thread> fils;
    for (int f = 0; f < FILS; ++f)
        fils.emplace_back([this, f] {
            const std::string message =
                "fil " + std::to_string(f) + " " + std::string(300, 'a' + f);
            for (int i = 0; i < PAR_FIL; ++i) journaliser(hote, message);
        });
    for (auto& fil : fils) fil.join();

    const auto contenu = lignes(lire(fichier()));
    ASSERT_EQ(contenu.size(), std::size_t{FILS * PAR_FIL});
    std::vector<int> compte(FILS, 0);
    // "([a-h])\2{299}" matches one letter followed by 299 more copies of the same letter, so a
    // line mixing text from two threads fails.
    const std::regex forme(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC fil (\d) ([a-h])\2{299})");
    for (const auto& ligne : contenu) {
        std::smatch morceaux;
        ASSERT_TRUE(std::regex_match(ligne, morceaux, forme)) << ligne.substr(0, 80);
        const int f = std::stoi(morceaux[1]);
        // The letter must belong to the thread named on the same line, 'a' + f.
        EXPECT_EQ(morceaux[2].str()[0], 'a' + f);
        ++compte[f];
    }
    // Every thread's 200 lines arrived, so no line was lost.
    for (int f = 0; f < FILS; ++f) EXPECT_EQ(compte[f], PAR_FIL) << "fil " << f;
}

}  // namespace
}  // namespace noyau
