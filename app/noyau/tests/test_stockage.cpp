// Programme storage through the command table: the name a programme is stored under, the
// folder listing, strict reading, import and export, and writes that replace a file only
// when complete.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "commandes.hpp"
#include "fichiers_essai.hpp"
#include "hote_essai.hpp"
#include "stockage.hpp"
#include "stockage_essai.hpp"

namespace noyau {
namespace {

namespace fs = std::filesystem;
using moteur::Json;

fs::path u8(std::string_view texte) {
    return fs::path(std::u8string(texte.begin(), texte.end()));
}

using essai::contenu_dossier;
using essai::echec;
using essai::ecrire_texte;
using essai::FICHIER_SESSION;
using essai::lire_texte;
using essai::normalise;
using essai::programme;
using essai::Stockage;
using essai::texte;

// A file whose "nom" member tells which file was read.
std::string fichier_nomme(std::string_view nom) {
    return R"({"nom": ")" + std::string(nom) + R"(", "messages": []})";
}

const std::string ILLISIBLE = "Fichier illisible.";
const std::string INTROUVABLE = "Fichier introuvable.";
const std::string PAS_UN_PROGRAMME = "Ce fichier n'est pas un programme Lumivane LED Badge.";
const std::string ENREGISTREMENT = "Enregistrement impossible.";

// ---------------------------------------------------------------- saving

TEST_F(Stockage, EnregistrerEcritLaFormeIndenteeSousLeNomDeFichier) {
    const auto p = programme("Salon 2026", {texte("Été ♥", 0)});
    ASSERT_EQ(enregistrer(p), Json("Salon 2026"));
    // Written as received (one message, vitesse 0), indented, without a final newline.
    EXPECT_EQ(lire_texte(dossier() / "Salon 2026.json"),
              R"({
  "nom": "Salon 2026",
  "messages": [
    {
      "contenu": {
        "type": "texte",
        "texte": "Été ♥",
        "police": "standard"
      },
      "effet": "gauche",
      "vitesse": 0,
      "clignotement": false,
      "bordure": false,
      "actif": true
    }
  ]
})");
    // Read back: eight messages, the first with the slowest real speed.
    const auto relu = charger("Salon 2026");
    ASSERT_TRUE(relu) << relu.error();
    auto attendu = normalise(p);
    EXPECT_EQ(attendu.messages[0].vitesse, 1);
    EXPECT_EQ(*relu, moteur::vers_json(attendu));
}

TEST_F(Stockage, UnNomModifieGardeLeNomDuProgrammeDansLeFichier) {
    ASSERT_EQ(enregistrer(programme("Fête!", {texte("un")})), Json("Fête_"));
    EXPECT_EQ(contenu_dossier(dossier()), std::set<std::string>{"Fête_.json"});
    EXPECT_EQ(charger("Fête!")->at("nom"), "Fête!");

    // Another name with the same file name replaces the file.
    ASSERT_EQ(enregistrer(programme("Fête?", {texte("deux")})), Json("Fête_"));
    const auto relu = charger("Fête_");
    ASSERT_TRUE(relu);
    EXPECT_EQ(relu->at("nom"), "Fête?");
    EXPECT_EQ(relu->at("messages")[0]["contenu"]["texte"], "deux");
    EXPECT_EQ(contenu_dossier(dossier()), std::set<std::string>{"Fête_.json"});
}

TEST_F(Stockage, UnNomQuiDonneLeFichierDeSessionEstRefuse) {
    // Stored as the session file, the programme would be hidden from the list and lost at
    // the next session save.
    const auto session = programme("travail", {texte("session")});
    ASSERT_EQ(lancer("sauver_session", {{"programme", moteur::vers_json(session)}}), Json(nullptr));
    const std::string octets = lire_texte(dossier() / FICHIER_SESSION);
    for (const char* nom : {"_session", "#session", " ?session "}) {
        EXPECT_EQ(enregistrer(programme(nom, {texte("perdu")})),
                  echec("Ce nom est réservé par l'application : choisissez un autre nom."))
            << nom;
        // What the page asks before saving: nothing stored there would be replaced.
        EXPECT_EQ(lancer("fichier_programme", {{"nom", nom}}),
                  Json({{"fichier", "_session"}, {"existe", false}}))
            << nom;
    }
    EXPECT_EQ(lire_texte(dossier() / FICHIER_SESSION), octets);
    EXPECT_EQ(contenu_dossier(dossier()), std::set<std::string>{FICHIER_SESSION});
    // A name close to it is an ordinary name.
    EXPECT_EQ(enregistrer(programme("session", {})), Json("session"));
}

TEST_F(Stockage, SupprimerEnleveLeFichierEtRefuseUnNomAbsent) {
    ASSERT_TRUE(enregistrer(programme("a.b", {})));
    EXPECT_EQ(lancer("supprimer_programme", {{"nom", "a.b"}}), Json(nullptr));
    EXPECT_FALSE(fs::exists(dossier() / "a_b.json"));
    EXPECT_EQ(lancer("supprimer_programme", {{"nom", "a.b"}}), echec("Suppression impossible."));
    EXPECT_EQ(charger("absent"), echec(INTROUVABLE));
}

// ---------------------------------------------------------------- the stored name of a name

struct CasNom {
    const char* cas;
    std::string nom;
    std::string attendu;
};

TEST_F(Stockage, FichierProgrammeDonneLeNomStockeSansRienCreer) {
    const CasNom cas[] = {
        {"espaces autour rognés", "  Été / Hiver  ", "Été _ Hiver"},
        {"fraction", "½ litre", "½ litre"},
        {"émoji", "ok 🙂", "ok _"},
        {"vide", "", "Sans nom"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(lancer("fichier_programme", {{"nom", c.nom}}),
                  Json({{"fichier", c.attendu}, {"existe", false}}))
            << c.cas;
    }
    EXPECT_FALSE(fs::exists(dossier()));
}

TEST_F(Stockage, FichierProgrammeExisteQuandUnProgrammeEstStockeSousCeNom) {
    ASSERT_EQ(enregistrer(programme("Fête!", {texte("un")})), Json("Fête_"));
    ASSERT_EQ(lancer("sauver_session", {{"programme", moteur::vers_json(programme("s", {}))}}),
              Json(nullptr));
    const auto fichier = [&](std::string_view nom) {
        return lancer("fichier_programme", {{"nom", nom}});
    };
    // Another name with the same stored name would replace it.
    EXPECT_EQ(fichier("Fête?"), Json({{"fichier", "Fête_"}, {"existe", true}}));
    EXPECT_EQ(fichier("Fête"), Json({{"fichier", "Fête"}, {"existe", false}}));
    // The session file is not a programme, as in the listing.
    EXPECT_EQ(fichier("_session"), Json({{"fichier", "_session"}, {"existe", false}}));

    fs::remove(dossier() / u8("Fête_.json"));
    EXPECT_EQ(fichier("Fête?"), Json({{"fichier", "Fête_"}, {"existe", false}}));
    hote_.sans_dossiers();
    EXPECT_EQ(fichier("Fête?"), Json({{"fichier", "Fête_"}, {"existe", false}}));
}

// ---------------------------------------------------------------- listing

TEST_F(Stockage, ListeTrieeParMinusculesEnOrdreDesPointsDeCode) {
    creer_dossier();
    for (const char* nom :
         {"zoo.json", "Été.json", "10.json", "2.json", "Abc.json", "notes.txt", "X.JSON"})
        ecrire_texte(dossier() / u8(nom), R"({"messages": []})");
    ecrire_texte(dossier() / FICHIER_SESSION, R"({"messages": []})");
    EXPECT_EQ(lancer("lister_programmes"), Json({"10", "2", "Abc", "zoo", "Été"}));
}

TEST_F(Stockage, ListeSansFichiersCachesTemporairesNiNomsNonUtf8) {
    creer_dossier();
    for (const char* nom : {".json", ".lumivane-0a1b2c3d.tmp",
                            "\xFF"
                            "b.json",
                            "a.b.json"})
        ecrire_texte(dossier() / nom, "");
    EXPECT_EQ(lancer("lister_programmes"), Json({"a.b"}));
}

TEST_F(Stockage, ListeSeulementDesFichiersOrdinairesAuNomUtf8) {
    creer_dossier();
    ecrire_texte(dossier() / "fichier.json", fichier_nomme("fichier"));
    fs::create_directory(dossier() / "x.json");
    fs::create_symlink(dossier() / "fichier.json", dossier() / "lien.json");
    fs::create_symlink(dossier() / "x.json", dossier() / "lien vers dossier.json");
    fs::create_symlink(dossier() / "nulle part.json", dossier() / "pendant.json");
    ASSERT_EQ(::mkfifo((dossier() / "tube.json").c_str(), 0600), 0);
    // A name in Latin-1 next to the file its name shown with U+FFFD would map to.
    ecrire_texte(dossier() / "caf\xE9.json", fichier_nomme("latin"));
    ecrire_texte(dossier() / "caf_.json", fichier_nomme("autre"));
    // U+FFFD itself is valid UTF-8: such a name is listed and opened as any other.
    ecrire_texte(dossier() / u8("vrai \uFFFD.json"), fichier_nomme("vrai"));
    EXPECT_EQ(lancer("lister_programmes"), Json({"caf_", "fichier", "lien", "vrai \uFFFD"}));
    EXPECT_EQ(charger("lien")->at("nom"), "fichier");
    EXPECT_EQ(charger("vrai \uFFFD")->at("nom"), "vrai");

    // The Latin-1 name with its byte replaced reaches neither that file nor caf_.json.
    EXPECT_EQ(charger("caf\uFFFD"), echec(INTROUVABLE));
    EXPECT_EQ(lancer("supprimer_programme", {{"nom", "caf\uFFFD"}}),
              echec("Suppression impossible."));
    EXPECT_EQ(lire_texte(dossier() / "caf_.json"), fichier_nomme("autre"));
    EXPECT_EQ(lire_texte(dossier() / "caf\xE9.json"), fichier_nomme("latin"));
}

TEST_F(Stockage, ListeStableQuandLesMinusculesSontEgales) {
    creer_dossier();
    for (const char* nom : {"abc.json", "ABC.json", "Abc.json", "aBc.json"})
        ecrire_texte(dossier() / nom, "");
    // Equal lower-case forms come in the order the folder gives its entries.
    std::vector<std::string> ordre_du_dossier;
    DIR* flux = ::opendir(dossier().c_str());
    ASSERT_NE(flux, nullptr);
    while (const dirent* e = ::readdir(flux)) {
        const std::string nom = e->d_name;
        if (nom.ends_with(EXTENSION_PROGRAMME))
            ordre_du_dossier.push_back(nom.substr(0, nom.size() - EXTENSION_PROGRAMME.size()));
    }
    ::closedir(flux);
    EXPECT_EQ(lancer("lister_programmes"), Json(ordre_du_dossier));
}

TEST_F(Stockage, LeNomListeOuvreEtSupprimeCeFichierLa) {
    // A copy a file manager made, next to the file its name maps to.
    creer_dossier();
    ecrire_texte(dossier() / "Salon (2).json", fichier_nomme("copie"));
    ecrire_texte(dossier() / "Salon _2_.json", fichier_nomme("autre"));
    ecrire_texte(dossier() / "a.b.json", fichier_nomme("point"));
    EXPECT_EQ(lancer("lister_programmes"), Json({"a.b", "Salon (2)", "Salon _2_"}));

    EXPECT_EQ(charger("Salon (2)")->at("nom"), "copie");
    EXPECT_EQ(charger("Salon _2_")->at("nom"), "autre");
    EXPECT_EQ(charger("a.b")->at("nom"), "point");

    EXPECT_EQ(lancer("supprimer_programme", {{"nom", "Salon (2)"}}), Json(nullptr));
    EXPECT_EQ(lancer("lister_programmes"), Json({"a.b", "Salon _2_"}));
    // Once the copy is gone, its name leads to the file a save under it writes.
    EXPECT_EQ(charger("Salon (2)")->at("nom"), "autre");
}

TEST_F(Stockage, UnNomQuiNEstPasUnNomDEntreeSuitLeNomDeFichier) {
    // Each name below, put before ".json", would designate the planted file; it must be
    // read from the file its mapped name gives instead, which does not exist.
    const struct {
        const char* cas;
        std::string nom;
        fs::path plante;  // relative to the programmes folder
    } cas[] = {
        {"remonte d'un dossier", "../dehors", "../dehors.json"},
        {"sous-dossier", "sous/x", "sous/x.json"},
        {"octet NUL", std::string("x\0", 2), "x"},
        {"point", ".", "..json"},
        {"point point", "..", "...json"},
    };
    creer_dossier();
    fs::create_directory(dossier() / "sous");
    for (const auto& c : cas) {
        ecrire_texte(dossier() / c.plante, fichier_nomme("planté"));
        EXPECT_EQ(charger(c.nom), echec(INTROUVABLE)) << c.cas;
        EXPECT_EQ(lancer("supprimer_programme", {{"nom", c.nom}}), echec("Suppression impossible."))
            << c.cas;
        EXPECT_TRUE(fs::exists(dossier() / c.plante)) << c.cas;
    }
}

TEST_F(Stockage, DossierSupprimeEnCoursDeRouteEstRecree) {
    ASSERT_EQ(lancer("lister_programmes"), Json::array());
    fs::remove_all(*hote_.dossier_itinerant());
    EXPECT_EQ(lancer("lister_programmes"), Json::array());
    EXPECT_TRUE(fs::is_directory(dossier()));
}

// ---------------------------------------------------------------- reading files

struct CasFichier {
    const char* cas;
    std::string contenu;
    std::string phrase;
};

TEST_F(Stockage, FichiersRefuses) {
    const std::string valide = R"({"messages": []})";
    const CasFichier cas[] = {
        {"objet vide", "{}", PAS_UN_PROGRAMME},
        {"tableau", "[]", PAS_UN_PROGRAMME},
        {"fichier vide", "", PAS_UN_PROGRAMME},
        {"espaces seuls", " \n", PAS_UN_PROGRAMME},
        {"marque d'ordre des octets", "\xEF\xBB\xBF" + valide, PAS_UN_PROGRAMME},
        {"texte après le programme", valide + " x", PAS_UN_PROGRAMME},
        {"deux programmes", valide + valide, PAS_UN_PROGRAMME},
        {"membre en double", R"({"messages": [], "messages": []})", PAS_UN_PROGRAMME},
        {"effet inconnu", R"({"messages": [{"effet": "Gauche"}]})", PAS_UN_PROGRAMME},
        {"JSON tronqué", R"({"messages": [)", PAS_UN_PROGRAMME},
        {"Latin-1", "{\"nom\": \"F\xEAte\", \"messages\": []}", ILLISIBLE},
        {"image PNG", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), ILLISIBLE},
        {"substitut codé en UTF-8", "{\"nom\": \"\xED\xA0\x80\", \"messages\": []}", ILLISIBLE},
    };
    creer_dossier();
    for (const auto& c : cas) {
        ecrire_texte(dossier() / "f.json", c.contenu);
        EXPECT_EQ(charger("f"), echec(c.phrase)) << c.cas;
        EXPECT_EQ(lancer("importer_fichier", {{"chemin", (dossier() / "f.json").string()}}),
                  echec(c.phrase))
            << c.cas;
        // A failed read leaves the file as it was.
        EXPECT_EQ(lire_texte(dossier() / "f.json"), c.contenu) << c.cas;
    }
}

TEST_F(Stockage, FichiersAcceptesSontCompletesAHuitMessages) {
    creer_dossier();
    ecrire_texte(dossier() / "vide.json", " \t\r\n{\"messages\": []}\n\r\t ");
    const auto vide = charger("vide");
    ASSERT_TRUE(vide) << vide.error();
    EXPECT_EQ(*vide, moteur::vers_json(normalise(programme("", {}))));

    Json douze = {{"nom", "douze"}, {"messages", Json::array()}};
    for (int i = 0; i < 12; ++i)
        douze["messages"].push_back(
            {{"contenu", {{"type", "texte"}, {"texte", "m" + std::to_string(i)}}}});
    ecrire_texte(dossier() / "douze.json", douze.dump());
    const auto huit = charger("douze");
    ASSERT_TRUE(huit) << huit.error();
    ASSERT_EQ(huit->at("messages").size(), 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(huit->at("messages")[i]["contenu"]["texte"], "m" + std::to_string(i));
}

TEST_F(Stockage, CeQuiNEstPasUnFichierOrdinaireEstIllisible) {
    creer_dossier();
    const auto chemin = [&](const char* nom) { return (dossier() / nom).string(); };
    fs::create_directory(dossier() / "dossier.json");
    EXPECT_EQ(charger("dossier"), echec(ILLISIBLE));
    // A named pipe without writer would block an ordinary open.
    ASSERT_EQ(::mkfifo(chemin("tube.json").c_str(), 0600), 0);
    EXPECT_EQ(charger("tube"), echec(ILLISIBLE));
    // A file too big to be a programme is not loaded in memory.
    {
        std::ofstream gros(chemin("gros.json"));
    }
    fs::resize_file(chemin("gros.json"), TAILLE_MAX_FICHIER + 1);
    EXPECT_EQ(charger("gros"), echec(ILLISIBLE));
}

TEST_F(Stockage, UnFichierQuiNExistePasEstIntrouvableEtNonIllisible) {
    // Deleted by another program after the list was shown, or a link to nothing: absent,
    // which is not the same as a file that is there and cannot be read.
    creer_dossier();
    ecrire_texte(dossier() / "parti.json", fichier_nomme("parti"));
    ASSERT_EQ(lancer("lister_programmes"), Json({"parti"}));
    fs::remove(dossier() / "parti.json");
    fs::create_symlink(dossier() / "nulle part.json", dossier() / "pendant.json");
    for (const char* nom : {"parti", "pendant"}) {
        EXPECT_EQ(charger(nom), echec(INTROUVABLE)) << nom;
        EXPECT_EQ(
            lancer("importer_fichier", {{"chemin", chemin_programme(dossier(), nom).string()}}),
            echec(INTROUVABLE))
            << nom;
    }
    // The link is left as it was.
    EXPECT_TRUE(fs::is_symlink(dossier() / "pendant.json"));
}

// ---------------------------------------------------------------- import and export

TEST_F(Stockage, ExportPuisImportRendLeMemeProgrammeCompleteAHuit) {
    const auto exporte = hote_.racine() / "Mes documents" / "badge.json";
    fs::create_directories(exporte.parent_path());
    moteur::Message image;
    image.contenu = moteur::Image{{"#.#", "", "###"}};
    image.effet = moteur::Effet::Neige;
    image.clignotement = true;
    auto p = programme("exporté", {texte("x"), image});
    std::get<moteur::Texte>(p.messages[0].contenu).ordi = Json{{"couleur", "rouge"}};

    ASSERT_EQ(lancer("exporter_fichier",
                     {{"chemin", exporte.string()}, {"programme", moteur::vers_json(p)}}),
              Json(nullptr));
    EXPECT_EQ(lire_texte(exporte), moteur::ecrire_fichier(p));
    EXPECT_EQ(lancer("importer_fichier", {{"chemin", exporte.string()}}),
              moteur::vers_json(normalise(p)));
    // Neither touches the programmes folder.
    EXPECT_FALSE(fs::exists(dossier()));
}

TEST_F(Stockage, ExportDansUnDossierAbsentEchoueSansLeCreer) {
    const auto absent = hote_.racine() / "absent";
    EXPECT_EQ(lancer("exporter_fichier", {{"chemin", (absent / "p.json").string()},
                                          {"programme", moteur::vers_json(programme("p", {}))}}),
              echec(ENREGISTREMENT));
    EXPECT_FALSE(fs::exists(absent));
    EXPECT_EQ(lancer("importer_fichier", {{"chemin", (absent / "p.json").string()}}),
              echec(INTROUVABLE));
}

// Moves the working folder for one test.
class DossierDeTravail {
  public:
    explicit DossierDeTravail(const fs::path& dossier) : ancien_(fs::current_path()) {
        fs::current_path(dossier);
    }
    ~DossierDeTravail() { fs::current_path(ancien_); }
    DossierDeTravail(const DossierDeTravail&) = delete;
    DossierDeTravail& operator=(const DossierDeTravail&) = delete;

  private:
    fs::path ancien_;
};

TEST_F(Stockage, CheminsRelatifsOuCoupesParUnNulRefuses) {
    const auto racine = hote_.racine();
    const Json p = moteur::vers_json(programme("p", {}));
    ecrire_texte(racine / "la.json", fichier_nomme("là"));
    const DossierDeTravail ici(racine);
    const std::string coupe = (racine / "la.json").string() + std::string("\0x", 2);
    const struct {
        const char* cas;
        std::string chemin;
    } cas[] = {
        {"relatif", "la.json"},
        {"relatif avec point", "./la.json"},
        {"coupé par un NUL", coupe},
        {"vide", ""},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(lancer("importer_fichier", {{"chemin", c.chemin}}), echec(ILLISIBLE)) << c.cas;
        EXPECT_EQ(lancer("exporter_fichier", {{"chemin", c.chemin}, {"programme", p}}),
                  echec(ENREGISTREMENT))
            << c.cas;
    }
    // Nothing was written where the working folder or the cut path points.
    EXPECT_EQ(lire_texte(racine / "la.json"), fichier_nomme("là"));
    EXPECT_EQ(contenu_dossier(racine), std::set<std::string>{"la.json"});
}

// ---------------------------------------------------------------- failed writes

TEST_F(Stockage, DossierEnLectureSeuleLaisseLAncienFichier) {
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser writes into read-only folders";
    const auto ancien = programme("Salon", {texte("ancien")});
    ASSERT_EQ(enregistrer(ancien), Json("Salon"));
    const std::string octets_avant = lire_texte(dossier() / "Salon.json");
    fs::permissions(dossier(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(enregistrer(programme("Salon", {texte("nouveau")})), echec(ENREGISTREMENT));
    EXPECT_EQ(lancer("sauver_session", {{"programme", moteur::vers_json(ancien)}}),
              echec(ENREGISTREMENT));
    fs::permissions(dossier(), fs::perms::owner_all);
    EXPECT_EQ(lire_texte(dossier() / "Salon.json"), octets_avant);
    EXPECT_EQ(contenu_dossier(dossier()), std::set<std::string>{"Salon.json"});
}

TEST_F(Stockage, LesTemporairesAbandonnesPartentALEcritureSuivante) {
    const auto il_y_a = [](std::chrono::seconds age) {
        return fs::file_time_type::clock::now() - age;
    };
    const struct {
        const char* commande;
        const char* cle;
    } ecritures[] = {{"enregistrer_programme", "programme"}, {"sauver_session", "programme"}};
    for (const auto& e : ecritures) {
        creer_dossier();
        const std::set<std::string> gardes = {
            ".lumivane-0000000a.tmp",  // fresh: may be a write under way
            "notes.tmp", ".lumivane-b.json", "Salon.json"};
        for (const auto& nom : gardes) ecrire_texte(dossier() / nom, "");
        ecrire_texte(dossier() / ".lumivane-0a1b2c3d.tmp", "{\"nom\": \"inter");
        fs::create_directory(dossier() / ".lumivane-dossier.tmp");
        for (const auto& nom : {"notes.tmp", ".lumivane-b.json", "Salon.json",
                                ".lumivane-0a1b2c3d.tmp", ".lumivane-dossier.tmp"})
            fs::last_write_time(dossier() / nom, il_y_a(std::chrono::minutes(2)));
        fs::last_write_time(dossier() / ".lumivane-0000000a.tmp", il_y_a(std::chrono::seconds(20)));

        ASSERT_EQ(lancer(e.commande, {{e.cle, moteur::vers_json(programme("p", {}))}}).has_value(),
                  true)
            << e.commande;
        auto attendu = gardes;
        attendu.insert(".lumivane-dossier.tmp");
        attendu.insert(std::string(e.commande) == "sauver_session" ? FICHIER_SESSION : "p.json");
        EXPECT_EQ(contenu_dossier(dossier()), attendu) << e.commande;
        fs::remove_all(dossier());
    }
}

// ---------------------------------------------------------------- the folder itself

TEST_F(Stockage, SansDossierDeLApplication) {
    hote_.sans_dossiers();
    const Resultat introuvable = echec("Dossier de l'application introuvable.");
    const Json p = moteur::vers_json(programme("p", {}));
    EXPECT_EQ(lancer("lister_programmes"), introuvable);
    EXPECT_EQ(lancer("charger_programme", {{"nom", "p"}}), introuvable);
    EXPECT_EQ(lancer("enregistrer_programme", {{"programme", p}}), introuvable);
    EXPECT_EQ(lancer("supprimer_programme", {{"nom", "p"}}), introuvable);
    EXPECT_EQ(lancer("sauver_session", {{"programme", p}}), introuvable);
    EXPECT_EQ(lancer("charger_session"), Json(nullptr));
    // Import and export do not need the folder.
    const auto chemin = (hote_.racine() / "p.json").string();
    EXPECT_EQ(lancer("exporter_fichier", {{"chemin", chemin}, {"programme", p}}), Json(nullptr));
    EXPECT_TRUE(lancer("importer_fichier", {{"chemin", chemin}}));
}

TEST_F(Stockage, UnFichierALaPlaceDuDossier) {
    fs::create_directories(*hote_.dossier_itinerant());
    ecrire_texte(dossier(), "pas un dossier");
    const Resultat impossible = echec("Impossible de créer le dossier des programmes.");
    EXPECT_EQ(lancer("lister_programmes"), impossible);
    EXPECT_EQ(charger("p"), impossible);
    EXPECT_EQ(enregistrer(programme("p", {})), impossible);
    EXPECT_EQ(lancer("supprimer_programme", {{"nom", "p"}}), impossible);
    EXPECT_EQ(lancer("charger_session"), Json(nullptr));
    EXPECT_EQ(lire_texte(dossier()), "pas un dossier");
}

TEST_F(Stockage, ToutesLesCommandesSontImmediates) {
    for (const char* nom : {"lister_programmes", "charger_programme", "enregistrer_programme",
                            "supprimer_programme", "fichier_programme", "sauver_session",
                            "charger_session", "importer_fichier", "exporter_fichier"}) {
        const Commande* commande = table_.trouver(nom);
        ASSERT_NE(commande, nullptr) << nom;
        EXPECT_EQ(commande->execution, Execution::Immediate) << nom;
    }
}

TEST_F(Stockage, ExportSurUnLienEcritLeFichierVise) {
    const auto vise = hote_.racine() / "vise.json";
    const auto lien = hote_.racine() / "lien.json";
    ecrire_texte(vise, "ancien");
    fs::create_symlink(vise, lien);
    const auto p = programme("lié", {});
    ASSERT_EQ(lancer("exporter_fichier",
                     {{"chemin", lien.string()}, {"programme", moteur::vers_json(p)}}),
              Json(nullptr));
    EXPECT_TRUE(fs::is_symlink(lien));
    EXPECT_EQ(lire_texte(vise), moteur::ecrire_fichier(p));
    // A dangling link creates the file it names, as an ordinary write would.
    const auto nouveau = hote_.racine() / "nouveau.json";
    fs::create_symlink(nouveau, hote_.racine() / "pendant.json");
    ASSERT_EQ(lancer("exporter_fichier", {{"chemin", (hote_.racine() / "pendant.json").string()},
                                          {"programme", moteur::vers_json(p)}}),
              Json(nullptr));
    EXPECT_EQ(lire_texte(nouveau), moteur::ecrire_fichier(p));
}

TEST_F(Stockage, ExportSurUnLienLaisseLeNoyauDecider) {
    // A link to a file the writer may not write, or may write but not read (it could not
    // open what it saved), in a folder the writer may write: the file must stay as it
    // was, as it would for any program opening that path to read and write it. The
    // superuser reads and writes any file, so it is played by an ordinary user in a child
    // process.
    const bool superutilisateur = ::geteuid() == 0;
    constexpr uid_t PERSONNE = 65534;
    const struct {
        const char* cas;
        fs::perms droits;
    } cas[] = {
        {"lecture seule", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read},
        {"écriture seule", fs::perms::owner_write | fs::perms::others_write},
    };
    if (superutilisateur)
        fs::permissions(hote_.racine(), fs::perms::owner_all | fs::perms::others_exec);
    int numero = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        const auto dossier_partage = hote_.racine() / ("partage" + std::to_string(++numero));
        fs::create_directory(dossier_partage);
        const auto vise = dossier_partage / "vise.json";
        const auto lien = dossier_partage / "lien.json";
        ecrire_texte(vise, "protégé");
        fs::permissions(vise, c.droits);
        fs::create_symlink(vise, lien);
        if (superutilisateur) {
            ASSERT_EQ(::chown(dossier_partage.c_str(), PERSONNE, PERSONNE), 0);
        }

        const pid_t enfant = ::fork();
        ASSERT_GE(enfant, 0);
        if (enfant == 0) {
            if (superutilisateur && (::setgid(PERSONNE) != 0 || ::setuid(PERSONNE) != 0))
                ::_exit(2);
            const auto r = exporter_fichier(lien, programme("intrus", {}));
            ::_exit(!r && r.error() == ErreurStockage::Enregistrement ? 0 : 1);
        }
        int statut = 0;
        ASSERT_EQ(::waitpid(enfant, &statut, 0), enfant);
        ASSERT_TRUE(WIFEXITED(statut));
        EXPECT_EQ(WEXITSTATUS(statut), 0) << "the export should be refused";
        fs::permissions(vise, fs::perms::owner_read, fs::perm_options::add);
        EXPECT_EQ(lire_texte(vise), "protégé");
        EXPECT_TRUE(fs::is_symlink(lien));
        EXPECT_EQ(contenu_dossier(dossier_partage),
                  (std::set<std::string>{"lien.json", "vise.json"}));
    }
}

TEST_F(Stockage, RemplacerUnFichierSansDroitDeLectureLeRendLisible) {
    // The permissions of the replaced file are kept, but never so as to lock the owner out
    // of the programme just saved.
    creer_dossier();
    const auto fichier = dossier() / "Salon.json";
    ecrire_texte(fichier, "ancien");
    fs::permissions(fichier, fs::perms::none);
    const auto p = programme("Salon", {texte("nouveau")});
    ASSERT_EQ(enregistrer(p), Json("Salon"));
    struct stat etat{};
    ASSERT_EQ(::stat(fichier.c_str(), &etat), 0);
    EXPECT_EQ(etat.st_mode & 07777, S_IRUSR);
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser reads any file: only the mode tells";
    EXPECT_EQ(charger("Salon"), moteur::vers_json(normalise(p)));
}

TEST_F(Stockage, EcritureInterrompueLaisseLAncienFichierIntact) {
    const auto ancien = programme("Salon", {texte("ancien")});
    ASSERT_EQ(enregistrer(ancien), Json("Salon"));
    const std::string octets_avant = lire_texte(dossier() / "Salon.json");
    ASSERT_LT(octets_avant.size(), 4096u);

    // A child process may write at most 4 KiB per file; the new programme needs ~200 KiB.
    const auto gros = programme("Salon", {texte(std::string(200'000, 'x'))});
    int statut = 0;
    essai::dans_un_enfant_limite(
        4096,
        [&] {
            const auto r = enregistrer_programme(hote_, gros);
            return !r && r.error() == ErreurStockage::Enregistrement;
        },
        statut);
    if (HasFatalFailure()) return;
    EXPECT_EQ(WEXITSTATUS(statut), 0) << "the child's save should answer a write failure";

    EXPECT_EQ(lire_texte(dossier() / "Salon.json"), octets_avant);
    EXPECT_EQ(charger("Salon"), moteur::vers_json(normalise(ancien)));
    EXPECT_EQ(contenu_dossier(dossier()), std::set<std::string>{"Salon.json"});
}

TEST_F(Stockage, RemplacementImpossibleNeLaissePasDeTemporaire) {
    // A folder stands where the file would go: the final step of the write fails.
    creer_dossier();
    fs::create_directory(dossier() / "Salon.json");
    EXPECT_EQ(enregistrer(programme("Salon", {})), echec(ENREGISTREMENT));
    EXPECT_EQ(contenu_dossier(dossier()), std::set<std::string>{"Salon.json"});
    EXPECT_TRUE(fs::is_empty(dossier() / "Salon.json"));
}

}  // namespace
}  // namespace noyau
