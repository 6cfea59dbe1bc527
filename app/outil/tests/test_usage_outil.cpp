// The tool's command line: usage errors (one French sentence, where to find help,
// status 2, nothing done), help in French, version and the list of stored programmes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lanceur.hpp"

namespace outil::essai {
namespace {

class UsageOutil : public ::testing::Test {
  protected:
    Maison maison;
};

// Each case must end with status 2, nothing on standard output and standard error holding exactly
// the case's sentence and then the help line; the checks after the loop show that no case reached
// the USB layer or wrote to the journal.
TEST_F(UsageOutil, ErreursDUtilisationStatut2SansRienFaire) {
    // A valid programme with no messages, used where only the count or mix of sources should be
    // refused.
    const fs::path programme = maison.racine() / "p.json";
    maison.ecrire(programme, R"({"messages": []})");
    const fs::path mauvais_dessin = maison.racine() / "mauvais.txt";
    maison.ecrire(mauvais_dessin, "#.#\n.x.\n");
    // Twelve rows of « # », one more than the badge's 11 rows.
    const fs::path haut_dessin = maison.racine() / "haut.txt";
    std::string douze_lignes;
    for (int i = 0; i < 12; ++i) douze_lignes += "#\n";
    maison.ecrire(haut_dessin, douze_lignes);
    // The second row has 8193 columns, one past the 8192 the expected sentence allows.
    const fs::path large_dessin = maison.racine() / "large.txt";
    maison.ecrire(large_dessin, "#\n" + std::string(8193, '.') + "\n");
    // Never written, so both the file source of envoyer and --dessin of apercu must report it
    // missing.
    const std::string absent = (maison.racine() / "absent.json").string();
    // Nine --texte options, one more than the eight slots the refusal names.
    std::vector<std::string> neuf = commande({"envoyer"});
    for (int i = 1; i <= 9; ++i) {
        neuf.push_back("--texte");
        neuf.push_back(std::to_string(i));
    }

    // The arguments, the expected first line of standard error, and the subcommand named in the
    // help line; an empty `aide` points at the general help.
    const struct {
        std::vector<std::string> arguments;
        std::string phrase;
        std::string aide;  // the command whose help is pointed at
    } cas[] = {
        {commande({}), "Commande manquante.", ""},
        {commande({"programmer"}), "Commande inconnue : « programmer ».", ""},
        {commande({"--verbeux"}), "Option inconnue : « --verbeux ».", ""},
        {commande({"aide", "programmer"}), "Commande inconnue : « programmer ».", ""},
        {commande({"envoyer"}),
         "Aucune source : donnez un fichier de programme, --programme NOM, --session ou --texte "
         "TEXTE.",
         "envoyer"},
        {commande({"envoyer", "--texte"}), "L'option « --texte » attend une valeur.", "envoyer"},
        // CLI11 names the option after the words of its message.
        {commande({"envoyer", "--debug=oui", "--texte", "a"}), "Valeur invalide pour « --debug ».",
         "envoyer"},
        {commande({"envoyer", "--texte", "a", "--rapide"}), "Option inconnue : « --rapide ».",
         "envoyer"},
        {commande({"envoyer", programme.string(), programme.string()}),
         "Argument en trop : « " + programme.string() + " ».", "envoyer"},
        {commande({"envoyer", absent}), "Fichier introuvable : « " + absent + " ».", "envoyer"},
        {commande({"apercu", "--dessin", absent}), "Fichier introuvable : « " + absent + " ».",
         "apercu"},
        {commande({"envoyer", "--session", "--texte", "a"}),
         "Une seule source à la fois : un fichier, --programme, --session ou des messages "
         "(--texte, --dessin).",
         "envoyer"},
        {commande({"envoyer", programme.string(), "--programme", "Salon"}),
         "Une seule source à la fois : un fichier, --programme, --session ou des messages "
         "(--texte, --dessin).",
         "envoyer"},
        {commande({"envoyer", "--session", "--police", "gras"}),
         "--police, --effet, --vitesse, --clignotement et --bordure ne s'appliquent qu'aux "
         "messages donnés par --texte ou --dessin.",
         "envoyer"},
        {neuf, "Huit messages au plus : le badge n'a que huit emplacements (9 messages donnés).",
         "envoyer"},
        {commande({"envoyer", "--texte", "a", "--police", "Gras"}),
         "Police inconnue : « Gras ». Polices : standard, gras, grand, petite, ronde, machine, "
         "large, haute, etroite.",
         "envoyer"},
        {commande({"envoyer", "--texte", "a", "--effet", "défiler"}),
         "Effet inconnu : « défiler ». Effets : gauche, droite, haut, bas, fixe, animation, "
         "neige, centre.",
         "envoyer"},
        {commande({"envoyer", "--texte", "a", "--vitesse", "0"}),
         "Vitesse invalide : « 0 ». Donnez un nombre de 1 à 8.", "envoyer"},
        {commande({"envoyer", "--texte", "a", "--vitesse", "9"}),
         "Vitesse invalide : « 9 ». Donnez un nombre de 1 à 8.", "envoyer"},
        {commande({"envoyer", "--texte", "a", "--vitesse", "4.5"}),
         "Vitesse invalide : « 4.5 ». Donnez un nombre de 1 à 8.", "envoyer"},
        {commande({"envoyer", "--texte", "a", "--vitesse", "2", "--vitesse", "3"}),
         "L'option « --vitesse » est donnée plusieurs fois.", "envoyer"},
        {commande({"envoyer", "--dessin", mauvais_dessin.string()}),
         "Dessin « " + mauvais_dessin.string() +
             " » : seuls « # » (allumé) et « . » (éteint) y sont permis, ligne 2.",
         "envoyer"},
        {commande({"envoyer", "--dessin", haut_dessin.string()}),
         "Dessin « " + haut_dessin.string() + " » : 12 lignes, le badge n'en a que 11.", "envoyer"},
        {commande({"rapports", "--texte", "\xE9t\xE9"}),
         "Le texte d'un message n'est pas en UTF-8.", "rapports"},
        // The limits of a message, said as such: 1,001 characters.
        {commande({"apercu", "--texte", std::string(1001, 'x')}),
         "Texte trop long : 1000 caractères au plus par message.", "apercu"},
        // The GIF options: only with --gif, and within their ranges.
        {commande({"apercu", "--texte", "a", "--message", "1"}),
         "L'option « --message » ne va qu'avec « --gif ».", "apercu"},
        {commande({"apercu", "--texte", "a", "--echelle", "2"}),
         "L'option « --echelle » ne va qu'avec « --gif ».", "apercu"},
        {commande({"apercu", "--texte", "a", "--gif", "a.gif", "--message", "9"}),
         "Valeur invalide pour « --message ».", "apercu"},
        {commande({"apercu", "--texte", "a", "--gif", "a.gif", "--message", "0"}),
         "Valeur invalide pour « --message ».", "apercu"},
        {commande({"apercu", "--texte", "a", "--gif", "a.gif", "--echelle", "4"}),
         "Valeur invalide pour « --echelle ».", "apercu"},
        {commande({"apercu", "--texte", "a", "--gif", "a.gif", "--echelle", "deux"}),
         "Valeur invalide pour « --echelle ».", "apercu"},
        {commande({"apercu", "--texte", "a", "--gif", ""}), "Valeur invalide pour « --gif ».",
         "apercu"},
        {commande({"envoyer", "--dessin", large_dessin.string()}),
         "Dessin « " + large_dessin.string() + " » : ligne 2 de 8193 colonnes, 8192 au plus.",
         "envoyer"},
    };
    // All cases run through the same Maison, so the USB and journal checks after the loop cover
    // every one of them.
    for (const auto& c : cas) {
        std::string ligne;
        // The whole command line becomes the trace, so a failing case shows which arguments it
        // ran.
        for (const auto& mot : c.arguments) ligne += mot + " ";
        SCOPED_TRACE(ligne);
        const auto issue = maison.lancer(c.arguments);
        EXPECT_EQ(issue.statut, 2);
        EXPECT_EQ(issue.sortie, "");
        // The help line follows the sentence: for the empty-source case this gives the sentence, a
        // newline, then "Aide : ", the tool's name, " envoyer --help" and a final newline; with an
        // empty `aide` the subcommand word is left out.
        EXPECT_EQ(issue.erreur, c.phrase + "\nAide : lumivane-badge" +
                                    (c.aide.empty() ? "" : " " + c.aide) + " --help\n");
    }
    // No enumeration after all the cases: every refusal happened before any badge was searched
    // for.
    EXPECT_TRUE(maison.appels_usb("enumeration").empty());
    EXPECT_TRUE(maison.journal().empty());
}

// Help is French text on standard output with status 0; the aide subcommand must print exactly
// what --help prints.
TEST_F(UsageOutil, AideEnFrancais) {
    const auto generale = maison.lancer(commande({"--help"}));
    EXPECT_EQ(generale.statut, 0);
    EXPECT_EQ(generale.erreur, "");
    // Each subcommand must be listed on its own line, indented by two spaces and followed by a
    // space.
    EXPECT_NE(generale.sortie.find("Utilisation : lumivane-badge"), std::string::npos);
    for (const char* sous :
         {"detecter", "envoyer", "apercu", "rapports", "programmes", "version", "aide"})
        EXPECT_NE(generale.sortie.find("\n  " + std::string(sous) + " "), std::string::npos)
            << sous;
    // aide with no argument gives the general help, byte for byte.
    EXPECT_EQ(maison.lancer(commande({"aide"})).sortie, generale.sortie);

    const auto envoyer = maison.lancer(commande({"envoyer", "--help"}));
    EXPECT_EQ(envoyer.statut, 0);
    EXPECT_NE(envoyer.sortie.find("Utilisation : lumivane-badge envoyer"), std::string::npos);
    // Each option must appear with its value placeholder where it takes one (NOM, TEXTE, FICHIER,
    // N).
    for (const char* option :
         {"--debug", "--programme NOM", "--session", "--texte TEXTE", "--dessin FICHIER",
          "--police NOM", "--effet NOM", "--vitesse N", "--clignotement", "--bordure"})
        EXPECT_NE(envoyer.sortie.find(option), std::string::npos) << option;
    EXPECT_EQ(maison.lancer(commande({"aide", "envoyer"})).sortie, envoyer.sortie);
    // Nothing is done when help is asked, even with a source.
    EXPECT_EQ(maison.lancer(commande({"envoyer", "--texte", "a", "-h"})).sortie, envoyer.sortie);
    // Covers the help runs above too, including the one that also gave a --texte source.
    EXPECT_TRUE(maison.appels_usb("enumeration").empty());

    const auto apercu = maison.lancer(commande({"apercu", "--help"}));
    EXPECT_NE(apercu.sortie.find("Utilisation : lumivane-badge apercu"), std::string::npos);
    // --debug belongs to envoyer alone and must not show in apercu's help.
    EXPECT_EQ(apercu.sortie.find("--debug"), std::string::npos);
}

// version prints the core's version string, and programmes lists the stored programmes by name
// without extension.
TEST_F(UsageOutil, VersionEtProgrammesEnregistres) {
    const auto version = maison.lancer(commande({"version"}));
    EXPECT_EQ(version.statut, 0);
    EXPECT_EQ(version.sortie, std::string(noyau::VERSION) + "\n");

    // notes.txt and X.JSON are expected to be left out of the list, as is the session file written
    // next.
    for (const char* nom :
         {"zoo.json", "Été.json", "10.json", "2.json", "Abc.json", "notes.txt", "X.JSON"})
        maison.ecrire(maison.dossier_programmes() / nom, R"({"messages": []})");
    maison.ecrire(maison.fichier_session(), R"({"messages": []})");
    const auto liste = maison.lancer(commande({"programmes"}));
    EXPECT_EQ(liste.statut, 0);
    // The expected order matches a plain byte-wise ordering of the UTF-8 names: "10" before "2",
    // upper case before lower case, and "Été", whose first byte is above ASCII, last.
    EXPECT_EQ(liste.sortie, "10\n2\nAbc\nzoo\nÉté\n");
    EXPECT_EQ(liste.erreur, "");
}

// A relative XDG_DATA_HOME is not used; the programmes folder is taken under the home folder's
// .local/share instead.
TEST_F(UsageOutil, XdgDataHomeRelatifIgnoreAuProfitDuDossierPersonnel) {
    const fs::path personnel = noyau::chemin_dossier_programmes(
        maison.racine() / "maison" / ".local" / "share" / noyau::IDENTIFIANT);
    // Stored where the home-based path leads, so it is the one expected in the list.
    maison.ecrire(personnel / "Chez moi.json", R"({"messages": []})");
    // What a relative XDG_DATA_HOME would name from the tool's working folder.
    maison.ecrire(
        noyau::chemin_dossier_programmes(maison.racine() / "relatif" / noyau::IDENTIFIANT) /
            "Leurre.json",
        R"({"messages": []})");
    // The value is relative; listing only "Chez moi" shows the decoy under "relatif" was never
    // read.
    maison.variable("XDG_DATA_HOME", "relatif");
    const auto liste = maison.lancer(commande({"programmes"}));
    EXPECT_EQ(liste.statut, 0);
    EXPECT_EQ(liste.sortie, "Chez moi\n");
    EXPECT_EQ(liste.erreur, "");
}

// A write failure on standard output must turn a successful command into status 1 with its own
// sentence on standard error.
TEST_F(UsageOutil, SortieStandardFermeeOuPleineEstUnEchec) {
    // The test needs /dev/full, which fails every write; where it cannot be opened the test is
    // skipped.
    const int plein = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (plein < 0) GTEST_SKIP() << "/dev/full absent";
    ::close(plein);
    // The shell is not involved: the redirection is the file action of the spawn.
    const auto issue = maison.lancer_vers(commande({"version"}), "/dev/full");
    EXPECT_EQ(issue.statut, 1);
    EXPECT_EQ(issue.erreur, "Écriture impossible sur la sortie standard.\n");
}

}  // namespace
}  // namespace outil::essai
