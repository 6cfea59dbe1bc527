// Sending to the badge and the badge state, through the command table, against the
// stand-in hidapi library: answers, journal lines, progress events and the send flag.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <latch>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "badge_essai.hpp"
#include "commandes.hpp"
#include "hote_essai.hpp"
#include "moteur/encodage.hpp"
#include "phrases.hpp"

namespace noyau {
namespace {

namespace fs = std::filesystem;
using moteur::Json;

constexpr const char* BADGE = "appareil 0483 5750 /dev/hidraw3";
constexpr const char* DEJA_EN_COURS = "Une programmation est déjà en cours.";
constexpr const char* COMMUNICATION =
    "Impossible de communiquer avec le badge. Débranchez-le puis rebranchez-le.";
constexpr const char* RESERVATION_IMPOSSIBLE =
    "Impossible de réserver le badge pour cet envoi : réessayez dans un instant.";
constexpr const char* LIGNE_ENVOI = "envoi : 14 rapports, longueurs [2, 0, 1, 0, 0, 0, 0, 0]";

// Builds one message whose content is a single image row of `largeur` '#' characters, scrolling
// left. `actif` false gives a disabled message, and a width of 0 gives an empty image.
Json image(std::size_t largeur, bool actif = true) {
    return Json{
        {"contenu", {{"type", "image"}, {"lignes", Json::array({std::string(largeur, '#')})}}},
        {"effet", "gauche"},
        {"actif", actif}};
}

// Slot 1 needs 2 blocks, slot 2 nothing (fixe, vitesse 1), slot 3 one block: 14 reports.
Json exemple() {
    // Width 0, fixed effect and speed 1 make the message that takes no block, which is the 0 in
    // the second place of LIGNE_ENVOI.
    Json vide = image(0);
    vide["effet"] = "fixe";
    vide["vitesse"] = 1;
    return Json{{"nom", "exemple"}, {"messages", Json::array({image(16), vide, image(8)})}};
}

// The engine's own encoding of exemple(): read, placed in slots, then encoded. Each dereference
// assumes these steps succeed for this programme. The tests compare what the command wrote or
// returned with these reports.
moteur::Encodage encodage_exemple() {
    return *moteur::encoder(moteur::emplacements(*moteur::lire_programme(exemple())));
}

// The fixture holds one host, whose racine() holds the journal and the badge scenario, and one
// SuiviBadge shared through `contexte` by every call in a test. Tests that need another host or
// another SuiviBadge build their own Contexte.
class Envoi : public ::testing::Test {
  protected:
    // Tests call this again in the middle of a test to change what the next detection finds, as
    // EtatBadgeUneLigneParChangement does between polls.
    void scenario(const std::vector<std::string>& lignes) { badge_usb.scenario(lignes); }

    // Every call goes through the fixture `contexte`, so concurrent calls from several threads
    // compete for the same send flag.
    Resultat envoyer(const Json& programme, bool debug) {
        return table.executer("envoyer", Json{{"programme", programme}, {"debug", debug}},
                              contexte);
    }
    Resultat etat_badge() { return table.executer("etat_badge", Json::object(), contexte); }

    // Journal lines without their time stamp, which is checked on the way.
    std::vector<std::string> journal() const {
        // The stamp is 19 characters of date and time plus " UTC ", 24 in all, which is why 24
        // characters are cut off below.
        static const std::regex horodatage(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} UTC )");
        std::vector<std::string> lignes;
        // A missing journal file gives an empty list, which is how tests assert that nothing was
        // logged.
        std::ifstream fichier(hote.racine() / "local" / IDENTIFIANT / "logs" / "journal.txt");
        for (std::string ligne; std::getline(fichier, ligne);) {
            EXPECT_TRUE(std::regex_search(ligne, horodatage)) << ligne;
            // A line no longer than the stamp is kept whole rather than cut down to nothing.
            lignes.push_back(ligne.size() > 24 ? ligne.substr(24) : ligne);
        }
        return lignes;
    }

    // Calls to the stand-in library of one kind ("ouverture", "ecriture", …), each as the
    // words after the event name.
    std::vector<std::vector<std::string>> appels_usb(const std::string& nom) const {
        std::vector<std::vector<std::string>> appels;
        std::ifstream fichier(badge_usb.journal_usb());
        for (std::string ligne; std::getline(fichier, ligne);) {
            std::istringstream mots(ligne);
            std::string micro, fil, evenement;
            // Only the third word, the event name, is used for filtering. The first two words are
            // read and then left unused.
            mots >> micro >> fil >> evenement;
            if (evenement != nom) continue;
            appels.emplace_back();
            // The remaining words make up one call, so calls come back in the order the library
            // logged them.
            for (std::string mot; mots >> mot;) appels.back().push_back(mot);
        }
        return appels;
    }

    std::vector<Json> progressions() const {
        std::vector<Json> charges;
        // Every event the host recorded must be a progression. The payloads come back in the order
        // hote.evenements() lists them.
        for (const auto& [nom, charge] : hote.evenements()) {
            EXPECT_EQ(nom, "progression");
            charges.push_back(charge);
        }
        return charges;
    }

    essai::HoteEssai hote;
    essai::BadgeEssai badge_usb{hote.racine()};
    SuiviBadge badge;
    Contexte contexte{hote, badge};
    TableCommandes table = table_commandes();
};

TEST_F(Envoi, LesDeuxCommandesSontDesTaches) {
    ASSERT_NE(table.trouver("envoyer"), nullptr);
    ASSERT_NE(table.trouver("etat_badge"), nullptr);
    EXPECT_EQ(table.trouver("envoyer")->execution, Execution::Tache);
    EXPECT_EQ(table.trouver("etat_badge")->execution, Execution::Tache);
}

TEST_F(Envoi, ModeDebugDonneLesRapportsSansToucherAuBadge) {
    scenario({BADGE});
    const auto reponse = envoyer(exemple(), true);
    ASSERT_TRUE(reponse.has_value()) << reponse.error();
    // The expected text is the header, then the lengths with their sum (2 + 0 + 1 = 3 blocks), a
    // blank line, and then the engine's report dump with titre_rapport as its titles.
    const std::string attendu =
        "MODE DEBUG — rien n'a été envoyé.\n"
        "Longueurs : [2, 0, 1, 0, 0, 0, 0, 0] (total 3 blocs)\n"
        "\n" +
        moteur::texte_rapports(encodage_exemple().rapports, titre_rapport);
    EXPECT_EQ(*reponse, Json(attendu));
    // Pins the exact start of the first report as a literal, so a change in texte_rapports itself
    // would also be caught.
    EXPECT_TRUE(
        reponse->get<std::string>().find(
            "blocs)\n\nRapport  1 :\n    48 65 6C 6C 6F 00 00 00 00 00 00 00 00 00 00 00\n") !=
        std::string::npos);
    // Debug mode leaves no journal, no progress events and no enumeration, and it leaves the send
    // flag down.
    EXPECT_TRUE(journal().empty());
    EXPECT_TRUE(hote.evenements().empty());
    EXPECT_TRUE(appels_usb("enumeration").empty());
    EXPECT_FALSE(badge.envoi_en_cours());
}

TEST_F(Envoi, RefusDeLEncodeurAvantToutLeReste) {
    // A disabled message and an empty one: nothing is left to send.
    Json rien = Json{{"messages", Json::array({image(10, false), image(0)})}};
    // One image of 65 × 8 = 520 columns, which the encoder refuses as too long.
    Json trop = Json{{"messages", Json::array({image(65 * 8)})}};
    const struct {
        const char* nom;
        Json programme;
        bool debug;
        bool drapeau;  // the flag before the call (a send already under way)
        const char* debut;
    } cas[] = {
        {"vide_debug", rien, true, false, "Aucun message à envoyer."},
        {"vide_reel", rien, false, false, "Aucun message à envoyer."},
        {"vide_pendant_un_envoi", rien, false, true, "Aucun message à envoyer."},
        {"trop_long_debug", trop, true, false, "Vos messages sont trop longs"},
        {"trop_long_reel", trop, false, false, "Vos messages sont trop longs"},
    };
    scenario({BADGE});
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        std::optional<SuiviBadge::Envoi> deja;
        // With `drapeau`, a send is started directly on the shared badge and held in `deja` for
        // this iteration only. Later cases expect the flag to be down again, so they rely on its
        // release when `deja` goes out of scope.
        if (c.drapeau) deja.emplace(badge.commencer_envoi(hote).value());
        const auto reponse = envoyer(c.programme, c.debug);
        ASSERT_FALSE(reponse.has_value());
        // Only the start of the message is compared: the too-long refusal goes on with more text
        // after it.
        EXPECT_TRUE(reponse.error().starts_with(c.debut)) << reponse.error();
        // The encoder's refusal neither raises a flag that was down nor lowers one that a send
        // already holds.
        EXPECT_EQ(badge.envoi_en_cours(), c.drapeau);
    }
    EXPECT_TRUE(journal().empty());
    EXPECT_TRUE(appels_usb("enumeration").empty());
}

TEST_F(Envoi, EnvoiReussiJournalProgressionEtOctets) {
    scenario({BADGE});
    const auto reponse = envoyer(exemple(), false);
    ASSERT_TRUE(reponse.has_value()) << reponse.error();
    EXPECT_EQ(*reponse, Json("Programmation terminée."));
    EXPECT_FALSE(badge.envoi_en_cours());
    EXPECT_EQ(journal(), (std::vector<std::string>{LIGNE_ENVOI, "envoi : terminé"}));

    const auto charges = progressions();
    // One progress event per report, counting from 1 to 14 out of a total of 14.
    ASSERT_EQ(charges.size(), 14u);
    for (unsigned k = 0; k < 14; ++k)
        EXPECT_EQ(charges[k].dump(), "{\"envoyes\":" + std::to_string(k + 1) + ",\"total\":14}");

    const auto rapports = encodage_exemple().rapports;
    const auto ecritures = appels_usb("ecriture");
    ASSERT_EQ(ecritures.size(), 14u);
    for (unsigned k = 0; k < 14; ++k) {
        // The library logs each write as one hex string that begins with "00" before the report
        // bytes. This rebuilds that string in upper case from the engine's reports.
        std::string hex = "00";
        for (const auto octet : rapports[k]) {
            // High nibble first, then low nibble: a byte of 0x4F gives "4F".
            hex += "0123456789ABCDEF"[octet >> 4];
            hex += "0123456789ABCDEF"[octet & 0x0F];
        }
        // The first two words are the same for every report, and only the third one differs.
        EXPECT_EQ(ecritures[k], (std::vector<std::string>{"65", "65", hex})) << "rapport " << k + 1;
    }
}

TEST_F(Envoi, EchecsDuBadgeJournalisesEtTraduits) {
    const struct {
        const char* nom;
        std::vector<std::string> scenario;
        const char* ligne;
        const char* phrase;
        // The number of progress events before the failure. A failure on the third write leaves 2,
        // one for each report already written.
        unsigned progressions;
    } cas[] = {
        {"aucun_badge",
         {},
         "échec d'envoi : AucunBadge",
         "Aucun badge détecté. Branchez votre badge LED sur un port USB.",
         0},
        {"deux_badges",
         {BADGE, "appareil 0483 5750 /dev/hidraw4"},
         "échec d'envoi : PlusieursBadges",
         "Plusieurs badges sont branchés. Ne laissez qu'un seul badge branché, puis réessayez.",
         0},
        {"troisieme_ecriture",
         {BADGE, "echec_ecriture 3 Broken \"pipe\""},
         R"(échec d'envoi : Communication("rapport 3: Broken \"pipe\""))",
         COMMUNICATION,
         2},
        {"enumeration",
         {"echec_enumeration udev indisponible"},
         R"(échec d'envoi : Communication("udev indisponible"))",
         COMMUNICATION,
         0},
        {"ouverture_echouee",
         {BADGE, "echec_ouverture Input/output error"},
         R"(échec d'envoi : Communication("Input/output error"))",
         COMMUNICATION,
         0},
        {"acces_refuse",
         {BADGE, "refus_ouverture"},
         R"(échec d'envoi : AccesRefuse("Failed to open a device with path '/dev/hidraw3': Permission denied"))",
         "Le système refuse l'accès au badge. Installez le paquet Lumivane LED Badge ou la règle "
         "d'accès USB (voir l'aide), puis rebranchez le badge.",
         0},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Each case gets a new host, so its journal and events start empty. The fixture's `badge`
        // is reused, so every failure must also leave the shared flag down.
        essai::HoteEssai propre;
        Contexte contexte_propre{propre, badge};
        scenario(c.scenario);
        const auto reponse = table.executer(
            "envoyer", Json{{"programme", exemple()}, {"debug", false}}, contexte_propre);
        ASSERT_FALSE(reponse.has_value());
        EXPECT_EQ(reponse.error(), c.phrase);
        EXPECT_FALSE(badge.envoi_en_cours());
        EXPECT_EQ(propre.evenements().size(), c.progressions);
        std::vector<std::string> lignes;
        std::ifstream fichier(propre.racine() / "local" / IDENTIFIANT / "logs" / "journal.txt");
        for (std::string ligne; std::getline(fichier, ligne);) lignes.push_back(ligne.substr(24));
        // Even the cases with no badge found log LIGNE_ENVOI first. Encoding and that journal line
        // therefore come before the device is looked for.
        EXPECT_EQ(lignes, (std::vector<std::string>{LIGNE_ENVOI, c.ligne}));
    }
}

TEST_F(Envoi, DeuxEnvoisSimultanesUnSeulPasse) {
    scenario({BADGE});
    // Both threads wait at the latch and then call envoyer together, so they race for the send
    // flag.
    std::latch depart(2);
    Resultat reponses[2];
    std::vector<std::thread> fils;
    for (auto& reponse : reponses)
        fils.emplace_back([&] {
            depart.arrive_and_wait();
            reponse = envoyer(exemple(), false);
        });
    for (auto& fil : fils) fil.join();

    std::vector<std::string> issues;
    for (const auto& reponse : reponses)
        issues.push_back(reponse ? reponse->get<std::string>() : "refus : " + reponse.error());
    // Which thread wins is not fixed, so the two outcomes are compared in sorted order.
    std::sort(issues.begin(), issues.end());
    EXPECT_EQ(issues, (std::vector<std::string>{"Programmation terminée.",
                                                std::string("refus : ") + DEJA_EN_COURS}));
    // Only the winning call opened the device and wrote the 14 reports.
    EXPECT_EQ(appels_usb("ouverture").size(), 1u);
    EXPECT_EQ(appels_usb("ecriture").size(), 14u);
    EXPECT_EQ(journal(), (std::vector<std::string>{LIGNE_ENVOI, "envoi : terminé"}));
    EXPECT_FALSE(badge.envoi_en_cours());
}

// The lock of the send file as another process takes it: its own open file description.
class VerrouExterne {
  public:
    // Opens the file itself, creating it with mode 0600 if it is absent. On failure `fd_` is -1
    // and prendre() returns false.
    explicit VerrouExterne(const fs::path& chemin)
        : fd_(::open(chemin.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {}
    ~VerrouExterne() {
        if (fd_ >= 0) ::close(fd_);
    }
    VerrouExterne(const VerrouExterne&) = delete;
    VerrouExterne& operator=(const VerrouExterne&) = delete;
    // A non-blocking exclusive flock. flock locks belong to open file descriptions, so it fails at
    // once if the code under test holds the lock through its own open, even within this process.
    [[nodiscard]] bool prendre() const { return fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }
    // Releases the lock but keeps the descriptor open until destruction.
    void rendre() const { ::flock(fd_, LOCK_UN); }

  private:
    int fd_;
};

// The abstract socket name an earlier version bound for the user's sends, bound as any
// local account can bind it.
class NomExterne {
  public:
    NomExterne() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~NomExterne() {
        if (fd_ >= 0) ::close(fd_);
    }
    NomExterne(const NomExterne&) = delete;
    NomExterne& operator=(const NomExterne&) = delete;
    [[nodiscard]] bool prendre() const {
        // The leading NUL byte puts the name in the abstract namespace, where no file is created
        // and the name belongs to no user.
        const std::string nom =
            std::string(1, '\0') + "com.lumivane.ledbadge/envoi/" + std::to_string(::getuid());
        sockaddr_un adresse{};
        adresse.sun_family = AF_UNIX;
        std::memcpy(adresse.sun_path, nom.data(), nom.size());
        // The length passed to bind counts only the header and the name bytes, with no terminator.
        // bind fails if a socket already holds that exact name. On success the name stays bound
        // until this object is destroyed.
        return fd_ >= 0 &&
               ::bind(fd_, reinterpret_cast<const sockaddr*>(&adresse),
                      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + nom.size())) == 0;
    }

  private:
    int fd_;
};

TEST_F(Envoi, VerrouPrisAilleursRefusSansToucherAuBadge) {
    scenario({BADGE});
    const auto chemin = chemin_verrou_envoi(hote);
    ASSERT_TRUE(chemin.has_value());
    // The lock file lives in the data folder, next to `logs`.
    EXPECT_EQ(*chemin, hote.racine() / "local" / IDENTIFIANT / "envoi.verrou");
    // Nothing has created the folder yet, so it is made here before the file can be opened.
    fs::create_directories(chemin->parent_path());
    VerrouExterne autre(*chemin);
    // The lock is now held through another open file description, as a second process would hold
    // it.
    ASSERT_TRUE(autre.prendre());

    const auto refus = envoyer(exemple(), false);
    ASSERT_FALSE(refus.has_value());
    EXPECT_EQ(refus.error(), DEJA_EN_COURS);
    EXPECT_FALSE(badge.envoi_en_cours());
    // The refusal comes before any journal line, any detection and any progress event.
    EXPECT_TRUE(journal().empty());
    EXPECT_TRUE(appels_usb("enumeration").empty());
    EXPECT_TRUE(hote.evenements().empty());
    // The debug mode does not take the lock.
    EXPECT_TRUE(envoyer(exemple(), true).has_value());

    // Once the lock is released, the same fixture sends normally, which shows that the refusal
    // left no state behind.
    autre.rendre();
    const auto reponse = envoyer(exemple(), false);
    ASSERT_TRUE(reponse.has_value()) << reponse.error();
    EXPECT_EQ(appels_usb("ecriture").size(), 14u);
}

// Abstract socket names belong to no user: any local account can bind the name a send
// would want. Such a name must not keep the user's sends out.
TEST_F(Envoi, UnNomAbstraitPrisParUnAutreNeBloquePasLEnvoi) {
    scenario({BADGE});
    NomExterne autre;
    // The name stays bound for the whole send.
    ASSERT_TRUE(autre.prendre());
    const auto reponse = envoyer(exemple(), false);
    ASSERT_TRUE(reponse.has_value()) << reponse.error();
    EXPECT_EQ(appels_usb("ecriture").size(), 14u);
}

TEST_F(Envoi, VerrouTenuPendantLEcritureEtRenduApres) {
    scenario({BADGE});
    std::thread reel([&] { EXPECT_TRUE(envoyer(exemple(), false).has_value()); });
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits for the first progress event, a sign that reports are being written. The 10-second cap
    // makes a stuck send fail the assertion below instead of hanging the test.
    while (hote.evenements().empty() && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(hote.evenements().empty());
    // Both lock files, the data folder's and the one from chemin_verrou_envoi_utilisateur, are
    // tried while the send is writing, and both must already be held.
    VerrouExterne pendant(*chemin_verrou_envoi(hote));
    VerrouExterne utilisateur_pendant(*chemin_verrou_envoi_utilisateur(hote));
    const bool pris_pendant = pendant.prendre();
    const bool utilisateur_pris_pendant = utilisateur_pendant.prendre();
    reel.join();

    EXPECT_FALSE(pris_pendant);
    EXPECT_FALSE(utilisateur_pris_pendant);
    // After join, both locks must be free again for new openers.
    VerrouExterne apres(*chemin_verrou_envoi(hote));
    EXPECT_TRUE(apres.prendre());
    VerrouExterne utilisateur_apres(*chemin_verrou_envoi_utilisateur(hote));
    EXPECT_TRUE(utilisateur_apres.prendre());
    // Only the user can put a file there.
    struct stat etat{};
    ASSERT_EQ(::lstat(chemin_verrou_envoi_utilisateur(hote)->c_str(), &etat), 0);
    EXPECT_TRUE(S_ISREG(etat.st_mode));
    // The permission bits must be exactly 0600, with no setuid, setgid or sticky bit.
    EXPECT_EQ(etat.st_mode & 07777, 0600u);
}

TEST_F(Envoi, SansFichierDeVerrouLEnvoiSeFaitQuandMeme) {
    scenario({BADGE});
    const auto envoyer_avec = [&](essai::HoteEssai& autre_hote) {
        Contexte autre{autre_hote, badge};
        return table.executer("envoyer", Json{{"programme", exemple()}, {"debug", false}}, autre);
    };
    essai::HoteEssai sans_dossier;
    // There is no data folder, so chemin_verrou_envoi has no path to give, yet the send still
    // succeeds.
    sans_dossier.sans_dossiers();
    EXPECT_EQ(envoyer_avec(sans_dossier), Resultat(Json("Programmation terminée.")));

    // A folder where the lock file should be: it cannot be opened, even by root.
    essai::HoteEssai bloque;
    // A directory sits at the lock file's own path, so the lock cannot be opened. The send still
    // succeeds.
    fs::create_directories(*chemin_verrou_envoi(bloque));
    EXPECT_EQ(envoyer_avec(bloque), Resultat(Json("Programmation terminée.")));
    EXPECT_FALSE(badge.envoi_en_cours());
}

// A local folder where no lock file can ever be: a regular file in the folder's place.
void dossier_local_en_fichier(const essai::HoteEssai& h) {
    // The parent `local` folder exists, but the name where the data folder should be is taken by a
    // regular file, so nothing can be created under it.
    fs::create_directories(h.racine() / "local");
    std::ofstream(h.racine() / "local" / IDENTIFIANT) << "pas un dossier";
}

TEST_F(Envoi, UnAutreProcessusEstRefuseQuelsQueSoientLesDossiers) {
    scenario({BADGE});
    enum class Dossier { Normal, Fichier, Aucun };
    enum class Execution { Privee, Aucune };
    // The folder layout is applied to each host independently, and the runtime setting is applied
    // to both hosts alike.
    const auto preparer = [](essai::HoteEssai& h, Dossier dossier, Execution execution) {
        if (dossier == Dossier::Fichier) dossier_local_en_fichier(h);
        if (dossier == Dossier::Aucun) h.sans_dossiers();
        if (execution == Execution::Aucune) h.sans_dossier_execution();
    };
    const struct {
        const char* nom;
        Dossier tenant;  // the folder of the process writing to the badge
        Dossier second;  // the folder of the one that tries to send meanwhile
        Execution execution = Execution::Privee;  // the runtime folder of both
    } cas[] = {
        {"fichier_pendant_un_envoi_normal", Dossier::Normal, Dossier::Fichier},
        {"fichier_pendant_un_envoi_sans_fichier", Dossier::Fichier, Dossier::Fichier},
        {"normal_pendant_un_envoi_sans_fichier", Dossier::Fichier, Dossier::Normal},
        {"sans_dossier_des_deux_cotes", Dossier::Aucun, Dossier::Aucun},
        // Another folder is not another badge.
        {"deux_dossiers_normaux", Dossier::Normal, Dossier::Normal},
        // A cron job, a shell outside a login session: the data folder's lock alone.
        {"sans_dossier_d_execution", Dossier::Normal, Dossier::Normal, Execution::Aucune},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        essai::HoteEssai hote_tenant;
        essai::HoteEssai autre_hote;
        preparer(hote_tenant, c.tenant, c.execution);
        preparer(autre_hote, c.second, c.execution);
        // Without a runtime folder, only a shared data folder keeps the second out.
        essai::HoteEssai& hote_second = c.execution == Execution::Aucune ? hote_tenant : autre_hote;
        // Two objects, as the application and the tool (or two tools) hold one each.
        SuiviBadge tenant;
        SuiviBadge second;
        Contexte contexte_second{hote_second, second};
        {
            // `tenant` holds the send through `envoi` until the end of this block, and the second
            // object's attempt in the meantime must be refused.
            const auto envoi = tenant.commencer_envoi(hote_tenant);
            ASSERT_TRUE(envoi.has_value());
            const auto refus = table.executer(
                "envoyer", Json{{"programme", exemple()}, {"debug", false}}, contexte_second);
            ASSERT_FALSE(refus.has_value());
            EXPECT_EQ(refus.error(), DEJA_EN_COURS);
            // The refusal leaves the second object's own flag down, so it can start a send later.
            EXPECT_FALSE(second.envoi_en_cours());
        }
        // Once the first send is over, the second object takes the badge.
        EXPECT_TRUE(second.commencer_envoi(hote_second).has_value());
        // The refused attempt wrote no journal in the second host's data folder.
        EXPECT_FALSE(fs::exists(hote_second.racine() / "local" / IDENTIFIANT / "logs"));
    }
    // None of these cases ever reaches the badge.
    EXPECT_TRUE(appels_usb("enumeration").empty());
}

TEST_F(Envoi, SansDossierDExecutionNiDeDonneesLEnvoiEstRefuse) {
    scenario({BADGE});
    essai::HoteEssai nulle_part;
    nulle_part.sans_dossiers();
    nulle_part.sans_dossier_execution();
    Contexte contexte_nulle_part{nulle_part, badge};
    const auto refus = table.executer("envoyer", Json{{"programme", exemple()}, {"debug", false}},
                                      contexte_nulle_part);
    ASSERT_FALSE(refus.has_value());
    // With neither folder present there is no lock to take, so the send is refused before any
    // detection.
    EXPECT_EQ(refus.error(), RESERVATION_IMPOSSIBLE);
    EXPECT_FALSE(badge.envoi_en_cours());
    EXPECT_TRUE(appels_usb("enumeration").empty());
}

TEST_F(Envoi, SansAucunVerrouPossibleLEnvoiEstRefuse) {
    scenario({BADGE});
    essai::HoteEssai bloque;
    // This host's data lock path is made unusable. In the child, the descriptor limit of 0 also
    // blocks the runtime folder's lock file.
    dossier_local_en_fichier(bloque);
    Contexte contexte_bloque{bloque, badge};
    // In a child process left without a single free descriptor: neither lock file can be
    // opened, so nothing could keep another send out.
    EXPECT_EXIT(
        {
            rlimit limite{};
            ::getrlimit(RLIMIT_NOFILE, &limite);
            limite.rlim_cur = 0;
            if (::setrlimit(RLIMIT_NOFILE, &limite) != 0) std::_Exit(2);
            const auto reponse = table.executer(
                "envoyer", Json{{"programme", exemple()}, {"debug", false}}, contexte_bloque);
            std::fputs(reponse ? "envoyé" : reponse.error().c_str(), stderr);
            std::_Exit(!reponse && !badge.envoi_en_cours() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), std::string("^") + RESERVATION_IMPOSSIBLE + "$");
}

TEST_F(Envoi, ModeDebugPendantUnEnvoiReel) {
    scenario({BADGE});
    std::thread reel([&] { EXPECT_TRUE(envoyer(exemple(), false).has_value()); });
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (hote.evenements().empty() && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Progress has started, so the real send must hold the flag by now.
    ASSERT_TRUE(badge.envoi_en_cours());

    const auto debug = envoyer(exemple(), true);
    // Read right after the debug call returns: the debug run must not have lowered the real send's
    // flag.
    const bool pendant = badge.envoi_en_cours();
    reel.join();

    ASSERT_TRUE(debug.has_value());
    EXPECT_TRUE(debug->get<std::string>().starts_with("MODE DEBUG — rien n'a été envoyé.\n"));
    EXPECT_TRUE(pendant);
    EXPECT_FALSE(badge.envoi_en_cours());
    EXPECT_EQ(journal(), (std::vector<std::string>{LIGNE_ENVOI, "envoi : terminé"}));
    EXPECT_EQ(appels_usb("ecriture").size(), 14u);
}

TEST_F(Envoi, EtatBadgeUneLigneParChangement) {
    const Json un = Json{{"connecte", true}, {"plusieurs", false}};
    const Json aucun = Json{{"connecte", false}, {"plusieurs", false}};
    const struct {
        std::vector<std::string> scenario;
        Json etat;
    } etapes[] = {
        {{BADGE}, un}, {{BADGE}, un}, {{BADGE}, un},  // three polls, one badge
        {{}, aucun},                                  // unplugged
        {{BADGE}, un},                                // plugged again
    };
    for (const auto& etape : etapes) {
        scenario(etape.scenario);
        const auto reponse = etat_badge();
        ASSERT_TRUE(reponse.has_value());
        EXPECT_EQ(reponse->dump(), etape.etat.dump());
    }
    // Only changes are logged: three polls with one badge give one line, then one line for each
    // later change.
    EXPECT_EQ(journal(), (std::vector<std::string>{"détection : Ok(1)", "détection : Ok(0)",
                                                   "détection : Ok(1)"}));
}

TEST_F(Envoi, EtatBadgePlusieursOuRechercheEnEchec) {
    const struct {
        std::vector<std::string> scenario;
        const char* etat;
        const char* ligne;
    } cas[] = {
        {{BADGE, "appareil 0483 5750 /dev/hidraw4"},
         R"({"connecte":false,"plusieurs":true})",
         "détection : Ok(2)"},
        {{"echec_enumeration udev \"absent\""},
         R"({"connecte":false,"plusieurs":false})",
         R"(détection : Err("udev \"absent\""))"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.ligne);
        // A new SuiviBadge and a removed journal folder make each case a first detection, so its
        // single line is logged.
        SuiviBadge neuf;  // as in a new process
        Contexte contexte_neuf{hote, neuf};
        std::error_code ignore;
        // The error_code overload means an absent folder is no failure.
        fs::remove_all(hote.racine() / "local", ignore);
        scenario(c.scenario);
        const auto reponse = table.executer("etat_badge", Json::object(), contexte_neuf);
        ASSERT_TRUE(reponse.has_value());
        EXPECT_EQ(reponse->dump(), c.etat);
        // The library's failure text is kept in the line with its quotes escaped.
        EXPECT_EQ(journal(), std::vector<std::string>{c.ligne});
    }
}

TEST_F(Envoi, RecherchesSimultaneesUneSeuleLigne) {
    scenario({BADGE});
    std::latch depart(4);
    std::vector<std::thread> fils;
    for (int i = 0; i < 4; ++i)
        fils.emplace_back([&] {
            depart.arrive_and_wait();
            EXPECT_TRUE(etat_badge().has_value());
        });
    for (auto& fil : fils) fil.join();
    // Four simultaneous polls with the same result give a single journal line.
    EXPECT_EQ(journal(), std::vector<std::string>{"détection : Ok(1)"});
}

}  // namespace
}  // namespace noyau
