// The check a catalogue passes before gettext is given it, and the language decided when it
// fails: French, with the sources' own texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "catalogue.hpp"
#include "catalogues_abimes.hpp"
#include "phrases.hpp"
#include "stockage.hpp"
#include "traduction.hpp"

namespace noyau {
namespace {

namespace fs = std::filesystem;

fs::path catalogue_construit(const char* code) {
    return fs::path(LUMIVANE_DOSSIER_CATALOGUES) / code / "LC_MESSAGES" /
           (std::string(DOMAINE_TRADUCTION) + ".mo");
}

TEST(Catalogue, CeuxDuBuildEtUnCatalogueMinimalPassent) {
    EXPECT_TRUE(examiner_fichier_catalogue(catalogue_construit("en")).has_value());
    EXPECT_TRUE(examiner_fichier_catalogue(catalogue_construit("fr")).has_value());
    for (const bool gros_boutien : {false, true}) {
        const auto minimal = essai::catalogue_ecrit(
            {{"", essai::EN_TETE_UTF8}, {TEXTE_TEMOIN, "English"}}, gros_boutien);
        EXPECT_TRUE(examiner_catalogue(minimal).has_value()) << gros_boutien;
    }
}

TEST(Catalogue, ChaqueDefautEstNomme) {
    for (const auto& c : essai::catalogues_abimes(essai::lire_octets(catalogue_construit("en")))) {
        const auto verdict = examiner_catalogue(c.octets);
        ASSERT_FALSE(verdict.has_value()) << c.nom;
        EXPECT_EQ(verdict.error(), c.defaut) << c.nom;
    }
    EXPECT_EQ(examiner_catalogue(std::string(TAILLE_MAX_CATALOGUE + 1, '\0')).error(),
              DefautCatalogue::TropGrand);
}

// A folder of catalogues for a test, removed after it.
class DossierCatalogues : public ::testing::Test {
  protected:
    DossierCatalogues() {
        std::string modele = (fs::temp_directory_path() / "lumivane-catalogues-XXXXXX").string();
        if (::mkdtemp(modele.data()) == nullptr) throw std::runtime_error("mkdtemp");
        dossier = modele;
    }
    ~DossierCatalogues() override {
        std::error_code ignore;
        fs::remove_all(dossier, ignore);
        ::unsetenv("LANGUAGE");
    }
    // A catalogue in a folder of its own (gettext keeps each file it has read by its
    // path): the folder of catalogues that holds it.
    fs::path poser(const std::string& nom, const char* code, const std::string& octets) const {
        const fs::path chemin =
            dossier / nom / code / "LC_MESSAGES" / (std::string(DOMAINE_TRADUCTION) + ".mo");
        fs::create_directories(chemin.parent_path());
        std::ofstream(chemin, std::ios::binary) << octets;
        return dossier / nom;
    }
    fs::path dossier;
};

// English asked for, its catalogue damaged: French for every text, from the sources.
TEST_F(DossierCatalogues, UnCatalogueAbimeLaisseLeFrancais) {
    const std::string intact = essai::lire_octets(catalogue_construit("en"));
    for (const auto& c : essai::catalogues_abimes(intact)) {
        ::setenv("LANGUAGE", "en", 1);
        EXPECT_EQ(activer_langue(poser(c.nom, "en", c.octets)), "fr") << c.nom;
        EXPECT_STREQ(std::getenv("LANGUAGE"), "fr") << c.nom;
        EXPECT_EQ(phrase(ErreurStockage::Introuvable), "Fichier introuvable.") << c.nom;
    }
    // The intact catalogue: English, as a control of the fixture.
    ::setenv("LANGUAGE", "en", 1);
    EXPECT_EQ(activer_langue(poser("intact", "en", intact)), "en");
    EXPECT_EQ(phrase(ErreurStockage::Introuvable), "File not found.");
}

// French's own catalogue damaged: it is not read, and the sources' texts keep French's
// plural rule (the singular for 0).
TEST_F(DossierCatalogues, UnCatalogueFrancaisAbimeNEstPasLu) {
    const auto catalogues =
        poser("coupe", "fr", essai::lire_octets(catalogue_construit("fr")).substr(0, 4096));
    ::setenv("LANGUAGE", "fr", 1);
    EXPECT_EQ(activer_langue(catalogues), "fr");
    EXPECT_EQ(phrase(ErreurStockage::Introuvable), "Fichier introuvable.");
    EXPECT_EQ(texte_memoire(64, 64), "100 % · encore ≈ 0 caractère");
    EXPECT_EQ(texte_memoire(40, 64), "63 % · encore ≈ 32 caractères");
}

}  // namespace
}  // namespace noyau
