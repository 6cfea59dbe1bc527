// The USB transport against the stand-in hidapi library: device counting, writes and
// their failures, pauses, progress, and the ordering of jobs on the worker.
#include <gtest/gtest.h>
#include <pthread.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "moteur/transport.hpp"

namespace {

namespace fs = std::filesystem;
using moteur::ErreurBadge;
using moteur::PanneFilUsb;
using moteur::Rapport;
using Genre = ErreurBadge::Genre;

// A scenario line giving one enumeration entry, in the format "appareil <vendeur> <produit>
// <chemin>". The detection cases show that only entries matching both ids are counted: entries
// that differ in either id are ignored.
constexpr const char* BADGE = "appareil 0483 5750 /dev/hidraw3";

// One line of the stand-in's journal: "<µs> <thread> <event> [details]".
struct Evenement {
    // Journal time in microseconds. UneDetectionPendantUnEnvoiRepondApresLui compares it with
    // micro_maintenant, so both must read the same monotonic clock.
    long long micro = 0;
    // Name of the thread that made the hidapi call, with spaces turned into '_'.
    std::string fil;
    std::string nom;
    std::vector<std::string> details;
};

// The buffer starts empty, so a failed pthread_getname_np yields "" rather than garbage.
std::string nom_du_fil() {
    char nom[32] = "";
    pthread_getname_np(pthread_self(), nom, sizeof nom);
    return nom;
}

// Microseconds on steady_clock, comparable with the journal's stamps.
long long micro_maintenant() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Distinct, recognisable reports: report k holds k+1 in every byte.
std::vector<Rapport> rapports(unsigned nombre) {
    std::vector<Rapport> liste(nombre);
    // The cast makes byte values wrap: rapports(3) fills reports with 1, 2 and 3, but a 256th
    // report would be filled with 0.
    for (unsigned k = 0; k < nombre; ++k) liste[k].fill(static_cast<std::uint8_t>(k + 1));
    return liste;
}

// Builds the hex the journal should show for a write. It is "00" for the report number, then two
// upper-case digits per byte, so a report filled with 0x0A gives "00" followed by "0A" repeated.
// The 65-byte length checked below is this leading zero plus the report.
std::string hexadecimal_attendu(const Rapport& rapport) {
    std::ostringstream texte;
    texte << "00";
    for (const auto octet : rapport) {
        texte << "0123456789ABCDEF"[octet >> 4] << "0123456789ABCDEF"[octet & 0x0F];
    }
    return texte.str();
}

class Transport : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the string must be writable and afterwards
        // holds the created directory. The ASSERT aborts the test if creation fails.
        std::string modele = (fs::temp_directory_path() / "transport-XXXXXX").string();
        ASSERT_NE(mkdtemp(modele.data()), nullptr);
        dossier_ = modele;
        journal_ = dossier_ / "ecritures.log";
        scenario_ = dossier_ / "scenario.txt";
        // The third argument 1 overwrites any value left by an earlier test. Until scenario()
        // writes the file, the path points at nothing.
        setenv(FAUX_HIDAPI_VARIABLE, scenario_.c_str(), 1);
    }
    // Removing the whole directory also drops the journal, so each test reads only its own events.
    void TearDown() override { fs::remove_all(dossier_); }

    // Replaces the scenario in one rename, as a test that plugs a device does.
    void scenario(const std::vector<std::string>& lignes) {
        // The temporary sits beside the target so that rename replaces the scenario in one step on
        // the same file system. A concurrent hid_enumerate never reads a half-written file.
        const fs::path provisoire = dossier_ / "scenario.tmp";
        {
            std::ofstream fichier(provisoire);
            // The journal line comes first so that every logged call lands in this test's file.
            fichier << "journal " << journal_.string() << "\n";
            for (const auto& ligne : lignes) fichier << ligne << "\n";
        }
        // The inner block has already closed the stream, so the contents are flushed before the
        // rename.
        fs::rename(provisoire, scenario_);
    }

    // Each line yields its first three words as time, thread and event, and the remaining words as
    // details. A journal that was never created gives an empty list.
    std::vector<Evenement> evenements() const {
        std::vector<Evenement> liste;
        std::ifstream fichier(journal_);
        std::string ligne;
        while (std::getline(fichier, ligne)) {
            std::istringstream mots(ligne);
            Evenement evenement;
            mots >> evenement.micro >> evenement.fil >> evenement.nom;
            for (std::string mot; mots >> mot;) evenement.details.push_back(mot);
            liste.push_back(std::move(evenement));
        }
        return liste;
    }

    std::vector<Evenement> evenements(const std::string& nom) const {
        auto liste = evenements();
        // Keeps only events of that name, in journal order.
        std::erase_if(liste, [&](const Evenement& e) { return e.nom != nom; });
        return liste;
    }

    // Every opening is closed and every enumeration released, each before the next call.
    void verifier_ressources_rendues() const {
        // ouverts counts openings minus closings, and listes counts non-empty enumerations minus
        // liberations. Failed openings are logged as ouverture_echouee or ouverture_refusee and
        // are not counted. An enumeration of "0" or "echec" returned NULL, so there is nothing to
        // free.
        int ouverts = 0;
        int listes = 0;
        for (const auto& e : evenements()) {
            // Every hidapi call, enumerations included, must come from the worker thread named
            // usb-badge.
            EXPECT_EQ(e.fil, "usb-badge") << e.nom;
            if (e.nom == "ouverture") ++ouverts;
            if (e.nom == "fermeture") --ouverts;
            if (e.nom == "enumeration" && e.details.at(0) != "0" && e.details.at(0) != "echec")
                ++listes;
            if (e.nom == "liberation") --listes;
        }
        EXPECT_EQ(ouverts, 0);
        EXPECT_EQ(listes, 0);
    }

    fs::path dossier_;
    fs::path journal_;
    fs::path scenario_;
};

// --- detection ---

struct CasDetection {
    const char* nom;
    std::vector<std::string> scenario;
    // Either the number of distinct badge paths, or the failure; EchecUsb holds an ErreurBadge or
    // a PanneFilUsb.
    std::expected<unsigned, moteur::EchecUsb> attendu;
};

// gtest shows the case name instead of raw bytes when a case fails.
void PrintTo(const CasDetection& cas, std::ostream* sortie) {
    *sortie << cas.nom;
}

class Detection : public Transport, public ::testing::WithParamInterface<CasDetection> {};

TEST_P(Detection, CompteLesCheminsDistinctsDuBadge) {
    scenario(GetParam().scenario);
    EXPECT_EQ(moteur::detecter(), GetParam().attendu);
    verifier_ressources_rendues();
}

// The name generator uses nom, so each name must be unique and made of letters, digits and
// underscores. The failure cases check that the hidapi text, UTF-8 included, passes through as the
// detail unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cas, Detection,
    ::testing::Values(
        CasDetection{"aucun_appareil", {}, 0u}, CasDetection{"un_badge", {BADGE}, 1u},
        CasDetection{"meme_chemin_deux_fois", {BADGE, BADGE}, 1u},
        CasDetection{"deux_chemins", {BADGE, "appareil 0483 5750 /dev/hidraw4"}, 2u},
        CasDetection{"autres_produits_ignores",
                     {"appareil 0483 5751 /dev/hidraw1", "appareil 1234 5750 /dev/hidraw2"},
                     0u},
        CasDetection{"badge_parmi_d_autres", {"appareil 046d c52b /dev/hidraw0", BADGE}, 1u},
        CasDetection{"echec_enumeration",
                     {BADGE, "echec_enumeration udev indisponible « é »"},
                     std::unexpected(ErreurBadge{Genre::Communication, "udev indisponible « é »"})},
        CasDetection{"echec_initialisation",
                     {BADGE, "echec_init initialisation refusée"},
                     std::unexpected(ErreurBadge{Genre::Communication, "initialisation refusée"})}),
    [](const auto& info) { return std::string(info.param.nom); });

// --- sending: outcomes ---

struct CasEnvoi {
    const char* nom;
    std::vector<std::string> scenario;
    std::optional<ErreurBadge> erreur;  // none: success
    // Number of progress calls expected, each (k, 5) for k from 1.
    unsigned progressions;
    unsigned ecritures;  // writes attempted
};

void PrintTo(const CasEnvoi& cas, std::ostream* sortie) {
    *sortie << cas.nom;
}

class Envoi : public Transport, public ::testing::WithParamInterface<CasEnvoi> {};

TEST_P(Envoi, RepondApresAvoirRenduLAppareil) {
    const auto& cas = GetParam();
    scenario(cas.scenario);
    std::vector<std::pair<unsigned, unsigned>> appels;
    const auto reponse = moteur::programmer(
        rapports(5), {0, 0, 0, 0, 0}, [&](unsigned n, unsigned t) { appels.emplace_back(n, t); });
    if (cas.erreur) {
        ASSERT_FALSE(reponse.has_value());
        // In every failing case here the error is an ErreurBadge, never a PanneFilUsb.
        const auto* erreur = std::get_if<ErreurBadge>(&reponse.error());
        ASSERT_NE(erreur, nullptr);
        EXPECT_EQ(erreur->genre, cas.erreur->genre);
        EXPECT_EQ(erreur->detail, cas.erreur->detail);
    } else {
        EXPECT_TRUE(reponse.has_value());
    }
    std::vector<std::pair<unsigned, unsigned>> attendus;
    // Progress follows only a complete write. With "echec_ecriture 3" the calls are (1,5) and
    // (2,5), and the third write is still attempted and logged.
    for (unsigned k = 1; k <= cas.progressions; ++k) attendus.emplace_back(k, 5);
    EXPECT_EQ(appels, attendus);
    EXPECT_EQ(evenements("ecriture").size(), cas.ecritures);
    // No write means no successful opening. Failed openings are logged under other names, so
    // echec_ouverture and refus_ouverture also leave "ouverture" absent.
    if (cas.ecritures == 0) {
        EXPECT_TRUE(evenements("ouverture").empty());
    }
    verifier_ressources_rendues();
}

// With two distinct paths the send refuses before opening anything. Zero or partial writes end the
// send like a -1, and the detail spells "octet" in the singular for 0 and 1.
INSTANTIATE_TEST_SUITE_P(
    Cas, Envoi,
    ::testing::Values(CasEnvoi{"un_badge", {BADGE}, std::nullopt, 5, 5},
                      CasEnvoi{"meme_chemin_deux_fois", {BADGE, BADGE}, std::nullopt, 5, 5},
                      CasEnvoi{"aucun_appareil", {}, ErreurBadge{Genre::AucunBadge, ""}, 0, 0},
                      CasEnvoi{"autre_produit_seulement",
                               {"appareil 0483 5751 /dev/hidraw1"},
                               ErreurBadge{Genre::AucunBadge, ""},
                               0,
                               0},
                      CasEnvoi{"deux_chemins",
                               {BADGE, "appareil 0483 5750 /dev/hidraw4"},
                               ErreurBadge{Genre::PlusieursBadges, ""},
                               0,
                               0},
                      CasEnvoi{"echec_enumeration",
                               {BADGE, "echec_enumeration udev indisponible"},
                               ErreurBadge{Genre::Communication, "udev indisponible"},
                               0,
                               0},
                      // The text does not decide: an open that fails without the
                      // system's refusal stays a communication failure.
                      CasEnvoi{"echec_ouverture",
                               {BADGE, "echec_ouverture Permission denied"},
                               ErreurBadge{Genre::Communication, "Permission denied"},
                               0,
                               0},
                      CasEnvoi{"ouverture_refusee",
                               {BADGE, "refus_ouverture"},
                               ErreurBadge{Genre::AccesRefuse,
                                           "Failed to open a device with path '/dev/hidraw3': "
                                           "Permission denied"},
                               0,
                               0},
                      CasEnvoi{"ouverture_non_permise",
                               {BADGE, "refus_ouverture EPERM"},
                               ErreurBadge{Genre::AccesRefuse,
                                           "Failed to open a device with path '/dev/hidraw3': "
                                           "Operation not permitted"},
                               0,
                               0},
                      CasEnvoi{"troisieme_ecriture_en_echec",
                               {BADGE, "echec_ecriture 3 Broken pipe"},
                               ErreurBadge{Genre::Communication, "rapport 3: Broken pipe"},
                               2,
                               3},
                      CasEnvoi{"ecriture_nulle",
                               {BADGE, "ecriture_nulle 2"},
                               ErreurBadge{Genre::Communication, "rapport 2: 0 octet écrit"},
                               1,
                               2},
                      CasEnvoi{
                          "ecriture_partielle",
                          {BADGE, "ecriture_partielle 3 64"},
                          ErreurBadge{Genre::Communication, "rapport 3: 64 octets écrits sur 65"},
                          2,
                          3},
                      CasEnvoi{"un_seul_octet",
                               {BADGE, "ecriture_partielle 1 1"},
                               ErreurBadge{Genre::Communication, "rapport 1: 1 octet écrit sur 65"},
                               0,
                               1}),
    [](const auto& info) { return std::string(info.param.nom); });

// --- sending: bytes, pauses, thread ---

TEST_F(Transport, EcritChaqueRapportEn65OctetsDerriereLeNumeroZero) {
    scenario({BADGE});
    const auto liste = rapports(4);
    std::vector<std::string> fils;
    std::vector<std::thread::id> identifiants;
    for (int envoi = 0; envoi < 2; ++envoi) {
        // Two sends of the same four reports, recording the thread of each progress call.
        ASSERT_TRUE(moteur::programmer(liste, {0, 0, 0, 0}, [&](unsigned, unsigned) {
                        fils.push_back(nom_du_fil());
                        identifiants.push_back(std::this_thread::get_id());
                    }).has_value());
    }
    const auto ecritures = evenements("ecriture");
    // Two sends of four reports give eight writes.
    ASSERT_EQ(ecritures.size(), 8u);
    for (std::size_t i = 0; i < ecritures.size(); ++i) {
        EXPECT_EQ(ecritures[i].details.at(0), "65");  // result
        EXPECT_EQ(ecritures[i].details.at(1), "65");  // length
        // i % 4 maps the second send back onto the same reports.
        EXPECT_EQ(ecritures[i].details.at(2), hexadecimal_attendu(liste[i % 4]));
    }
    EXPECT_EQ(evenements("ouverture").at(0).details.at(0), "/dev/hidraw3");
    // One worker for the whole process, named for the system tools.
    EXPECT_EQ(fils, std::vector<std::string>(8, "usb-badge"));
    // All eight calls ran on one thread, which is not the test's own.
    EXPECT_EQ(std::count(identifiants.begin(), identifiants.end(), identifiants.front()), 8);
    EXPECT_NE(identifiants.front(), std::this_thread::get_id());
    verifier_ressources_rendues();
}

TEST_F(Transport, AttendLaPauseAvantSonRapportEtAucuneAuDelaDeLaListe) {
    scenario({BADGE});
    // Four reports, two pauses: the last two reports have none.
    ASSERT_TRUE(moteur::programmer(rapports(4), {0, 400}, nullptr).has_value());
    const auto ecritures = evenements("ecriture");
    ASSERT_EQ(ecritures.size(), 4u);
    // The pause at index 1 comes before the second report, so writes 0 and 1 are at least 400 ms
    // apart.
    EXPECT_GE(ecritures[1].micro - ecritures[0].micro, 400'000);
    // Reports 2 and 3 have no pause, so writes 1 to 3 finish within 400 ms.
    EXPECT_LT(ecritures[3].micro - ecritures[1].micro, 400'000);
}

TEST_F(Transport, IgnoreLesExceptionsDuRappelDeProgression) {
    scenario({BADGE});
    unsigned appels = 0;
    // An empty pause list means no pauses at all.
    const auto reponse = moteur::programmer(rapports(3), {}, [&](unsigned, unsigned) {
        ++appels;
        throw std::runtime_error("la page est fermée");
    });
    EXPECT_TRUE(reponse.has_value());
    // Each throw is swallowed: all three writes happen and the callback runs after each.
    EXPECT_EQ(appels, 3u);
    EXPECT_EQ(evenements("ecriture").size(), 3u);
}

TEST_F(Transport, UneDetectionPendantUnEnvoiRepondApresLui) {
    scenario({BADGE});
    std::vector<std::uint32_t> delais{0, 60, 400};
    // The pauses keep the send busy long enough for the detection to be queued behind it.
    delais.resize(14, 60);  // 1120 ms of pauses, as for a one-block programme
    std::promise<void> premier_rapport;
    std::thread envoi([&] {
        bool signale = false;
        const auto reponse = moteur::programmer(rapports(14), delais, [&](unsigned, unsigned) {
            // The promise is set only on the first call, since a second set_value would throw.
            if (!std::exchange(signale, true)) premier_rapport.set_value();
        });
        EXPECT_TRUE(reponse.has_value());
    });
    premier_rapport.get_future().wait();
    // Called while the send is still running, it must wait for the worker.
    const auto detection = moteur::detecter();
    const long long repondu = micro_maintenant();
    envoi.join();

    EXPECT_EQ(detection, 1u);
    // The detection's enumeration comes after the whole send, closing included.
    const auto liste = evenements();
    std::vector<std::string> noms;
    for (const auto& e : liste) noms.push_back(e.nom);
    // The send's enumeration, liberation and opening come first, then 14 writes, its closing, and
    // finally the detection's enumeration and liberation.
    std::vector<std::string> attendus{"enumeration", "liberation", "ouverture"};
    attendus.insert(attendus.end(), 14, "ecriture");
    attendus.insert(attendus.end(), {"fermeture", "enumeration", "liberation"});
    ASSERT_EQ(noms, attendus);
    // Index 16 is the fourteenth write (3 + 13), 17 the closing, and 18 the detection's
    // enumeration.
    const long long derniere_ecriture = liste[16].micro;
    EXPECT_GE(liste[18].micro, liste[17].micro);
    // The detection answered only after the last write was journaled.
    EXPECT_GE(repondu, derniere_ecriture);
}

TEST_F(Transport, UnAppelDepuisLeFilUsbEchoueAuLieuDeSAttendre) {
    scenario({BADGE});
    // It starts with a value, so ASSERT_FALSE proves detecter actually ran and returned an error.
    std::expected<unsigned, moteur::EchecUsb> interne = 99u;
    const auto reponse = moteur::programmer(
        rapports(1), {}, [&](unsigned, unsigned) { interne = moteur::detecter(); });
    EXPECT_TRUE(reponse.has_value());
    ASSERT_FALSE(interne.has_value());
    ASSERT_TRUE(std::holds_alternative<moteur::PanneFilUsb>(interne.error()));
    // The description must contain the phrase "fil USB actif".
    EXPECT_NE(std::get<moteur::PanneFilUsb>(interne.error()).description.find("fil USB actif"),
              std::string::npos);
}

// --- journal form of a failure ---

TEST(FormeJournal, EchappeLeDetailEntreGuillemets) {
    const struct {
        ErreurBadge erreur;
        const char* attendu;
    } cas[] = {
        {{Genre::AucunBadge, ""}, "AucunBadge"},
        {{Genre::PlusieursBadges, ""}, "PlusieursBadges"},
        {{Genre::Communication, "rapport 3: Broken pipe"},
         R"(Communication("rapport 3: Broken pipe"))"},
        {{Genre::Communication, "a\"b\\c"}, R"(Communication("a\"b\\c"))"},
        {{Genre::Communication, "l1\nl2\r\t\x01\x7f"},
         R"(Communication("l1\nl2\r\t\u0001\u007F"))"},
        {{Genre::Communication, "é \xC2\x85 ü"}, R"(Communication("é \u0085 ü"))"},
        {{Genre::AccesRefuse,
          "Failed to open a device with path '/dev/hidraw3': Permission denied"},
         R"(AccesRefuse("Failed to open a device with path '/dev/hidraw3': Permission denied"))"},
    };
    for (const auto& c : cas) EXPECT_EQ(c.erreur.forme_journal(), c.attendu);
}

}  // namespace
