// The command table: dispatch, argument decoding and the engine's own commands.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "commandes.hpp"
#include "hote_essai.hpp"

namespace noyau {
namespace {

using moteur::Json;

// A message whose picture is `largeur` lit columns, drawn as it is (scrolling effect),
// so that it needs exactly ⌈largeur / 8⌉ blocks.
Json image(std::size_t largeur, bool actif = true) {
    // `actif` false marks a message left out of the send: `capacite` counts it as 0 blocks.
    return Json{
        {"contenu", {{"type", "image"}, {"lignes", Json::array({std::string(largeur, '#')})}}},
        {"effet", "gauche"},
        {"actif", actif}};
}

Json programme(Json messages) {
    return Json{{"nom", "essai"}, {"messages", std::move(messages)}};
}

// Each test gets a fresh host with its own temporary folders. `contexte` binds that host and the
// badge tracker, and the members are declared in this order so both exist before it. `table` is
// the application's full table.
class Commandes : public ::testing::Test {
  protected:
    essai::HoteEssai hote;
    SuiviBadge badge;
    Contexte contexte{hote, badge};
    TableCommandes table = table_commandes();
};

// A table of one spy command per argument list, to watch the dispatcher alone.
class Aiguillage : public Commandes {
  protected:
    // What the spies were given.
    struct Recus {
        std::optional<moteur::Message> message;
        std::optional<moteur::Programme> programme;
        bool debug = false;
        std::string nom;
        std::string chemin;
    };

    // Counts bodies run by any spy; the refusal tests check it is still 0.
    int appels = 0;
    Recus recus;
    TableCommandes espion;

    // Each spy lists its argument decoders in the order its body takes the decoded values. The
    // dispatcher decodes them in that order before running the body.
    void SetUp() override {
        espion.ajouter("rendre", commande(
                                     Execution::Immediate,
                                     [this](Contexte&, const moteur::Message& message) {
                                         recus.message = message;
                                         return fait();
                                     },
                                     argument::message));
        espion.ajouter("envoyer",
                       commande(
                           Execution::Tache,
                           [this](Contexte&, const moteur::Programme& programme, bool debug) {
                               recus.programme = programme;
                               recus.debug = debug;
                               return fait();
                           },
                           argument::programme, argument::debug));
        espion.ajouter("exporter_fichier", commande(
                                               Execution::Immediate,
                                               [this](Contexte&, const std::string& chemin,
                                                      const moteur::Programme& programme) {
                                                   recus.chemin = chemin;
                                                   recus.programme = programme;
                                                   return fait();
                                               },
                                               argument::chemin, argument::programme));
        espion.ajouter("supprimer_programme", commande(
                                                  Execution::Immediate,
                                                  [this](Contexte&, const std::string& nom) {
                                                      recus.nom = nom;
                                                      return fait();
                                                  },
                                                  argument::nom));
    }

    // Every spy body ends here, so one counter covers all of them.
    Resultat fait() {
        ++appels;
        return Json("fait");
    }
};

// Names are compared exactly: case, a trailing space and the empty name are all refused. Braces
// are quoted literally and never filled in.
TEST_F(Aiguillage, NomInconnuRejeteSansExecuterDeCorps) {
    // A name that looks like a place of the sentence is shown as it is.
    for (const char* nom : {"inconnue", "Rendre", "RENDRE", "rendre ", "", "{1}", "{2} {1}"}) {
        SCOPED_TRACE(nom);
        const Resultat resultat = espion.executer(nom, Json::object(), contexte);
        ASSERT_FALSE(resultat.has_value());
        EXPECT_EQ(resultat.error(), std::string("Commande inconnue : « ") + nom + " ».");
    }
    EXPECT_EQ(appels, 0);
    // `trouver` gives no command for an unknown name and otherwise the command with its kind of
    // execution.
    EXPECT_EQ(espion.trouver("Rendre"), nullptr);
    ASSERT_NE(espion.trouver("envoyer"), nullptr);
    EXPECT_EQ(espion.trouver("envoyer")->execution, Execution::Tache);
}

struct CasArgument {
    const char* nom;
    const char* commande;
    Json arguments;
    const char* cle_rejetee;
};

// The key named is the first argument in the command's order that fails. Arguments that are null
// or an array count as lacking the first argument. A failing argument stops the call before the
// body, so `appels` stays 0.
TEST_F(Aiguillage, ArgumentManquantOuInvalideRejeteSansExecuterLeCorps) {
    const Json message_ok = image(3);
    const Json programme_ok = programme(Json::array({message_ok}));
    const CasArgument cas[] = {
        {"message absent", "rendre", Json::object(), "message"},
        {"arguments null", "rendre", Json(), "message"},
        {"arguments en tableau", "rendre", Json::array({message_ok}), "message"},
        {"message null", "rendre", {{"message", nullptr}}, "message"},
        {"message texte", "rendre", {{"message", "Bonjour"}}, "message"},
        {"effet en capitale",
         "rendre",
         {{"message", {{"contenu", {{"type", "texte"}, {"texte", "a"}}}, {"effet", "Gauche"}}}},
         "message"},
        {"effet inconnu", "rendre", {{"message", {{"effet", "spirale"}}}}, "message"},
        {"vitesse hors bornes", "rendre", {{"message", {{"vitesse", 256}}}}, "message"},
        {"programme sans messages",
         "envoyer",
         {{"programme", {{"nom", "x"}}}, {"debug", true}},
         "programme"},
        {"les deux invalides : le premier est nommé",
         "envoyer",
         {{"programme", 3}, {"debug", "oui"}},
         "programme"},
        {"debug en texte", "envoyer", {{"programme", programme_ok}, {"debug", "true"}}, "debug"},
        {"debug absent", "envoyer", {{"programme", programme_ok}}, "debug"},
        {"chemin en nombre",
         "exporter_fichier",
         {{"chemin", 1}, {"programme", programme_ok}},
         "chemin"},
        {"programme absent après le chemin",
         "exporter_fichier",
         {{"chemin", "/tmp/a.json"}},
         "programme"},
        {"nom null", "supprimer_programme", {{"nom", nullptr}}, "nom"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const Resultat resultat = espion.executer(c.commande, c.arguments, contexte);
        ASSERT_FALSE(resultat.has_value());
        EXPECT_EQ(resultat.error(), std::string("Argument « ") + c.cle_rejetee +
                                        " » manquant ou invalide pour la commande « " + c.commande +
                                        " ».");
    }
    EXPECT_EQ(appels, 0);
}

// "inconnu" is ignored, and so is "debug", which `exporter_fichier` does not take, even though 17
// is no boolean. The inactive message survives decoding with `actif` false.
TEST_F(Aiguillage, ArgumentsDecodesEtMembresInconnusIgnores) {
    const Json arguments = {{"chemin", "/tmp/programme.json"},
                            {"programme", programme(Json::array({image(3), image(9, false)}))},
                            {"inconnu", {1, 2, 3}},
                            {"debug", 17}};
    const Resultat resultat = espion.executer("exporter_fichier", arguments, contexte);
    ASSERT_TRUE(resultat.has_value());
    EXPECT_EQ(*resultat, Json("fait"));
    EXPECT_EQ(appels, 1);
    EXPECT_EQ(recus.chemin, "/tmp/programme.json");
    ASSERT_TRUE(recus.programme.has_value());
    EXPECT_EQ(recus.programme->nom, "essai");
    ASSERT_EQ(recus.programme->messages.size(), 2u);
    EXPECT_FALSE(recus.programme->messages[1].actif);

    // A programme without messages passes the decoder; refusing it is left to the command.
    ASSERT_TRUE(espion.executer(
        "envoyer", {{"programme", programme(Json::array())}, {"debug", true}}, contexte));
    EXPECT_TRUE(recus.debug);
    ASSERT_TRUE(espion.executer("supprimer_programme", {{"nom", "Fête"}}, contexte));
    EXPECT_EQ(recus.nom, "Fête");
}

// The exception's own text ("disque") never reaches the page: only the internal-error phrase
// naming the command does.
TEST_F(Aiguillage, ExceptionDuCorpsRenduePhraseInterne) {
    espion.ajouter("lister_programmes", commande(Execution::Immediate, [](Contexte&) -> Resultat {
                       throw std::runtime_error("disque");
                   }));
    const Resultat resultat = espion.executer("lister_programmes", Json::object(), contexte);
    ASSERT_FALSE(resultat.has_value());
    EXPECT_EQ(resultat.error(), "Erreur interne pendant la commande « lister_programmes ».");
}

// The page's argument text: what cannot be read becomes null, and the command then names
// its first argument, as for any undecodable argument.
TEST_F(Commandes, TexteDesArguments) {
    // With a repeated key, the last value wins.
    EXPECT_EQ(lire_arguments(R"({"nom":"a","nom":"b"})").dump(), R"({"nom":"b"})");
    // `long_` exceeds `TAILLE_MAX_ARGUMENTS` by its surrounding JSON. `profond` nests 200 arrays.
    // `nul` is 13 bytes: the 11 of `{"nom":"a"}`, a NUL, then "x".
    const std::string long_ = R"({"nom":")" + std::string(TAILLE_MAX_ARGUMENTS, 'x') + "\"}";
    const std::string profond =
        R"({"nom":"a","x":)" + std::string(200, '[') + std::string(200, ']') + "}";
    // Up to a NUL byte the text is a good argument; the JSON library alone would stop there.
    const std::string nul("{\"nom\":\"a\"}\0x", 13);
    // Also refused: an unclosed object and text after the object. Each unreadable text becomes
    // null, and `charger_programme` then reports its "nom" argument.
    for (const std::string& texte : {std::string("{"), std::string("{} x"), long_, profond, nul}) {
        EXPECT_TRUE(lire_arguments(texte).is_null()) << texte.substr(0, 40);
        const auto refus = table.executer("charger_programme", lire_arguments(texte), contexte);
        ASSERT_FALSE(refus.has_value());
        EXPECT_EQ(refus.error(),
                  "Argument « nom » manquant ou invalide pour la commande « charger_programme ».");
    }
}

// `version` decodes no argument, so null, an array or foreign members all give "1.0.0". The name
// is still matched with its case.
TEST_F(Commandes, VersionQuelsQueSoientLesArguments) {
    for (const Json& arguments : {Json::object(), Json(), Json{{"message", 1}}, Json::array({1})}) {
        SCOPED_TRACE(arguments.dump());
        const Resultat resultat = table.executer("version", arguments, contexte);
        ASSERT_TRUE(resultat.has_value());
        EXPECT_EQ(*resultat, Json("1.0.0"));
    }
    EXPECT_FALSE(table.executer("Version", Json::object(), contexte).has_value());
}

// A text far longer than the page makes is refused before any rendering: the interface
// thread is never held by one argument.
TEST_F(Commandes, TexteTropLongRefuseAvantLeRendu) {
    // Two million characters in the large font. `rendre` and `capacite` both refuse the argument
    // itself, so neither gets to render it.
    const Json message = {
        {"contenu", {{"type", "texte"}, {"texte", std::string(2000000, 'W')}, {"police", "grand"}}},
        {"effet", "fixe"}};
    const Resultat rendu = table.executer("rendre", {{"message", message}}, contexte);
    ASSERT_FALSE(rendu.has_value());
    EXPECT_EQ(rendu.error(),
              "Argument « message » manquant ou invalide pour la commande « rendre ».");
    const Resultat capacite =
        table.executer("capacite", {{"programme", programme(Json::array({message}))}}, contexte);
    ASSERT_FALSE(capacite.has_value());
    EXPECT_EQ(capacite.error(),
              "Argument « programme » manquant ou invalide pour la commande « capacite ».");
}

TEST_F(Commandes, ToutesLesCommandesDuMoteurSontImmediates) {
    for (const char* nom : {"rendre", "capacite", "rapports_debug", "version"}) {
        SCOPED_TRACE(nom);
        const Commande* commande = table.trouver(nom);
        ASSERT_NE(commande, nullptr);
        EXPECT_EQ(commande->execution, Execution::Immediate);
    }
}

// Row 0 is the picture and rows 1 to 10 are unlit, 11 rows in all. `mot_coupe` is null. Comparing
// the dumps also checks key order and value types.
TEST_F(Commandes, RendreDonneLeRenduDansLOrdre) {
    const Resultat resultat = table.executer("rendre", {{"message", image(10)}}, contexte);
    ASSERT_TRUE(resultat.has_value());
    // Rows 1 to 10 of a one-row drawing are unlit, as wide as the picture.
    Json lignes = Json::array({std::string(10, '#')});
    for (int r = 1; r < 11; ++r) lignes.push_back(std::string(10, '.'));
    EXPECT_EQ(resultat->dump(),
              Json({{"largeur", 10}, {"lignes", lignes}, {"mot_coupe", nullptr}}).dump());
}

// 24 columns give 3 blocks and 1 column gives 1. The inactive message gives 0, and the list is
// padded with zeros to eight messages. 4 of 64 blocks is 6.25 %, shown as 6 %.
TEST_F(Commandes, CapaciteNormaliseAHuitMessages) {
    const Json arguments = {
        {"programme", programme(Json::array({image(24), image(40, false), image(1)}))}};
    const Resultat resultat = table.executer("capacite", arguments, contexte);
    ASSERT_TRUE(resultat.has_value());
    EXPECT_EQ(
        resultat->dump(),
        R"({"blocs":[3,0,1,0,0,0,0,0],"total":4,"max":64,"texte":"6 % · encore ≈ 80 caractères"})");
}

// 400 / 8 = 50 blocks and 160 / 8 = 20, 70 in all above the 64 of memory. The figures still come
// back, with "trop long !" as the text instead of an error.
TEST_F(Commandes, CapaciteAuDelaDeLaMemoireNeRejettePas) {
    const Json arguments = {{"programme", programme(Json::array({image(400), image(160)}))}};
    const Resultat resultat = table.executer("capacite", arguments, contexte);
    ASSERT_TRUE(resultat.has_value());
    EXPECT_EQ(resultat->dump(),
              R"({"blocs":[50,20,0,0,0,0,0,0],"total":70,"max":64,"texte":"trop long !"})");
}

// Both messages give nothing to send, one being inactive and the other zero columns wide, so the
// encoder's empty-programme phrase comes back. The 70-block programme gets the memory phrase.
TEST_F(Commandes, RapportsDebugRefusesParLEncodeur) {
    const Resultat vide = table.executer(
        "rapports_debug", {{"programme", programme(Json::array({image(30, false), image(0)}))}},
        contexte);
    ASSERT_FALSE(vide.has_value());
    EXPECT_EQ(vide.error(),
              "Aucun message à envoyer. Écrivez un texte et cochez « Envoyer » sur au moins un "
              "message.");

    const Resultat trop_long =
        table.executer("rapports_debug",
                       {{"programme", programme(Json::array({image(400), image(160)}))}}, contexte);
    ASSERT_FALSE(trop_long.has_value());
    EXPECT_EQ(trop_long.error(),
              "Vos messages sont trop longs pour la mémoire du badge (environ 80 caractères au "
              "total pour les 8 messages). Raccourcissez-les ou décochez « Envoyer » sur un "
              "message.");
}

// The reports' text alone: no send is started, no journal folder is made under the local root, and
// no event reaches the page.
TEST_F(Commandes, RapportsDebugDonneLeTexteDesRapportsSansEnTete) {
    const Resultat resultat = table.executer(
        "rapports_debug", {{"programme", programme(Json::array({image(16)}))}}, contexte);
    ASSERT_TRUE(resultat.has_value());
    ASSERT_TRUE(resultat->is_string());
    const std::string texte = resultat->get<std::string>();
    EXPECT_TRUE(texte.starts_with("Rapport  1 :")) << texte;
    EXPECT_NE(texte.find("Rapport  2 :"), std::string::npos);
    EXPECT_EQ(texte.find("MODE DEBUG"), std::string::npos);
    EXPECT_FALSE(badge.envoi_en_cours());
    EXPECT_FALSE(std::filesystem::exists(hote.racine() / "local"));  // no journal line
    EXPECT_TRUE(hote.evenements().empty());
}

}  // namespace
}  // namespace noyau
