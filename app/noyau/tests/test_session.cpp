// The working programme the page handed over but had not saved yet: held for the close,
// dropped once a session save wrote it, written at close within a bounded time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "commandes.hpp"
#include "hote_essai.hpp"
#include "session.hpp"
#include "stockage.hpp"

namespace noyau {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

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
