// `envoyer` and `detecter` of the real tool against the stand-in hidapi library: the
// bytes and pauses written, the journal, the sentences and exit statuses, the progress
// bar on a terminal only, and the lock shared by two tools started together.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lanceur.hpp"
#include "moteur/encodage.hpp"

namespace outil::essai {
namespace {

// Each test gets a new fixture and so a new Maison; the table-driven tests below also build a
// separate Maison per case, so journals and USB logs from one case never reach the next.
class EnvoiOutil : public ::testing::Test {
  protected:
    Maison maison;
};

// The programme of `--texte Bonjour` with the defaults of a new message.
moteur::Encodage encodage_bonjour() {
    // Builds the engine's own encoding of a single default message; its report count, pauses and
    // block lengths are the reference the tool must reproduce.
    moteur::Programme programme;
    programme.messages.push_back(moteur::Message{moteur::Texte{"Bonjour"}});
    // emplacements lays out the programme and encoder turns it into reports, pauses (delais) and
    // per-message block counts (blocs); the result is taken directly.
    return *moteur::encoder(moteur::emplacements(programme));
}

TEST_F(EnvoiOutil, EcritLeFluxDeRapportsAvecSesPausesEtLeJournal) {
    const auto apercu = maison.lancer(commande({"rapports", "--texte", "Bonjour"}));
    ASSERT_EQ(apercu.statut, 0) << apercu.erreur;
    const auto attendus = rapports_du_texte(apercu.sortie);

    const auto issue = maison.lancer(commande({"envoyer", "--texte", "Bonjour"}));
    EXPECT_EQ(issue.statut, 0) << issue.erreur;
    EXPECT_EQ(issue.sortie, "Programmation terminée.\n");
    EXPECT_EQ(issue.erreur, "");  // no bar on a pipe

    const auto encodage = encodage_bonjour();
    // Ties the preview to the engine's encoding before the timing check, which indexes
    // encodage.delais by write number.
    ASSERT_EQ(attendus.size(), encodage.rapports.size());
    EXPECT_EQ(maison.ecritures(), attendus);
    const auto appels = maison.appels_usb("ecriture");
    ASSERT_EQ(appels.size(), encodage.delais.size());
    // Timestamps are in microseconds and delais is scaled by 1000 to match: a delay of 20 for
    // report k requires at least 20000 µs between writes k-1 and k. The first write has nothing
    // before it, so k starts at 1 and delais[0] is not checked.
    for (std::size_t k = 1; k < appels.size(); ++k)
        EXPECT_GE(appels[k].micro - appels[k - 1].micro, encodage.delais[k] * 1000ll)
            << "pause avant le rapport " << k + 1;
    // Exactly two journal lines: the announced count with eight lengths, of which only the first
    // is non-zero because the programme has one message, then the completion line.
    EXPECT_EQ(maison.journal(),
              (std::vector<std::string>{
                  "envoi : " + std::to_string(attendus.size()) + " rapports, longueurs [" +
                      std::to_string(encodage.blocs[0]) + ", 0, 0, 0, 0, 0, 0, 0]",
                  "envoi : terminé"}));
}

TEST_F(EnvoiOutil, BarreDeProgressionSurUnTerminal) {
    // Same send as the first test, but on a terminal, where the tool draws its progress bar; on a
    // pipe the first test saw none.
    const auto issue = maison.lancer_sur_terminal(commande({"envoyer", "--texte", "Bonjour"}));
    EXPECT_EQ(issue.statut, 0);
    const auto total = encodage_bonjour().rapports.size();
    const std::string& ecran = issue.sortie;
    // One redraw in place per report, each at the start of the same line.
    std::size_t dessins = 0;
    // Resuming the search at p + 1 counts each occurrence once; the leading \r shows every draw
    // returns to the start of the line rather than printing a new one.
    for (auto p = ecran.find("\rEnvoi au badge ["); p != std::string::npos;
         p = ecran.find("\rEnvoi au badge [", p + 1))
        ++dessins;
    EXPECT_EQ(dessins, total) << ecran;
    // The first draw already counts one report sent.
    EXPECT_NE(ecran.find(" 1/" + std::to_string(total) + " rapports "), std::string::npos);
    // The bar ends full, then its line ends before the closing sentence.
    const std::string fin = "[##############################] " + std::to_string(total) + "/" +
                            std::to_string(total) +
                            " rapports 100 %\r\nProgrammation terminée.\r\n";
    // Line ends read back from the terminal are \r\n, so the expected tail spells them out;
    // total/total and 100 % show the last report was counted.
    EXPECT_TRUE(ecran.ends_with(fin)) << ecran;
}

TEST_F(EnvoiOutil, DebugMontreLesRapportsSansToucherAuBadge) {
    const auto rapports = maison.lancer(commande({"rapports", "--texte", "Bonjour"}));
    // With --debug the tool prints the lengths and then exactly what `rapports` prints, and must
    // neither search for a badge nor write to the journal.
    const auto issue = maison.lancer(commande({"envoyer", "--texte", "Bonjour", "--debug"}));
    EXPECT_EQ(issue.statut, 0);
    // With one message, blocs[0] is both the first length and the total.
    const auto blocs = encodage_bonjour().blocs[0];
    EXPECT_EQ(issue.sortie, "MODE DEBUG — rien n'a été envoyé.\nLongueurs : [" +
                                std::to_string(blocs) + ", 0, 0, 0, 0, 0, 0, 0] (total " +
                                std::to_string(blocs) + " blocs)\n\n" + rapports.sortie);
    EXPECT_EQ(issue.erreur, "");
    // Not even an enumeration: debug stops before any USB call.
    EXPECT_TRUE(maison.appels_usb("enumeration").empty());
    EXPECT_TRUE(maison.journal().empty());
}

TEST_F(EnvoiOutil, RefusEtEchecsAvecLeurPhraseEtLeStatut1) {
    // 100 characters is past the roughly 80 that the refusal sentence announces for the badge's
    // memory.
    const std::string trop_long(100, 'W');
    const auto bonjour = encodage_bonjour();
    const std::string ligne_envoi = "envoi : " + std::to_string(bonjour.rapports.size()) +
                                    " rapports, longueurs [" + std::to_string(bonjour.blocs[0]) +
                                    ", 0, 0, 0, 0, 0, 0, 0]";
    const struct {
        const char* nom;
        std::vector<std::string> arguments;
        std::initializer_list<std::string> scenario;
        std::string phrase;
        std::vector<std::string> journal;
        std::size_t ecritures;
    } cas[] = {
        {"vide",
         commande({"envoyer", "--texte", ""}),
         {BADGE},
         "Aucun message à envoyer. Écrivez un texte et cochez « Envoyer » sur au moins un "
         "message.",
         {},
         0},
        {"vide_en_debug",
         commande({"envoyer", "--debug", "--texte", ""}),
         {BADGE},
         "Aucun message à envoyer. Écrivez un texte et cochez « Envoyer » sur au moins un "
         "message.",
         {},
         0},
        {"trop_long",
         commande({"envoyer", "--texte", trop_long}),
         {BADGE},
         "Vos messages sont trop longs pour la mémoire du badge (environ 80 caractères au total "
         "pour les 8 messages). Raccourcissez-les ou décochez « Envoyer » sur un message.",
         {},
         0},
        {"aucun_badge",
         commande({"envoyer", "--texte", "Bonjour"}),
         {},
         AUCUN_BADGE,
         {ligne_envoi, "échec d'envoi : AucunBadge"},
         0},
        {"deux_badges",
         commande({"envoyer", "--texte", "Bonjour"}),
         {BADGE, "appareil 0483 5750 /dev/hidraw4"},
         PLUSIEURS_BADGES,
         {ligne_envoi, "échec d'envoi : PlusieursBadges"},
         0},
        {"troisieme_ecriture",
         commande({"envoyer", "--texte", "Bonjour"}),
         {BADGE, "echec_ecriture 3 Broken pipe"},
         COMMUNICATION,
         {ligne_envoi, R"(échec d'envoi : Communication("rapport 3: Broken pipe"))"},
         3},
    };
    // Empty and too-long texts are refused before anything is logged or searched for, so their
    // journal is empty; a missing or doubled badge is refused after the send line is logged; a
    // write failing at report 3 leaves 3 write calls recorded, the failed one included, and names
    // that report in the journal.
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // A fresh Maison per case keeps the journal and the USB log of earlier cases out of the
        // comparisons.
        Maison propre;
        propre.scenario(c.scenario);
        const auto issue = propre.lancer(c.arguments);
        EXPECT_EQ(issue.statut, 1);
        // Every refusal goes to standard error only, with status 1.
        EXPECT_EQ(issue.sortie, "");
        EXPECT_EQ(issue.erreur, c.phrase + "\n");
        EXPECT_EQ(propre.journal(), c.journal);
        EXPECT_EQ(propre.appels_usb("ecriture").size(), c.ecritures);
    }
}

// Only exactly one badge gives status 0; zero, two and a failed enumeration give 1, and the failed
// search prints the no-badge sentence while its journal line keeps the error text. All sentences
// go to standard output, unlike the refusals of `envoyer`.
TEST_F(EnvoiOutil, DetecterUnePhraseParEtat) {
    const struct {
        const char* nom;
        std::initializer_list<std::string> scenario;
        int statut;
        std::string phrase;
        std::string ligne;
    } cas[] = {
        {"un", {BADGE}, 0, "Badge connecté.", "détection : Ok(1)"},
        {"aucun", {"appareil 046d c52b /dev/hidraw0"}, 1, AUCUN_BADGE, "détection : Ok(0)"},
        {"deux",
         {BADGE, "appareil 0483 5750 /dev/hidraw4"},
         1,
         PLUSIEURS_BADGES,
         "détection : Ok(2)"},
        {"recherche_en_echec",
         {"echec_enumeration udev absent"},
         1,
         AUCUN_BADGE,
         R"(détection : Err("udev absent"))"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        Maison propre;
        propre.scenario(c.scenario);
        const auto issue = propre.lancer(commande({"detecter"}));
        EXPECT_EQ(issue.statut, c.statut);
        EXPECT_EQ(issue.sortie, c.phrase + "\n");
        EXPECT_EQ(issue.erreur, "");
        // Each run is a new process: its search is always written, as the window's first.
        EXPECT_EQ(propre.journal(), std::vector<std::string>{c.ligne});
    }
}

TEST_F(EnvoiOutil, DeuxOutilsEnsembleUnSeulEcritLAutreEstRefuse) {
    // Each text's stream is taken from the preview first; the two must differ so the bytes written
    // can name the tool that won.
    const std::vector<std::string> messages = {"Premier", "Second"};
    std::vector<std::vector<std::string>> flux;
    for (const auto& texte : messages)
        flux.push_back(
            rapports_du_texte(maison.lancer(commande({"rapports", "--texte", texte})).sortie));
    ASSERT_NE(flux[0], flux[1]);

    const struct {
        const char* nom;
        bool dossier_en_fichier;  // a regular file in the data folder's place: no lock file
        bool execution;           // a private runtime folder, as a login session gives
    } cas[] = {{"dossier_utilisable", false, true},
               {"dossier_en_fichier", true, true},
               {"dossier_utilisable_sans_dossier_d_execution", false, false},
               // Nothing left to lock: neither may write, unguarded, to the badge.
               {"ni_dossier_ni_dossier_d_execution", true, false}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        Maison propre;
        // An empty regular file takes the data folder's path.
        if (c.dossier_en_fichier) propre.ecrire(propre.dossier_application(), "");
        // Without the variable, /run/user/<uid> would do: a folder that cannot be it.
        if (!c.execution) propre.variable("XDG_RUNTIME_DIR", "/nulle-part");

        // Both tools are started before either is waited for, so they compete for the lock.
        std::vector<Processus> processus;
        for (const auto& texte : messages)
            processus.push_back(propre.demarrer(commande({"envoyer", "--texte", texte})));
        std::vector<Issue> issues;
        for (const auto& p : processus) issues.push_back(Maison::attendre(p));

        // With no usable folder for a lock, both refuse with status 1 and neither even searches
        // for a badge.
        if (c.dossier_en_fichier && !c.execution) {
            for (const auto& issue : issues) {
                EXPECT_EQ(issue.statut, 1);
                EXPECT_EQ(issue.erreur,
                          "Impossible de réserver le badge pour cet envoi : réessayez dans un "
                          "instant.\n");
            }
            EXPECT_TRUE(propre.appels_usb("enumeration").empty());
            continue;
        }

        // Statuses adding up to 1 mean one tool succeeded and the other was refused with 1.
        ASSERT_EQ(issues[0].statut + issues[1].statut, 1)
            << issues[0].erreur << " / " << issues[1].erreur;
        // The winner is told apart by its status, and its stream must be the one written.
        const std::size_t gagnant = issues[0].statut == 0 ? 0 : 1;
        const Issue& refuse = issues[1 - gagnant];
        EXPECT_EQ(issues[gagnant].sortie, "Programmation terminée.\n");
        EXPECT_EQ(refuse.sortie, "");
        EXPECT_EQ(refuse.erreur, std::string(DEJA_EN_COURS) + "\n");
        // The refused tool never reached the badge: one search, one opening, one whole
        // stream, never two streams mixed.
        EXPECT_EQ(propre.appels_usb("enumeration").size(), 1u);
        EXPECT_EQ(propre.appels_usb("ouverture").size(), 1u);
        // The bytes written are one whole stream, the winner's, with nothing of the other text.
        EXPECT_EQ(propre.ecritures(), flux[gagnant]);
        const auto journal = propre.journal();
        // With the data folder replaced by a file, one tool still wins, but no journal is written
        // and the file is left as it was.
        if (c.dossier_en_fichier) {
            EXPECT_TRUE(journal.empty());
            EXPECT_TRUE(fs::is_regular_file(propre.dossier_application()));
            continue;
        }
        // Two lines, both the winner's: the refused tool logs nothing.
        ASSERT_EQ(journal.size(), 2u);
        EXPECT_TRUE(journal[0].starts_with("envoi : "));
        EXPECT_EQ(journal[1], "envoi : terminé");
    }
}

}  // namespace
}  // namespace outil::essai
