// The badge series of both fronts: its checks before anything (preparer_serie, each refusal
// of its kind), and the window's commands against the stand-in hidapi library: the loop
// driven to its end, and a stop.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "badge_essai.hpp"
#include "commandes.hpp"
#include "commandes_serie.hpp"
#include "hote_essai.hpp"
#include "moteur/modele.hpp"

namespace noyau {
namespace {

namespace fs = std::filesystem;
using moteur::Json;
using namespace std::chrono_literals;

// A scenario line for badge_usb that makes it report one plugged device. Tests that pass it expect
// the series to find a badge and open it once for the send; without it the series keeps searching.
constexpr const char* BADGE = "appareil 0483 5750 /dev/hidraw3";

// Builds a programme with one text message per string, in the given order, and returns it as JSON,
// the form the commands receive. Placeholders such as {nom} stay in the text so the series can
// fill them from the list's columns.
Json modele(std::vector<std::string> textes) {
    moteur::Programme programme{"modèle", {}};
    for (auto& t : textes) {
        moteur::Message m;
        m.contenu = moteur::Texte{std::move(t)};
        programme.messages.push_back(std::move(m));
    }
    return moteur::vers_json(programme);
}

// Each test gets a fresh host root, a device scenario under that root, a badge tracker, a stop
// flag and the command table. Declaration order matters because members are built in that order:
// badge_usb needs hote.racine(), and contexte refers to hote, badge and arret.
class CommandesSerie : public ::testing::Test {
  protected:
    // Forwards the lines to badge_usb. An empty scenario shows no device, so a started series
    // stays in its wait between searches until it is stopped.
    void scenario(const std::vector<std::string>& lignes) { badge_usb.scenario(lignes); }

    // Each call overwrites the same liste.csv under the host root. This is how the tests change a
    // file after it was checked: the path stays the same and only the bytes differ.
    std::string liste(const std::string& contenu) {
        const fs::path chemin = hote.racine() / "liste.csv";
        std::ofstream(chemin) << contenu;
        return chemin.string();
    }

    // The series of the list as the file holds it now (as the window starts it right after
    // its check), or of the bytes whose fingerprint is given.
    Resultat serie(const Json& programme, const std::string& chemin, std::size_t depuis,
                   std::optional<std::string> empreinte = std::nullopt) {
        // With no fingerprint given, it is taken from the file's current bytes, so the call
        // matches a check made just now. Passing the fingerprint of an earlier check instead makes
        // any later rewrite of the file show up as a change.
        if (!empreinte) {
            std::ifstream fichier(chemin, std::ios::binary);
            empreinte = empreinte_liste(std::string(std::istreambuf_iterator<char>(fichier), {}));
        }
        return table.executer("serie",
                              Json{{"programme", programme},
                                   {"chemin", chemin},
                                   {"depuis", depuis},
                                   {"empreinte", *empreinte}},
                              contexte);
    }

    // The "serie" events, as genre and sentence.
    std::vector<std::pair<std::string, std::string>> consignes() const {
        // Only "serie" events are kept, in the order the host recorded them, so tests can compare
        // the whole sequence of steps.
        std::vector<std::pair<std::string, std::string>> vues;
        for (const auto& [nom, charge] : hote.evenements())
            if (nom == "serie") vues.emplace_back(charge["genre"], charge["phrase"]);
        return vues;
    }

    std::size_t evenements(const std::string& nom) const {
        std::size_t n = 0;
        // The comparison yields a bool, which adds 0 or 1 to the count.
        for (const auto& evenement : hote.evenements()) n += evenement.first == nom;
        return n;
    }

    std::string journal() const {
        // Reads the log under local/IDENTIFIANT/logs. If the file does not exist the stream fails
        // and the result is an empty string, so a find on it gives npos.
        std::ifstream fichier(hote.racine() / "local" / IDENTIFIANT / "logs" / "journal.txt");
        return {std::istreambuf_iterator<char>(fichier), {}};
    }

    // Counts the lines of badge_usb's log that contain " ouverture ". A count of 0 shows nothing
    // reached the device; a count of 1 shows exactly one send was opened.
    std::size_t ouvertures_usb() const {
        std::ifstream fichier(badge_usb.journal_usb());
        std::size_t n = 0;
        for (std::string ligne; std::getline(fichier, ligne);)
            n += ligne.find(" ouverture ") != std::string::npos;
        return n;
    }

    essai::HoteEssai hote;
    essai::BadgeEssai badge_usb{hote.racine()};
    SuiviBadge badge;
    ArretSerie arret;
    // The stop flag is passed by address through the context. A series running on another thread
    // and an arreter_serie call on the test thread therefore share the same flag.
    Contexte contexte{hote, badge, nullptr, &arret};
    TableCommandes table = table_commandes();
};

TEST_F(CommandesSerie, LaVerificationDonneLaListeEtLesPlacesOuCeQuiLaRefuse) {
    // A long list is read and checked away from the window's interface thread.
    EXPECT_EQ(table.trouver("verifier_serie")->execution, Execution::Tache);
    const std::string bonne = liste("nom;ville\nAlice;Lyon\nBob;Nantes\n");
    // On success the check returns the columns, the rows, the placeholders the messages use, a
    // label per row built from the first message ("Bonjour {nom}" gives "Bonjour Alice"), and a
    // null refus.
    const auto vue = table.executer(
        "verifier_serie",
        Json{{"programme", modele({"Bonjour {nom}", "{ville}"})}, {"chemin", bonne}}, contexte);
    ASSERT_TRUE(vue.has_value()) << vue.error();
    EXPECT_EQ((*vue)["colonnes"], Json::array({"nom", "ville"}));
    EXPECT_EQ((*vue)["rangees"], Json::parse(R"([["Alice","Lyon"],["Bob","Nantes"]])"));
    EXPECT_EQ((*vue)["places"], Json::array({"nom", "ville"}));
    EXPECT_EQ((*vue)["libelles"], Json::array({"Bonjour Alice", "Bonjour Bob"}));
    EXPECT_TRUE((*vue)["refus"].is_null());

    struct Cas {
        const char* nom;
        std::optional<std::string> contenu;  // nothing: no file at all
        std::vector<std::string> textes;
        const char* refus;  // a part of the sentence
        std::size_t rangees;
    };
    // A refused check still returns the rows it could read. For example, colonne_inconnue yields 1
    // row, and the 3000-character row yields 1 row and is quoted by its start. The empty refus of
    // liste_absente matches any sentence.
    const Cas cas[] = {
        {"colonne_inconnue", "nom\nAlice\n", {"{prenom}"}, "prenom", 1},
        {"liste_absente", std::nullopt, {"{nom}"}, "", 0},
        {"en_tete_seul", "nom\n", {"{nom}"}, "aucune ligne", 0},
        {"champs_en_trop", "nom\nAlice;x\n", {"{nom}"}, "2", 0},
        {"rangee_trop_longue", "nom\n" + std::string(3000, 'W') + "\n", {"{nom}"}, "WWW", 1},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const std::string chemin =
            c.contenu ? liste(*c.contenu) : (hote.racine() / "absente.csv").string();
        // No file was ever written at that path; removing it makes sure none is left from
        // elsewhere.
        if (!c.contenu) fs::remove(chemin);
        const auto refusee = table.executer(
            "verifier_serie", Json{{"programme", modele(c.textes)}, {"chemin", chemin}}, contexte);
        ASSERT_TRUE(refusee.has_value());
        ASSERT_TRUE((*refusee)["refus"].is_string());
        EXPECT_NE((*refusee)["refus"].get<std::string>().find(c.refus), std::string::npos)
            << (*refusee)["refus"];
        EXPECT_EQ((*refusee)["rangees"].size(), c.rangees);
        // Nothing reaches the badge before the series is started.
        const auto lancee = serie(modele(c.textes), chemin, 1);
        ASSERT_FALSE(lancee.has_value());
        EXPECT_EQ(lancee.error(), (*refusee)["refus"].get<std::string>());
    }
    // No USB opening happened across all the refused cases.
    EXPECT_EQ(ouvertures_usb(), 0u);
}

TEST_F(CommandesSerie, UnBadgeBrancheEstProgrammeEtLeDernierTermineLaSerie) {
    // With depuis 2 the series starts at Bob, so the announcement reads 2/2 and only one badge is
    // left: both programmes and a_programmer are 1. The "envoyer" step carries an empty sentence.
    scenario({BADGE});
    const auto fin = serie(modele({"{nom}"}), liste("nom\nAlice\nBob\n"), 2);
    ASSERT_TRUE(fin.has_value()) << fin.error();
    EXPECT_EQ((*fin)["programmes"], 1);
    EXPECT_EQ((*fin)["a_programmer"], 1);
    EXPECT_EQ((*fin)["phrase"], "1 badge programmé : la série est terminée.");

    const std::vector<std::pair<std::string, std::string>> attendues{
        {"annoncer", "Badge 2/2 — Bob : branchez-le."},
        {"envoyer", ""},
        {"programme", "Badge 2/2 programmé : débranchez-le."},
        {"terminer", "1 badge programmé : la série est terminée."},
    };
    EXPECT_EQ(consignes(), attendues);
    EXPECT_GT(evenements("progression"), 0u);
    const std::string lignes = journal();
    EXPECT_NE(lignes.find("envoi : terminé"), std::string::npos) << lignes;
    EXPECT_NE(lignes.find("série : badge 2/2 programmé"), std::string::npos) << lignes;
    EXPECT_EQ(ouvertures_usb(), 1u);
    // The lock was for that send only, and the series is over.
    EXPECT_FALSE(badge.envoi_en_cours());
    EXPECT_EQ(table.executer("arreter_serie", Json::object(), contexte), Json(false));
}

TEST_F(CommandesSerie, UnArretPendantLAttenteFinitLaSerieAussitot) {
    // No device is shown, so after its announcement the series loops through searches and waits.
    scenario({});
    std::optional<Resultat> fin;
    std::thread tache([&] { fin = serie(modele({"{nom}"}), liste("nom\nAlice\nBob\n"), 1); });
    const auto limite = std::chrono::steady_clock::now() + 5s;
    // The wait for the first "serie" event is bounded at 5 s so a broken series cannot hang the
    // test.
    while (consignes().empty() && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(5ms);
    // Let it settle in its wait between two searches.
    std::this_thread::sleep_for(400ms);
    // One series at a time.
    const auto seconde = serie(modele({"{nom}"}), liste("nom\nAlice\n"), 1);
    ASSERT_FALSE(seconde.has_value());
    EXPECT_EQ(seconde.error(), "Une série de badges est déjà en cours.");

    const auto arret = std::chrono::steady_clock::now();
    EXPECT_EQ(table.executer("arreter_serie", Json::object(), contexte), Json(true));
    tache.join();
    // The stop must end the series in under half of POLL_SERIE. This proves the wait between
    // searches wakes on the stop flag instead of sleeping out its full period.
    EXPECT_LT(std::chrono::steady_clock::now() - arret, POLL_SERIE / 2);

    ASSERT_TRUE(fin && fin->has_value());
    EXPECT_EQ((**fin)["programmes"], 0);
    // suivant is the badge to resume from. Nothing was programmed, so it stays at the starting
    // badge, 1.
    EXPECT_EQ((**fin)["suivant"], 1);
    // (The plural of 0 is the catalogue's: these tests load none.)
    EXPECT_TRUE((**fin)["phrase"].get<std::string>().ends_with(
        " sur 2 : la série s'est arrêtée avant le badge 1."))
        << (**fin)["phrase"];
    EXPECT_EQ(consignes().front().second, "Badge 1/2 — Alice : branchez-le.");
    EXPECT_EQ(ouvertures_usb(), 0u);
}

TEST_F(CommandesSerie, UnArretPendantUnEnvoiLeLaisseFinirPuisFinitLaSerie) {
    // delai_ecriture_ms 40 slows each write, so the stop arrives while a send is underway. The
    // loop waits for the second step, "envoyer".
    scenario({BADGE, "delai_ecriture_ms 40"});
    std::optional<Resultat> fin;
    std::thread tache([&] { fin = serie(modele({"{nom}"}), liste("nom\nAlice\nBob\n"), 1); });
    const auto limite = std::chrono::steady_clock::now() + 5s;
    while (consignes().size() < 2 && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(consignes().back().first, "envoyer");
    EXPECT_EQ(table.executer("arreter_serie", Json::object(), contexte), Json(true));
    tache.join();

    ASSERT_TRUE(fin && fin->has_value());
    // The interrupted send still completes: one badge is programmed, and the series resumes at 2.
    // The exact sequence is four steps: annoncer, envoyer, programme, terminer.
    EXPECT_EQ((**fin)["programmes"], 1);
    EXPECT_EQ((**fin)["suivant"], 2);
    const auto vues = consignes();
    ASSERT_EQ(vues.size(), 4u);
    EXPECT_EQ(vues[2].first, "programme");
    EXPECT_EQ(vues[3].first, "terminer");
    EXPECT_NE(journal().find("série : badge 1/2 programmé"), std::string::npos);
    EXPECT_NE(journal().find("envoi : terminé"), std::string::npos);
    EXPECT_EQ(ouvertures_usb(), 1u);
}

TEST_F(CommandesSerie, UnEnvoiEchoueGardeSaRangeeEtDitPourquoi) {
    // The device is found, but opening it fails with that error. The series reports the failure
    // and waits for a replug, so the test stops it after the third step.
    scenario({BADGE, "echec_ouverture Input/output error"});
    std::optional<Resultat> fin;
    std::thread tache([&] { fin = serie(modele({"{nom}"}), liste("nom\nAlice\n"), 1); });
    const auto limite = std::chrono::steady_clock::now() + 5s;
    while (consignes().size() < 3 && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(table.executer("arreter_serie", Json::object(), contexte), Json(true));
    tache.join();

    const auto vues = consignes();
    ASSERT_GE(vues.size(), 4u);
    EXPECT_EQ(vues[2].first, "echec");
    EXPECT_EQ(vues[2].second,
              "Impossible de communiquer avec le badge. Débranchez-le puis rebranchez-le. "
              "Rebranchez-le pour réessayer.");
    EXPECT_EQ(vues.back().first, "terminer");
    ASSERT_TRUE(fin && fin->has_value());
    // The failed row stays unprogrammed: programmes is 0 and suivant is still 1. No "série :
    // badge" line is logged because no badge was programmed.
    EXPECT_EQ((**fin)["programmes"], 0);
    EXPECT_EQ((**fin)["suivant"], 1);
    EXPECT_EQ(journal().find("série : badge"), std::string::npos);
}

// Each refusal has its kind, which the tool turns into its exit status; without a list, the
// template is one programme for every badge.
TEST_F(CommandesSerie, PreparerSerieDitLeGenreDeChaqueRefus) {
    using Genre = RefusSerie::Genre;
    // Turns the model's JSON back into a Programme. It dereferences without checking, since every
    // model built here is valid.
    const auto lu = [](std::vector<std::string> textes) {
        return *moteur::lire_programme(modele(std::move(textes)));
    };
    const std::string bonne = liste("nom\nAlice\nBob\n");
    const std::string sans_rangee = (hote.racine() / "sans_rangee.csv").string();
    // A list made of a header only, to reach the "aucune ligne" refusal.
    std::ofstream(sans_rangee) << "nom\n";
    // Each case pairs a request with the kind of refusal expected and a piece of its sentence.
    // Without a path, the request's second field is given as 2.
    const struct {
        const char* nom;
        moteur::Programme modele;
        DemandeSerie demande;
        Genre genre;
        const char* phrase;  // a part of the sentence
    } cas[] = {
        {"liste_absente",
         lu({"{nom}"}),
         {(hote.racine() / "non.csv").string(), {}, 1},
         Genre::ListeAbsente,
         "non.csv"},
        {"liste_sans_rangee",
         lu({"{nom}"}),
         {sans_rangee, {}, 1},
         Genre::ListeIllisible,
         "aucune ligne"},
        {"accolade_seule", lu({"{nom"}), {bonne, {}, 1}, Genre::AccoladeSeule, "accolade seule"},
        {"colonne_inconnue",
         lu({"{prenom}"}),
         {bonne, {}, 1},
         Genre::ColonneInconnue,
         "« prenom », absente de la liste. Colonnes : « nom »."},
        {"place_sans_liste",
         lu({"{nom}"}),
         {std::nullopt, 2, 1},
         Genre::ColonneInconnue,
         "aucune liste n'est donnée."},
        {"depart_au_dela",
         lu({"{nom}"}),
         {bonne, {}, 3},
         Genre::DepartAuDela,
         "La série compte 2 badges : elle ne peut pas commencer au badge 3."},
        {"rien_sans_liste", lu({""}), {std::nullopt, 2, 1}, Genre::Rangee, "Aucun message"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // preparer_serie is called directly, with no table and no device, so only its checks are
        // exercised.
        const auto plan = preparer_serie(c.modele, c.demande);
        ASSERT_FALSE(plan.has_value());
        EXPECT_EQ(plan.error().genre, c.genre);
        EXPECT_NE(plan.error().phrase.find(c.phrase), std::string::npos) << plan.error().phrase;
    }
    // With no path and no second field, a plain text is accepted. The plan has no dernier, keeps
    // depuis at 4, and holds a single line in its list.
    const auto sans_liste = preparer_serie(lu({"Bonjour"}), {std::nullopt, std::nullopt, 4});
    ASSERT_TRUE(sans_liste.has_value());
    EXPECT_FALSE(sans_liste->dernier.has_value());
    EXPECT_EQ(sans_liste->depuis, 4u);
    EXPECT_EQ(sans_liste->liste.lignes.size(), 1u);
}

TEST_F(CommandesSerie, LaBoiteRecoitLesRangeesParLotsDeLaListeVerifiee) {
    // 450 rows: the check answers the first lot and the count, the table asks for the others.
    std::string texte = "nom\n";
    // Rows are named N1 to N450, so each row's name gives its 1-based position.
    for (int k = 1; k <= 450; ++k) texte += "N" + std::to_string(k) + "\n";
    const std::string chemin = liste(texte);
    const Json programme = modele({"Bonjour {nom}"});
    const auto vue = table.executer("verifier_serie",
                                    Json{{"programme", programme}, {"chemin", chemin}}, contexte);
    ASSERT_TRUE(vue.has_value()) << vue.error();
    EXPECT_EQ((*vue)["nombre_rangees"], 450);
    // The first lot has exactly LOT_RANGEES_SERIE rows; index 199 holds N200. The next lot
    // therefore starts at 201.
    ASSERT_EQ((*vue)["rangees"].size(), LOT_RANGEES_SERIE);
    EXPECT_EQ((*vue)["rangees"][199], Json::array({"N200"}));
    EXPECT_EQ((*vue)["libelles"][0], "Bonjour N1");

    EXPECT_EQ(table.trouver("rangees_serie")->execution, Execution::Tache);
    const auto lot = [&](std::size_t depuis) {
        return table.executer("rangees_serie",
                              Json{{"programme", programme},
                                   {"chemin", chemin},
                                   {"depuis", depuis},
                                   {"empreinte", (*vue)["empreinte"]}},
                              contexte);
    };
    // depuis counts rows from 1, so lot(201) opens on N201, and its labels are built from that row
    // as well.
    const auto deuxieme = lot(201);
    ASSERT_TRUE(deuxieme.has_value()) << deuxieme.error();
    ASSERT_EQ((*deuxieme)["rangees"].size(), LOT_RANGEES_SERIE);
    EXPECT_EQ((*deuxieme)["rangees"][0], Json::array({"N201"}));
    EXPECT_EQ((*deuxieme)["libelles"][0], "Bonjour N201");
    const auto dernier = lot(401);
    ASSERT_TRUE(dernier.has_value()) << dernier.error();
    // The last lot, 401 to 450, holds the remaining 50 rows. A start just past the end returns an
    // empty lot rather than an error.
    ASSERT_EQ((*dernier)["rangees"].size(), 50u);
    EXPECT_EQ((*dernier)["rangees"][49], Json::array({"N450"}));
    EXPECT_TRUE((*lot(451))["rangees"].empty());

    // The file changed since it was shown: no row of the new one reaches the table.
    liste("nom\nZoé\n");
    // The fingerprint from the check no longer matches the rewritten bytes, so the lot is refused
    // instead of mixing rows from two files.
    const auto change = lot(201);
    ASSERT_FALSE(change.has_value());
    EXPECT_NE(change.error().find("La liste a changé"), std::string::npos) << change.error();
}

TEST_F(CommandesSerie, UneListeChangeeDepuisSaVerificationEstRefuseeSansRienEnvoyer) {
    scenario({BADGE});
    const Json programme = modele({"{nom}"});
    const std::string chemin = liste("nom\nAlice\nBob\n");
    const auto vue = table.executer("verifier_serie",
                                    Json{{"programme", programme}, {"chemin", chemin}}, contexte);
    ASSERT_TRUE(vue.has_value()) << vue.error();
    const std::string empreinte = (*vue)["empreinte"];
    // The check's fingerprint is empreinte_liste of the file's exact bytes: 16 hex digits, 64
    // bits.
    EXPECT_EQ(empreinte, empreinte_liste("nom\nAlice\nBob\n"));
    EXPECT_EQ(empreinte.size(), 16u);

    // Same rows count, one name changed; then one byte added at the end.
    for (const char* autre : {"nom\nZoé\nBob\n", "nom\nAlice\nBob\n\n"}) {
        SCOPED_TRACE(autre);
        liste(autre);
        const auto refus = serie(programme, chemin, 1, empreinte);
        ASSERT_FALSE(refus.has_value());
        EXPECT_EQ(refus.error(),
                  "La liste a changé depuis qu'elle a été vérifiée : rien n'a été envoyé. "
                  "Choisissez-la à nouveau pour voir ses lignes.");
    }
    EXPECT_EQ(ouvertures_usb(), 0u);
    EXPECT_TRUE(consignes().empty());

    // The same bytes written back: the rows checked are the rows sent.
    liste("nom\nAlice\nBob\n");
    // Writing the same bytes back gives the same fingerprint, so the series is accepted. Starting
    // at 2, it programs Bob alone.
    const auto fin = serie(programme, chemin, 2, empreinte);
    ASSERT_TRUE(fin.has_value()) << fin.error();
    EXPECT_EQ((*fin)["programmes"], 1);
    EXPECT_EQ(ouvertures_usb(), 1u);
    // A refused check answers no fingerprint, and the window's series needs one.
    const auto refusee = table.executer(
        "verifier_serie", Json{{"programme", modele({"{prenom}"})}, {"chemin", chemin}}, contexte);
    ASSERT_TRUE(refusee.has_value());
    EXPECT_TRUE((*refusee)["empreinte"].is_null());
    // A serie call with no fingerprint is refused even though the list and model are valid.
    EXPECT_FALSE(table
                     .executer("serie",
                               Json{{"programme", programme}, {"chemin", chemin}, {"depuis", 1}},
                               contexte)
                     .has_value());
}

TEST(EmpreinteListe, DonneLeFnv1aDe64BitsEnHexadecimal) {
    // The published FNV-1a 64 values of "" and "a".
    EXPECT_EQ(empreinte_liste(""), "cbf29ce484222325");
    EXPECT_EQ(empreinte_liste("a"), "af63dc4c8601ec8c");
    // A one-character change gives a different fingerprint.
    EXPECT_NE(empreinte_liste("nom\nAlice\n"), empreinte_liste("nom\nAlicf\n"));
}

// An event's list is never refused for being long: past 1 MiB it is read, a huge value is
// refused by the badge's measure alone, and only past the list's limit is it too big.
TEST_F(CommandesSerie, UneListeLongueEstLueEtUneTropGrandeDitSaLimite) {
    const auto lu = [](std::vector<std::string> textes) {
        return *moteur::lire_programme(modele(std::move(textes)));
    };
    // 2 MiB of notes that no message places.
    const std::string notes(2 * 1024 * 1024, 'n');
    const auto longue =
        preparer_serie(lu({"{nom}"}), {liste("nom;notes\nAlice;" + notes + "\nBob;x\n"), {}, 1});
    ASSERT_TRUE(longue.has_value()) << longue.error().phrase;
    EXPECT_EQ(longue->liste.lignes.size(), 2u);

    // A 5 MB name: the row is too long for a badge, not the list unreadable.
    const std::string nom(5'000'000, 'W');
    const auto enorme =
        preparer_serie(lu({"{nom}"}), {liste("nom;x\n\nAlice;1\n" + nom + ";2\n"), {}, 1});
    ASSERT_FALSE(enorme.has_value());
    EXPECT_EQ(enorme.error().genre, RefusSerie::Genre::Rangee);
    EXPECT_TRUE(
        enorme.error().phrase.starts_with("Ligne 4 de la liste : un message devient trop "
                                          "long avec « WWW"))
        << enorme.error().phrase.substr(0, 100);
    // The value is quoted by its start, not in full.
    EXPECT_TRUE(enorme.error().phrase.ends_with(std::string(100, 'W') + "… »."));

    // One byte past the limit, without writing it: the size alone refuses it.
    const std::string grande = liste("nom\nAlice\n");
    // Growing the file to one byte past TAILLE_MAX_LISTE makes it too big. The refusal names the
    // path and the 64 Mio limit.
    fs::resize_file(grande, TAILLE_MAX_LISTE + 1);
    const auto trop = preparer_serie(lu({"{nom}"}), {grande, {}, 1});
    ASSERT_FALSE(trop.has_value());
    EXPECT_EQ(trop.error().genre, RefusSerie::Genre::ListeIllisible);
    EXPECT_EQ(trop.error().phrase,
              "La liste « " + grande + " » est trop grande : une liste peut faire au plus 64 Mio.");
}

TEST_F(CommandesSerie, UnDepartAuDelaDeLaListeEstRefuse) {
    // A one-row list refused with depuis 2 uses the singular "1 badge" in its sentence.
    const auto refus = serie(modele({"{nom}"}), liste("nom\nAlice\n"), 2);
    ASSERT_FALSE(refus.has_value());
    EXPECT_EQ(refus.error(), "La série compte 1 badge : elle ne peut pas commencer au badge 2.");
    // depuis 0 is refused.
    const auto zero = table.executer(
        "serie", Json{{"programme", modele({"{nom}"})}, {"chemin", "x"}, {"depuis", 0}}, contexte);
    EXPECT_FALSE(zero.has_value());
}

}  // namespace
}  // namespace noyau
