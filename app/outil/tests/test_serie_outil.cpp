// `serie` of the real tool against the stand-in badge, plugged and unplugged by the test
// when the tool asks for it (the scenario is rewritten on cue): the reports written to each
// badge, the loop's sentences, stops by signal, and the refusals before any badge.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lanceur.hpp"
#include "moteur/encodage.hpp"

namespace outil::essai {
namespace {

using namespace std::chrono_literals;

constexpr const char* DEUX_BADGES = "appareil 0483 5750 /dev/hidraw4";
// Endings of the tool's two cue lines, asking for a badge and then for its removal; the tests wait
// on them before changing the scenario.
constexpr const char* BRANCHEZ = ": branchez-le.";
constexpr const char* DEBRANCHEZ = ": débranchez-le.";

// Counts matches of motif in texte; each search starts one character after the last match, so
// overlapping matches count too.
std::size_t occurrences(const std::string& texte, const std::string& motif) {
    std::size_t n = 0;
    for (auto p = texte.find(motif); p != std::string::npos; p = texte.find(motif, p + 1)) ++n;
    return n;
}

// A tool running in the background, whose standard output the test follows.
class Serie {
  public:
    // The tool starts as soon as the object is built; its standard output is read only through
    // attendre and finir.
    Serie(const Maison& maison, const std::vector<std::string>& arguments)
        : maison_(maison), processus_(maison.demarrer(arguments)) {}
    // If finir was never called, as when an ASSERT in programmer returns early, the tool is killed
    // and reaped so no process outlives the test.
    ~Serie() {
        if (!fini_) {
            ::kill(processus_.pid, SIGKILL);
            (void)Maison::attendre(processus_);
        }
    }
    // Copies are deleted because two objects would kill and wait for the same process.
    Serie(const Serie&) = delete;
    Serie& operator=(const Serie&) = delete;

    [[nodiscard]] pid_t pid() const { return processus_.pid; }
    [[nodiscard]] const std::string& sortie() const { return sortie_; }

    // Reads until `motif` has been written `fois` times; false after 30 s or at the end.
    bool attendre(const std::string& motif, std::size_t fois = 1) {
        // The deadline covers the whole wait, not each read.
        const auto limite = std::chrono::steady_clock::now() + 30s;
        // Matches are counted over everything read so far, so fois is a running total: waiting for
        // BRANCHEZ twice means the second request since the tool started.
        while (occurrences(sortie_, motif) < fois) {
            if (std::chrono::steady_clock::now() > limite) return false;
            pollfd fd{processus_.sortie, POLLIN, 0};
            // poll waits at most 100 ms, so a silent tool still lets the loop check the deadline;
            // when nothing is ready the loop simply goes round again.
            if (::poll(&fd, 1, 100) <= 0) continue;
            char tampon[4096];
            const ssize_t n = ::read(processus_.sortie, tampon, sizeof tampon);
            // End of output or a read error: the tool can write no more, so the motif will not
            // come.
            if (n <= 0) return false;
            sortie_.append(tampon, static_cast<std::size_t>(n));
        }
        return true;
    }

    // Plugs a badge when asked, unplugs it once written, `badges` times.
    void programmer(std::size_t badges) {
        // k is cumulative because attendre counts over the whole output: badge k's request is the
        // k-th BRANCHEZ.
        for (std::size_t k = 1; k <= badges; ++k) {
            ASSERT_TRUE(attendre(BRANCHEZ, k)) << sortie_;
            // Rewriting the scenario plugs a badge, and only once the tool has asked for one.
            maison_.scenario({BADGE});
            ASSERT_TRUE(attendre(DEBRANCHEZ, k)) << sortie_;
            // An empty scenario is the unplugged badge, which lets the tool ask for the next one.
            maison_.scenario({});
        }
    }

    // Marks the tool as finished so the destructor leaves it alone, then waits for it; the output
    // already consumed by attendre comes before what Maison::attendre returns, giving the whole
    // output in order.
    Issue finir() {
        fini_ = true;
        Issue issue = Maison::attendre(processus_);
        issue.sortie = sortie_ + issue.sortie;
        return issue;
    }

  private:
    // A reference: the Maison must outlive the Serie, as the fixture's does.
    const Maison& maison_;
    Processus processus_;
    std::string sortie_;
    bool fini_ = false;
};

class SerieOutil : public ::testing::Test {
  protected:
    void SetUp() override {
        maison.scenario({});  // no badge until the tool asks for one
        // A list of three people, semicolon-separated with \r\n line ends, shared by the tests
        // that pass --liste badges.csv.
        maison.ecrire(maison.racine() / "badges.csv",
                      "nom;ville\r\nAlice;Lyon\r\nBruno;Nantes\r\nChloé;Lille\r\n");
    }

    // The reports the tool previews for one text, each test's reference for what a badge should
    // receive.
    std::vector<std::string> rapports_de(const std::string& texte) const {
        const auto issue = maison.lancer(commande({"rapports", "--texte", texte}));
        EXPECT_EQ(issue.statut, 0) << issue.erreur;
        return rapports_du_texte(issue.sortie);
    }

    // The reports written after each opening of the badge, one stream per opening.
    std::vector<std::vector<std::string>> flux() const {
        // Each line of usb.log begins with a time, a thread and an event; an opening starts a new
        // stream, and each write appends its bytes field, minus its first two characters, to the
        // latest one. Other events are skipped, and a write before any opening throws, failing the
        // test.
        std::vector<std::vector<std::string>> tous;
        std::ifstream fichier(maison.racine() / "usb.log");
        for (std::string ligne; std::getline(fichier, ligne);) {
            std::istringstream mots(ligne);
            std::string micro, fil, evenement, resultat, longueur, octets;
            mots >> micro >> fil >> evenement;
            if (evenement == "ouverture") tous.emplace_back();
            if (evenement != "ecriture") continue;
            mots >> resultat >> longueur >> octets;
            if (tous.empty()) throw std::runtime_error("écriture sans ouverture");
            tous.back().push_back(octets.substr(2));
        }
        return tous;
    }

    // Keeps only journal lines beginning with "série", the lines the series writes per badge
    // programmed.
    std::vector<std::string> lignes_serie() const {
        std::vector<std::string> lignes;
        for (const auto& ligne : maison.journal())
            if (ligne.starts_with("série")) lignes.push_back(ligne);
        return lignes;
    }

    Maison maison;
};

// Each row fills {nom} and {ville} in its two messages, so each badge gets its own programme.
TEST_F(SerieOutil, TroisLignesTroisBadgesChacunSonProgramme) {
    Serie serie(maison, commande({"serie", "--texte", "{nom}", "--texte", "de {ville}", "--liste",
                                  "badges.csv"}));
    serie.programmer(3);
    const auto issue = serie.finir();
    EXPECT_EQ(issue.statut, 0) << issue.erreur;
    EXPECT_EQ(issue.sortie,
              "Badge 1/3 — Alice : branchez-le.\n"
              "Badge 1/3 programmé : débranchez-le.\n"
              "Badge 2/3 — Bruno : branchez-le.\n"
              "Badge 2/3 programmé : débranchez-le.\n"
              "Badge 3/3 — Chloé : branchez-le.\n"
              "Badge 3/3 programmé : débranchez-le.\n"
              "3 badges programmés : la série est terminée.\n");
    EXPECT_EQ(issue.erreur, "");

    std::vector<std::vector<std::string>> attendus;
    // The reference for each badge is the preview of the same two texts, with the row's values put
    // in by hand.
    for (const auto& [nom, ville] :
         {std::pair{"Alice", "Lyon"}, std::pair{"Bruno", "Nantes"}, std::pair{"Chloé", "Lille"}}) {
        const auto rapports = maison.lancer(
            commande({"rapports", "--texte", nom, "--texte", std::string("de ") + ville}));
        attendus.push_back(rapports_du_texte(rapports.sortie));
    }
    // Distinct programmes let the comparison check the order of the badges too.
    ASSERT_NE(attendus[0], attendus[1]);
    // Three openings, one stream each, in list order.
    EXPECT_EQ(flux(), attendus);
    EXPECT_EQ(lignes_serie(), (std::vector<std::string>{"série : badge 1/3 programmé",
                                                        "série : badge 2/3 programmé",
                                                        "série : badge 3/3 programmé"}));
}

// --depuis 2 skips Alice yet keeps the list's numbering (2/3); --nombre without a list repeats one
// text and announces no name; {{VIP}} is written as {VIP}, and --depuis 3 of 3 leaves one badge,
// reported in the singular.
TEST_F(SerieOutil, DepuisUneLigneEtNombreSansListe) {
    const struct {
        const char* nom;
        std::vector<std::string> arguments;
        std::vector<std::string> textes;  // the programme of each badge written
        std::string premiere_annonce;
        std::string bilan;
        std::vector<std::string> journal;
    } cas[] = {
        {"depuis",
         commande({"serie", "--texte", "{nom}", "--liste", "badges.csv", "--depuis", "2"}),
         {"Bruno", "Chloé"},
         "Badge 2/3 — Bruno : branchez-le.\n",
         "2 badges programmés : la série est terminée.\n",
         {"série : badge 2/3 programmé", "série : badge 3/3 programmé"}},
        {"nombre",
         commande({"serie", "--texte", "Bienvenue", "--nombre", "2"}),
         {"Bienvenue", "Bienvenue"},
         "Badge 1/2 : branchez-le.\n",
         "2 badges programmés : la série est terminée.\n",
         {"série : badge 1/2 programmé", "série : badge 2/2 programmé"}},
        {"nombre_depuis_accolades",
         commande({"serie", "--texte", "{{VIP}}", "--nombre", "3", "--depuis", "3"}),
         {"{VIP}"},
         "Badge 3/3 : branchez-le.\n",
         "1 badge programmé : la série est terminée.\n",
         {"série : badge 3/3 programmé"}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // The fixture's Maison is shared by all cases, so the scenario, the USB log and the
        // journal folder are reset to let flux and lignes_serie see only this case.
        maison.scenario({});
        std::filesystem::remove(maison.racine() / "usb.log");
        std::filesystem::remove_all(maison.dossier_application() / "logs");
        std::vector<std::vector<std::string>> attendus;
        for (const auto& texte : c.textes) attendus.push_back(rapports_de(texte));

        Serie serie(maison, c.arguments);
        // One plug and unplug per expected programme.
        serie.programmer(c.textes.size());
        const auto issue = serie.finir();
        EXPECT_EQ(issue.statut, 0) << issue.erreur;
        // Only the first and last lines are checked here; the full sequence of sentences is
        // checked in the previous test.
        EXPECT_TRUE(issue.sortie.starts_with(c.premiere_annonce)) << issue.sortie;
        EXPECT_TRUE(issue.sortie.ends_with(c.bilan)) << issue.sortie;
        EXPECT_EQ(flux(), attendus);
        EXPECT_EQ(lignes_serie(), c.journal);
    }
}

TEST_F(SerieOutil, DeuxBadgesBranchesRienNEstEcritAvantQuIlNEnResteQuUn) {
    // Two devices are present before the tool starts, so its first look finds two badges.
    maison.scenario({BADGE, DEUX_BADGES});
    Serie serie(maison, commande({"serie", "--texte", "Bonjour", "--nombre", "1"}));
    ASSERT_TRUE(serie.attendre("Plusieurs badges sont branchés : n'en laissez qu'un.\n"))
        << serie.sortie();
    std::this_thread::sleep_for(600ms);  // a few polls more: still nothing written
    // No opening while two badges are present: the tool writes to neither.
    EXPECT_TRUE(maison.appels_usb("ouverture").empty());
    // Removing the second device leaves one badge; the tool then programs it and, as it is the
    // last, ends without waiting for it to be unplugged, so finir can wait straight away.
    maison.scenario({BADGE});
    const auto issue = serie.finir();
    EXPECT_EQ(issue.statut, 0) << issue.erreur;
    EXPECT_EQ(issue.sortie,
              "Badge 1/1 : branchez-le.\n"
              "Plusieurs badges sont branchés : n'en laissez qu'un.\n"
              "Badge 1/1 programmé : débranchez-le.\n"
              "1 badge programmé : la série est terminée.\n");
    EXPECT_EQ(flux(), std::vector<std::vector<std::string>>{rapports_de("Bonjour")});
}

TEST_F(SerieOutil, UnEnvoiRateEstRefaitAuRebranchement) {
    maison.scenario({BADGE, "echec_ecriture 3 Broken pipe"});
    Serie serie(maison,
                commande({"serie", "--texte", "{nom}", "--liste", "badges.csv", "--depuis", "3"}));
    // After the failure the tool asks for a replug instead of ending.
    ASSERT_TRUE(serie.attendre("Rebranchez-le pour réessayer.\n")) << serie.sortie();
    // The test unplugs, waits for a new request for the same badge, then plugs with a scenario
    // without the failure line, so the second try succeeds.
    maison.scenario({});
    ASSERT_TRUE(serie.attendre(BRANCHEZ, 2)) << serie.sortie();
    maison.scenario({BADGE});
    const auto issue = serie.finir();
    EXPECT_EQ(issue.statut, 0) << issue.erreur;
    EXPECT_EQ(issue.sortie, std::string("Badge 3/3 — Chloé : branchez-le.\n") + COMMUNICATION +
                                " Rebranchez-le pour réessayer.\n"
                                "Badge 3/3 — Chloé : branchez-le.\n"
                                "Badge 3/3 programmé : débranchez-le.\n"
                                "1 badge programmé : la série est terminée.\n");
    const auto chloe = rapports_de("Chloé");
    const auto tous = flux();
    // Two openings: the broken stream stops at its third write, and the retry writes Chloé's
    // stream whole.
    ASSERT_EQ(tous.size(), 2u);
    EXPECT_EQ(tous[0].size(), 3u);  // the failed write was the third
    EXPECT_EQ(tous[1], chloe);
    // Only the successful try is journaled.
    EXPECT_EQ(lignes_serie(), std::vector<std::string>{"série : badge 3/3 programmé"});
}

TEST_F(SerieOutil, UnSignalEnAttenteArreteAussitot) {
    // Each signal gets a new run; the first badge is programmed and the tool is waiting for
    // Bruno's.
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        Serie serie(maison, commande({"serie", "--texte", "{nom}", "--liste", "badges.csv"}));
        serie.programmer(1);
        ASSERT_TRUE(serie.attendre(BRANCHEZ, 2)) << serie.sortie();
        std::this_thread::sleep_for(300ms);  // well into its waiting
        const auto avant = std::chrono::steady_clock::now();
        ::kill(serie.pid(), signal);
        const auto issue = serie.finir();
        // Under 2 s: the wait for a badge is interrupted rather than left to run on.
        EXPECT_LT(std::chrono::steady_clock::now() - avant, 2s);
        // Status 1, with the count done and the --depuis value that resumes at the badge not
        // programmed.
        EXPECT_EQ(issue.statut, 1);
        EXPECT_TRUE(
            issue.sortie.ends_with("Badge 2/3 — Bruno : branchez-le.\n"
                                   "1 badge programmé sur 3 : la série s'est arrêtée avant le "
                                   "badge 2.\nPour reprendre : --depuis 2\n"))
            << issue.sortie;
        // Leaves no badge in the scenario for the next signal's run.
        maison.scenario({});
    }
}

TEST_F(SerieOutil, UnSignalPendantLEnvoiLeLaisseFinir) {
    // Writes slowed to 60 ms each, leaving time to signal in the middle of the stream.
    maison.scenario({BADGE, "delai_ecriture_ms 60"});
    const auto attendus = rapports_de("Bonjour");
    Serie serie(maison, commande({"serie", "--texte", "Bonjour", "--nombre", "3"}));
    const auto limite = std::chrono::steady_clock::now() + 30s;
    // Polls the USB log every 5 ms, for up to 30 s, until the first write appears.
    while (maison.appels_usb("ecriture").empty() && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(5ms);
    ASSERT_FALSE(maison.appels_usb("ecriture").empty());
    ::kill(serie.pid(), SIGINT);
    const auto issue = serie.finir();
    EXPECT_EQ(issue.statut, 1);
    // The interrupted badge is finished and counted; the series stops before badge 2 without
    // waiting for the unplug.
    EXPECT_EQ(issue.sortie,
              "Badge 1/3 : branchez-le.\n"
              "Badge 1/3 programmé : débranchez-le.\n"
              "1 badge programmé sur 3 : la série s'est arrêtée avant le badge 2.\n"
              "Pour reprendre : --depuis 2\n");
    // More than one report, so a stream cut at the signal would differ from the whole one compared
    // below.
    ASSERT_GT(attendus.size(), 1u);
    EXPECT_EQ(flux(), std::vector<std::vector<std::string>>{
                          attendus});  // written whole, and no other badge
}

// The send lock is held for each send only: another send (the window's, here the tool's)
// goes through while the series waits for the badge to be unplugged.
TEST_F(SerieOutil, UnAutreEnvoiPasseEntreDeuxBadges) {
    // The other send runs while the first badge, just programmed, is still plugged and the series
    // waits for its removal.
    Serie serie(maison, commande({"serie", "--texte", "Bonjour", "--nombre", "2"}));
    ASSERT_TRUE(serie.attendre(BRANCHEZ)) << serie.sortie();
    maison.scenario({BADGE});
    ASSERT_TRUE(serie.attendre(DEBRANCHEZ)) << serie.sortie();
    const auto autre = maison.lancer(commande({"envoyer", "--texte", "Autre"}));
    // envoyer succeeds, so the series does not hold the send lock while it waits.
    EXPECT_EQ(autre.statut, 0) << autre.erreur;
    maison.scenario({});
    ASSERT_TRUE(serie.attendre(BRANCHEZ, 2)) << serie.sortie();
    maison.scenario({BADGE});
    const auto issue = serie.finir();
    EXPECT_EQ(issue.statut, 0) << issue.erreur;
    // Three openings in order: the series' first badge, the other send, the series' second badge.
    EXPECT_EQ(flux(), (std::vector<std::vector<std::string>>{
                          rapports_de("Bonjour"), rapports_de("Autre"), rapports_de("Bonjour")}));
}

// On a terminal, each badge's send draws the progress bar of `envoyer`, its line ended before
// the series speaks again.
TEST_F(SerieOutil, LaBarreDeLEnvoiSurUnTerminal) {
    // A badge is plugged from the start, so the tool sends at once.
    maison.scenario({BADGE});
    const auto issue =
        maison.lancer_sur_terminal(commande({"serie", "--texte", "Bonjour", "--nombre", "1"}));
    EXPECT_EQ(issue.statut, 0);
    const auto total = std::to_string(rapports_de("Bonjour").size());
    // The request line ends before the bar's first draw, which begins with \r.
    EXPECT_NE(issue.sortie.find("Badge 1/1 : branchez-le.\r\n\rEnvoi au badge ["),
              std::string::npos)
        << issue.sortie;
    // The full bar's line ends before the series' next sentence.
    EXPECT_NE(issue.sortie.find(total + "/" + total +
                                " rapports 100 %\r\nBadge 1/1 programmé : débranchez-le.\r\n"),
              std::string::npos)
        << issue.sortie;
}

TEST_F(SerieOutil, RefusAvantLePremierBadge) {
    maison.ecrire(maison.racine() / "long.csv", "nom\nAna\n" + std::string(90, 'W') + "\nZoé\n");
    const struct {
        const char* nom;
        std::vector<std::string> arguments;
        int statut;
        std::string erreur;
    } cas[] = {
        {"colonne_inconnue", commande({"serie", "--texte", "{prenom}", "--liste", "badges.csv"}), 2,
         "Le message 1 nomme la colonne « prenom », absente de la liste. Colonnes : « nom », "
         "« ville ».\nAide : lumivane-badge serie --help\n"},
        {"place_sans_liste", commande({"serie", "--texte", "Bonjour", "--texte", "{nom}"}), 2,
         "Le message 2 nomme la colonne « nom », mais aucune liste n'est donnée.\n"
         "Pour donner une liste : --liste FICHIER.csv\n"
         "Aide : lumivane-badge serie --help\n"},
        {"accolade_seule", commande({"serie", "--texte", "{nom", "--liste", "badges.csv"}), 2,
         "Le message 1 a une accolade seule : écrivez {{ ou }} pour une accolade, {colonne} "
         "pour une valeur de la liste.\nAide : lumivane-badge serie --help\n"},
        {"ligne_trop_longue", commande({"serie", "--texte", "{nom}", "--liste", "long.csv"}), 1,
         "Ligne 3 de la liste : les messages sont trop longs pour la mémoire du badge avec « " +
             std::string(90, 'W') + " » (" + std::to_string([] {
                 // The block count in the sentence comes from the engine, for one message holding
                 // the 90-character value alone.
                 moteur::Programme p;
                 p.messages.push_back(moteur::Message{moteur::Texte{std::string(90, 'W')}});
                 return moteur::compter_blocs(moteur::emplacements(p)).total;
             }()) +
             " blocs sur 64).\n"},
        {"depuis_au_dela",
         commande({"serie", "--texte", "{nom}", "--liste", "badges.csv", "--depuis", "4"}), 2,
         "La série compte 3 badges : elle ne peut pas commencer au badge 4.\n"
         "Aide : lumivane-badge serie --help\n"},
        {"depuis_zero", commande({"serie", "--texte", "Bonjour", "--depuis", "0"}), 2,
         "--depuis attend un numéro de badge à partir de 1.\n"
         "Aide : lumivane-badge serie --help\n"},
        {"nombre_et_liste",
         commande({"serie", "--texte", "{nom}", "--liste", "badges.csv", "--nombre", "2"}), 2,
         "--nombre ne va pas avec --liste : la liste donne le nombre de badges.\n"
         "Aide : lumivane-badge serie --help\n"},
        {"liste_illisible", commande({"serie", "--texte", "{nom}", "--liste", "illisible.csv"}), 1,
         "La liste est illisible à la ligne 3 : le nombre de champs n'est pas celui des "
         "colonnes (1/2).\n"},
    };
    maison.ecrire(maison.racine() / "illisible.csv", "nom;ville\nAlice;Lyon\nBruno\n");
    // A badge is plugged, so each refusal comes from the arguments or the list, not from a missing
    // badge.
    maison.scenario({BADGE});
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto issue = maison.lancer(c.arguments);
        // Usage errors give 2 and end with the help line; a list or memory problem gives 1 without
        // it.
        EXPECT_EQ(issue.statut, c.statut);
        EXPECT_EQ(issue.sortie, "");
        EXPECT_EQ(issue.erreur, c.erreur);
    }
    // Not even a search for the badge.
    EXPECT_TRUE(maison.appels_usb("enumeration").empty());
    // Nor any journal line.
    EXPECT_TRUE(maison.journal().empty());
}

}  // namespace
}  // namespace outil::essai
