// The session: its file saved and read back through the commands, an unreadable one put
// aside and never saved over; and the working programme the page handed over but had not
// saved yet, held for the close, dropped once a session save wrote it, written at close
// within a bounded time.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "commandes.hpp"
#include "fichiers_essai.hpp"
#include "hote_essai.hpp"
#include "session.hpp"
#include "stockage.hpp"
#include "stockage_essai.hpp"

namespace noyau {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using essai::contenu_dossier;
using essai::echec;
using essai::ecrire_texte;
using essai::FICHIER_SESSION;
using essai::lire_texte;
using essai::normalise;
using essai::programme;
using essai::Stockage;
using essai::texte;

// ---------------------------------------------------------------- the session file

TEST_F(Stockage, SessionNulleAvantSauvegardeRepartApresDommage) {
    EXPECT_EQ(lancer("charger_session"), Json(nullptr));
    EXPECT_TRUE(fs::is_directory(dossier()));  // the first command creates the folder

    const auto p = programme("travail", {texte("a"), texte("b", 12)});
    ASSERT_EQ(lancer("sauver_session", {{"programme", moteur::vers_json(p)}}), Json(nullptr));
    EXPECT_EQ(lire_texte(dossier() / FICHIER_SESSION), moteur::ecrire_fichier(p));
    EXPECT_EQ(lancer("charger_session"), moteur::vers_json(normalise(p)));

    ecrire_texte(dossier() / FICHIER_SESSION, R"({"nom": "abîmé", "messa)");
    const auto refus = lancer("charger_session");
    ASSERT_FALSE(refus);
    EXPECT_TRUE(refus.error().starts_with("La session enregistrée n'a pas pu être lue : "))
        << refus.error();
    ASSERT_EQ(lancer("sauver_session", {{"programme", moteur::vers_json(p)}}), Json(nullptr));
    EXPECT_EQ(lancer("charger_session"), moteur::vers_json(normalise(p)));
}

// The names of the folder's entries a session was put aside as.
std::vector<std::string> sessions_mises_de_cote(const fs::path& dossier) {
    static const std::regex forme(
        R"(_session \(illisible \d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d( \d+)?\)\.json)");
    std::vector<std::string> noms;
    for (const auto& entree : fs::directory_iterator(dossier)) {
        std::string nom = entree.path().filename();
        if (std::regex_match(nom, forme)) noms.push_back(std::move(nom));
    }
    return noms;
}

std::string phrase_mise_de_cote(const fs::path& chemin) {
    return "La session enregistrée n'a pas pu être lue : elle a été mise de côté dans « " +
           chemin.string() + " ». Le travail repart d'un programme vide.";
}

TEST_F(Stockage, SessionIllisibleMiseDeCoteAvantTouteEcriture) {
    // What a newer version may write, what damage or a hand edit leaves, and entries that
    // are no file to read: the session is renamed, never saved over.
    enum class Sorte { Fichier, SansDroits, Dossier, LienVersRien };
    const std::string vide = R"({"messages": []})";
    const struct {
        const char* cas;
        Sorte sorte;
        std::string contenu;
    } cas[] = {
        {"police d'une version plus récente", Sorte::Fichier,
         R"({"messages": [{"contenu": {"type": "texte", "texte": "a", "police": "futuriste"}}]})"},
        {"effet d'une version plus récente", Sorte::Fichier,
         R"({"messages": [{"effet": "spirale"}]})"},
        {"contenu d'une version plus récente", Sorte::Fichier,
         R"({"messages": [{"contenu": {"type": "video"}}]})"},
        {"marque d'ordre des octets", Sorte::Fichier, "\xEF\xBB\xBF" + vide},
        {"vitesse décimale", Sorte::Fichier, R"({"messages": [{"vitesse": 4.0}]})"},
        {"JSON tronqué", Sorte::Fichier, R"({"nom": "abîmé", "messa)"},
        {"Latin-1", Sorte::Fichier, "{\"nom\": \"F\xEAte\", \"messages\": []}"},
        {"mode 000", Sorte::SansDroits, vide},
        {"dossier", Sorte::Dossier, ""},
        {"lien vers rien", Sorte::LienVersRien, ""},
    };
    const auto session = dossier() / FICHIER_SESSION;
    const auto p = programme("repris", {texte("neuf")});
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        // The superuser reads any file: mode 000 is no obstacle to it.
        if (c.sorte == Sorte::SansDroits && ::geteuid() == 0) continue;
        fs::remove_all(dossier());
        creer_dossier();
        switch (c.sorte) {
            case Sorte::Fichier:
            case Sorte::SansDroits:
                ecrire_texte(session, c.contenu);
                if (c.sorte == Sorte::SansDroits) fs::permissions(session, fs::perms::none);
                break;
            case Sorte::Dossier:
                fs::create_directory(session);
                break;
            case Sorte::LienVersRien:
                fs::create_symlink(dossier() / "nulle part.json", session);
                break;
        }
        struct stat avant{};
        ASSERT_EQ(::lstat(session.c_str(), &avant), 0);

        const auto refus = lancer("charger_session");
        const auto mises = sessions_mises_de_cote(dossier());
        ASSERT_EQ(mises.size(), 1u);
        const auto ailleurs = dossier() / mises[0];
        EXPECT_EQ(refus, echec(phrase_mise_de_cote(ailleurs)));
        // The same entry under its new name: bytes, kind and permissions as they were.
        struct stat apres{};
        ASSERT_EQ(::lstat(ailleurs.c_str(), &apres), 0);
        EXPECT_EQ(apres.st_ino, avant.st_ino);
        EXPECT_EQ(apres.st_mode, avant.st_mode);
        EXPECT_FALSE(fs::exists(fs::symlink_status(session)));

        // The page then starts from an empty programme and saves it; the entry put aside
        // stays, and a file is in the list, where the user finds it.
        ASSERT_EQ(lancer("sauver_session", {{"programme", moteur::vers_json(p)}}), Json(nullptr));
        EXPECT_EQ(lancer("charger_session"), moteur::vers_json(normalise(p)));
        EXPECT_EQ(sessions_mises_de_cote(dossier()), mises);
        const bool fichier = c.sorte == Sorte::Fichier || c.sorte == Sorte::SansDroits;
        EXPECT_EQ(lancer("lister_programmes"),
                  fichier ? Json({ailleurs.stem().string()}) : Json::array());
    }
}

TEST_F(Stockage, UneSessionIllisibleNEstPasEcraseeParUneSauvegarde) {
    // Written by a newer version while this one runs: the next save puts it aside first.
    creer_dossier();
    const std::string octets = R"({"messages": [{"effet": "spirale"}]})";
    ecrire_texte(dossier() / FICHIER_SESSION, octets);
    const auto p = programme("travail", {texte("a")});
    ASSERT_EQ(lancer("sauver_session", {{"programme", moteur::vers_json(p)}}), Json(nullptr));
    const auto mises = sessions_mises_de_cote(dossier());
    ASSERT_EQ(mises.size(), 1u);
    EXPECT_EQ(lire_texte(dossier() / mises[0]), octets);
    EXPECT_EQ(lire_texte(dossier() / FICHIER_SESSION), moteur::ecrire_fichier(p));
}

// The local time zone for the life of one object.
class FuseauHoraire {
  public:
    explicit FuseauHoraire(const char* fuseau) {
        if (const char* ancien = std::getenv("TZ")) ancien_ = ancien;
        ::setenv("TZ", fuseau, 1);
        ::tzset();
    }
    ~FuseauHoraire() {
        if (ancien_)
            ::setenv("TZ", ancien_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    FuseauHoraire(const FuseauHoraire&) = delete;
    FuseauHoraire& operator=(const FuseauHoraire&) = delete;

  private:
    std::optional<std::string> ancien_;
};

TEST_F(Stockage, SessionMiseDeCoteSousUnNomLibreALHeureLocale) {
    // Two hours east of UTC: 2025-12-31 23:30 UTC is already the new year there.
    const FuseauHoraire fuseau("EET-2");
    constexpr std::time_t MAINTENANT = 1767223800;
    const std::string debut = "_session (illisible 2026-01-01 01.30.00";
    creer_dossier();
    // Two sessions already put aside that second keep their files.
    ecrire_texte(dossier() / (debut + ").json"), "premier");
    ecrire_texte(dossier() / (debut + " 2).json"), "deuxième");
    ecrire_texte(dossier() / FICHIER_SESSION, "troisième");

    const auto mise = mettre_session_de_cote(dossier(), MAINTENANT);
    EXPECT_EQ(mise.cas, EtatSession::Cas::MiseDeCote);
    EXPECT_EQ(mise.chemin, dossier() / (debut + " 3).json"));
    EXPECT_EQ(lire_texte(dossier() / (debut + ").json")), "premier");
    EXPECT_EQ(lire_texte(dossier() / (debut + " 2).json")), "deuxième");
    EXPECT_EQ(lire_texte(dossier() / (debut + " 3).json")), "troisième");

    // Without a session nothing happens; a readable one is read and stays where it is.
    EXPECT_EQ(mettre_session_de_cote(dossier(), MAINTENANT).cas, EtatSession::Cas::Absente);
    const auto p = programme("lisible", {texte("a")});
    ecrire_texte(dossier() / FICHIER_SESSION, moteur::ecrire_fichier(p));
    const auto lue = mettre_session_de_cote(dossier(), MAINTENANT);
    EXPECT_EQ(lue.cas, EtatSession::Cas::Lisible);
    ASSERT_TRUE(lue.programme);
    EXPECT_EQ(moteur::vers_json(*lue.programme), moteur::vers_json(normalise(p)));
    EXPECT_EQ(contenu_dossier(dossier()).size(), 4u);
    EXPECT_EQ(lire_texte(dossier() / FICHIER_SESSION), moteur::ecrire_fichier(p));
}

// A test host whose roaming folder is the one given.
class HoteAilleurs : public essai::HoteEssai {
  public:
    void placer(fs::path itinerant) { itinerant_ = std::move(itinerant); }
    [[nodiscard]] std::optional<fs::path> dossier_itinerant() const override { return itinerant_; }

  private:
    fs::path itinerant_;
};

TEST(SessionBloquee, NiLueNiMiseDeCoteElleNEstJamaisRemplacee) {
    // A programmes folder so deep that the name a session is put aside under goes past the
    // system's limit on a path (4,095 bytes), while the session's own path and a temporary
    // file's still fit: the session cannot be put aside, and could still be replaced.
    constexpr std::size_t LONGUEUR = 4060;
    HoteAilleurs hote;
    fs::path itinerant = hote.racine() / "profond";
    const std::size_t fin = LONGUEUR - std::string_view("/programmes").size();
    while (fin - itinerant.native().size() > 256) itinerant /= std::string(200, 'd');
    itinerant /= std::string(fin - itinerant.native().size() - 1, 'd');
    hote.placer(itinerant);
    const auto dossier = dossier_programmes(hote);
    ASSERT_TRUE(dossier);
    ASSERT_EQ(dossier->native().size(), LONGUEUR);
    const auto session = *dossier / FICHIER_SESSION;
    const std::string octets = R"({"messages": [{"effet": "spirale"}]})";
    ecrire_texte(session, octets);

    EXPECT_EQ(charger_session(hote),
              std::unexpected("La session enregistrée n'a pas pu être lue ni mise de côté : elle "
                              "reste dans « " +
                              session.string() + " » et ne sera pas remplacée."));
    EXPECT_EQ(sauver_session(hote, programme("neuf", {})),
              std::unexpected(ErreurStockage::Enregistrement));
    EXPECT_EQ(lire_texte(session), octets);
    EXPECT_EQ(contenu_dossier(*dossier), std::set<std::string>{FICHIER_SESSION});

    // The folder takes a save: only the unreadable session held it back.
    ecrire_texte(session, R"({"messages": []})");
    EXPECT_EQ(sauver_session(hote, programme("neuf", {})), Json(nullptr));
    EXPECT_EQ(lire_texte(session), moteur::ecrire_fichier(programme("neuf", {})));
}

TEST(SessionBloquee, LeCheminDeLaPhraseEstDuTexteUtf8) {
    // A folder named in Latin-1: the sentence names it with U+FFFD, the file is found.
    HoteAilleurs hote;
    hote.placer(hote.racine() / "caf\xE9");
    const auto dossier = dossier_programmes(hote);
    ASSERT_TRUE(dossier);
    ecrire_texte(*dossier / FICHIER_SESSION, "{");
    const auto refus = charger_session(hote);
    const auto mises = sessions_mises_de_cote(*dossier);
    ASSERT_EQ(mises.size(), 1u);
    const std::string affiche = hote.racine().string() + "/caf\uFFFD/programmes/" + mises[0];
    EXPECT_EQ(refus, std::unexpected(phrase_mise_de_cote(affiche)));
    EXPECT_EQ(lire_texte(*dossier / mises[0]), "{");
}

// ---------------------------------------------------------------- the pending programme

moteur::Programme programme(std::string texte) {
    moteur::Message m;
    m.contenu = moteur::Texte{.texte = std::move(texte)};
    return {.nom = "Salon", .messages = {m}};
}

class SessionAFermer : public ::testing::Test {
  protected:
    Resultat lancer(std::string_view commande, const moteur::Programme& p) {
        return table_.executer(commande, {{"programme", moteur::vers_json(p)}}, contexte_);
    }
    [[nodiscard]] fs::path fichier_session() const {
        return chemin_programme(chemin_dossier_programmes(*hote_.dossier_itinerant()), NOM_SESSION);
    }
    [[nodiscard]] std::string texte_de_la_session() const {
        const auto lu = lire_programme(fichier_session());
        if (!lu) return "<illisible>";
        return std::get<moteur::Texte>(lu->messages[0].contenu).texte;
    }

    essai::HoteEssai hote_;
    SuiviBadge badge_;
    SessionEnAttente session_;
    Contexte contexte_{hote_, badge_, &session_};
    TableCommandes table_ = table_commandes();
};

TEST_F(SessionAFermer, CeQueLaPageARetenuEstEcritALaFermetureUneSeuleFois) {
    ASSERT_TRUE(lancer("retenir_session", programme("Bonjour")));
    EXPECT_FALSE(fs::exists(fichier_session())) << "retenir n'écrit rien";

    EXPECT_EQ(ecrire_session_en_attente(hote_, session_, 2s), IssueFermeture::Ecrite);
    EXPECT_EQ(texte_de_la_session(), "Bonjour");
    EXPECT_EQ(ecrire_session_en_attente(hote_, session_, 2s), IssueFermeture::RienAEcrire);
}

TEST_F(SessionAFermer, UneSauvegardeReussieNeLaisseRienALaFermeture) {
    ASSERT_TRUE(lancer("retenir_session", programme("Bonjour")));
    ASSERT_TRUE(lancer("sauver_session", programme("Bonjour")));
    fs::remove(fichier_session());

    EXPECT_EQ(ecrire_session_en_attente(hote_, session_, 2s), IssueFermeture::RienAEcrire);
    EXPECT_FALSE(fs::exists(fichier_session()));
}

TEST_F(SessionAFermer, UneSauvegardeRefuseeEstRetenteALaFermeture) {
    // The data folder is a file: the page's save is refused.
    const fs::path donnees = *hote_.dossier_itinerant();
    fs::create_directories(donnees.parent_path());
    {
        std::ofstream(donnees) << "pas un dossier";
    }
    EXPECT_FALSE(lancer("sauver_session", programme("Tenace")));

    fs::remove(donnees);
    EXPECT_EQ(ecrire_session_en_attente(hote_, session_, 2s), IssueFermeture::Ecrite);
    EXPECT_EQ(texte_de_la_session(), "Tenace");
}

TEST_F(SessionAFermer, LaDerniereRetenueGagne) {
    ASSERT_TRUE(lancer("sauver_session", programme("Un")));
    ASSERT_TRUE(lancer("retenir_session", programme("Deux")));
    ASSERT_TRUE(lancer("retenir_session", programme("Trois")));
    EXPECT_EQ(ecrire_session_en_attente(hote_, session_, 2s), IssueFermeture::Ecrite);
    EXPECT_EQ(texte_de_la_session(), "Trois");
}

TEST(SessionAFermerSansFenetre, RetenirSansSessionNeGardeRien) {
    essai::HoteEssai hote;
    SuiviBadge badge;
    Contexte contexte{hote, badge};  // as the command-line tool runs commands
    const TableCommandes table = table_commandes();
    moteur::Programme p = programme("Bonjour");
    EXPECT_EQ(table.executer("retenir_session", {{"programme", moteur::vers_json(p)}}, contexte),
              Resultat(moteur::Json(nullptr)));
}

// A host whose folder is given only when the test allows it: a disk that stalls.
class HoteBloque : public essai::HoteEssai {
  public:
    std::optional<fs::path> dossier_itinerant() const override {
        std::unique_lock verrou(mutex_);
        libere_.wait(verrou, [this] { return ouvert_; });
        sorti_ = true;
        return std::nullopt;
    }
    void ouvrir() {
        std::lock_guard verrou(mutex_);
        ouvert_ = true;
        libere_.notify_all();
    }
    bool sorti() const { return sorti_.load(); }

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable libere_;
    bool ouvert_ = false;
    mutable std::atomic<bool> sorti_{false};
};

TEST(SessionAFermerBornee, UneEcritureQuiNeFinitPasRendLaMainAuDelai) {
    HoteBloque hote;
    SessionEnAttente session;
    session.retenir(programme("Bonjour"));

    // The write cannot end before ouvrir(): an answer now is an answer that did not wait.
    EXPECT_EQ(ecrire_session_en_attente(hote, session, 100ms), IssueFermeture::TropLongue);

    // Lets the abandoned write end before the host goes away.
    hote.ouvrir();
    while (!hote.sorti()) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(50ms);
}

}  // namespace
}  // namespace noyau
