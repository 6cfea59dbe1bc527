// The real tool under English (LANGUAGE=en): its sentences, CLI11's words and usage
// errors, the help and the progress line all come from the catalogue, whole, with no
// French left; the names of subcommands, options and values stay as they are.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "lanceur.hpp"
#include "moteur/encodage.hpp"

namespace outil::essai {
namespace {

// What a French text of the tool leaves behind: accented letters and French quotes, a
// space before a colon, a semicolon or a percent sign, French words without accents.
// The names the tool keeps in every language (envoyer, --police, gras…) hold none of
// these. An alternation, not a bracket: std::regex reads a bracket byte by byte.
::testing::AssertionResult sans_francais(const std::string& texte) {
    static const std::regex francais(
        R"(é|è|ê|à|â|ù|û|ç|ô|î|É|È|À|«|»| [:;%]|\b(Aide|Utilisation|Commandes?|Affiche|Envoi|Aucun|le|la|les|des|du|une?|et|ou|pour|sur|dans|avec|sans|est)\b)");
    // The options' names are the same in every language (--une-image-sur): left out.
    static const std::regex options(R"(--[a-z][a-z-]*)");
    const std::string sans_options = std::regex_replace(texte, options, "--");
    std::smatch trouve;
    if (std::regex_search(sans_options, trouve, francais))
        return ::testing::AssertionFailure()
               << "« " << trouve.str() << " » en position " << trouve.position() << " de :\n"
               << sans_options;
    return ::testing::AssertionSuccess();
}

class AnglaisOutil : public ::testing::Test {
  protected:
    AnglaisOutil() { maison.variable("LANGUAGE", "en"); }
    Maison maison;
};

TEST_F(AnglaisOutil, PhrasesEtErreursDUtilisation) {
    const struct {
        const char* nom;
        std::vector<std::string> arguments;
        std::initializer_list<std::string> scenario;
        int statut;
        std::string sortie;
        std::string erreur;
    } cas[] = {
        {"detecter_sans_badge",
         commande({"detecter"}),
         {},
         1,
         "No badge detected. Plug your LED badge into a USB port.\n",
         ""},
        {"detecter_un_badge", commande({"detecter"}), {BADGE}, 0, "Badge connected.\n", ""},
        {"phrase_de_l_outil",
         commande({"envoyer", "--texte", "a", "--vitesse", "9"}),
         {BADGE},
         2,
         "",
         "Invalid speed: “9”. Give a number from 1 to 8.\nHelp: lumivane-badge envoyer --help\n"},
        {"erreur_de_cli11",
         commande({"envoyer", "--texte"}),
         {BADGE},
         2,
         "",
         "The option “--texte” needs a value.\nHelp: lumivane-badge envoyer --help\n"},
        {"option_inconnue",
         commande({"--verbeux"}),
         {BADGE},
         2,
         "",
         "Unknown option: “--verbeux”.\nHelp: lumivane-badge --help\n"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        maison.scenario(c.scenario);
        const auto issue = maison.lancer(c.arguments);
        EXPECT_EQ(issue.statut, c.statut);
        EXPECT_EQ(issue.sortie, c.sortie);
        EXPECT_EQ(issue.erreur, c.erreur);
        EXPECT_TRUE(sans_francais(issue.sortie + issue.erreur));
    }
}

TEST_F(AnglaisOutil, AideSansUnMotDeFrancais) {
    const auto generale = maison.lancer(commande({"--help"}));
    EXPECT_EQ(generale.statut, 0);
    const auto envoyer = maison.lancer(commande({"envoyer", "--help"}));
    EXPECT_EQ(envoyer.statut, 0);
    for (const auto& [texte, attendus] :
         {std::pair{generale.sortie,
                    std::vector<std::string>{
                        "Usage: lumivane-badge [OPTIONS] [COMMAND]\n",
                        "\nOptions:\n  -h,--help             Shows this help\n",
                        "\nCommands:\n  detecter ", "\n  envoyer ", "\nExit status: 0 success"}},
          std::pair{envoyer.sortie,
                    std::vector<std::string>{"Usage: lumivane-badge envoyer [OPTIONS] [FILE]\n",
                                             "\nArguments:\n  FILE ", "\nSource (only one):\n",
                                             "  --programme NAME ", "  --texte TEXT ",
                                             "  --dessin FILE ", "  --police NAME ",
                                             "standard (the default), gras, grand"}}}) {
        for (const auto& attendu : attendus)
            EXPECT_NE(texte.find(attendu), std::string::npos) << attendu << "\n" << texte;
        EXPECT_TRUE(sans_francais(texte));
    }

    // The check itself finds the French help.
    maison.variable("LANGUAGE", "fr");
    EXPECT_FALSE(sans_francais(maison.lancer(commande({"--help"})).sortie));
    EXPECT_FALSE(sans_francais(maison.lancer(commande({"envoyer", "--help"})).sortie));
}

TEST_F(AnglaisOutil, LigneDeProgressionSurUnTerminal) {
    const auto issue = maison.lancer_sur_terminal(commande({"envoyer", "--texte", "Bonjour"}));
    EXPECT_EQ(issue.statut, 0);
    moteur::Programme programme;
    programme.messages.push_back(moteur::Message{moteur::Texte{"Bonjour"}});
    const std::string total =
        std::to_string(moteur::encoder(moteur::emplacements(programme))->rapports.size());
    const std::string& ecran = issue.sortie;
    EXPECT_NE(ecran.find("\rSending to the badge [###"), std::string::npos) << ecran;
    EXPECT_NE(ecran.find(" 1/" + total + " reports "), std::string::npos) << ecran;
    EXPECT_TRUE(ecran.ends_with("\rSending to the badge [##############################] " + total +
                                "/" + total + " reports 100%\r\nProgramming complete.\r\n"))
        << ecran;
    EXPECT_TRUE(sans_francais(ecran));
}

}  // namespace
}  // namespace outil::essai
