// The real tool with a damaged English catalogue beside it, English asked for: it neither
// crashes nor mixes languages, it runs whole in French. The tool is copied into a folder
// of its own, where it finds its catalogues (<folder>/bin/../share/locale).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../../noyau/tests/catalogues_abimes.hpp"
#include "lanceur.hpp"
#include "traduction.hpp"

namespace outil::essai {
namespace {

class CatalogueOutil : public ::testing::Test {
  protected:
    CatalogueOutil() {
        const fs::path programme = maison.racine() / "prefixe" / "bin" / "lumivane-badge";
        fs::create_directories(programme.parent_path());
        fs::copy_file(OUTIL_BINAIRE, programme);
        // French, from the build tree's tool: what every damaged case must print.
        maison.variable("LANGUAGE", "fr");
        aide_francaise = maison.lancer(commande({"--help"}));
        maison.programme(programme);
        maison.variable("LANGUAGE", "en");
    }

    void poser_catalogue_anglais(const std::string& octets) const {
        maison.ecrire(maison.racine() / "prefixe" / "share" / "locale" / "en" / "LC_MESSAGES" /
                          (std::string(noyau::DOMAINE_TRADUCTION) + ".mo"),
                      octets);
    }

    Maison maison;
    Issue aide_francaise;
};

TEST_F(CatalogueOutil, AbimeLaisseLOutilEnFrancais) {
    ASSERT_EQ(aide_francaise.statut, 0);
    ASSERT_NE(aide_francaise.sortie.find("Utilisation : lumivane-badge"), std::string::npos);
    const std::string intact =
        noyau::essai::lire_octets(fs::path(LUMIVANE_DOSSIER_CATALOGUES) / "en" / "LC_MESSAGES" /
                                  (std::string(noyau::DOMAINE_TRADUCTION) + ".mo"));
    for (const auto& c : noyau::essai::catalogues_abimes(intact)) {
        SCOPED_TRACE(c.nom);
        poser_catalogue_anglais(c.octets);
        // Both runs at once: each reads the catalogue on its own.
        const auto aide_lancee = maison.demarrer(commande({"--help"}));
        const auto detection_lancee = maison.demarrer(commande({"detecter"}));
        const auto aide = Maison::attendre(aide_lancee);
        const auto detection = Maison::attendre(detection_lancee);
        EXPECT_EQ(aide.statut, 0);
        EXPECT_EQ(aide.sortie, aide_francaise.sortie);
        EXPECT_EQ(aide.erreur, "");
        EXPECT_EQ(detection.statut, 0);
        EXPECT_EQ(detection.sortie, "Badge connecté.\n");
        EXPECT_EQ(detection.erreur, "");
    }
    // The same copy with the intact catalogue speaks English: it does read this folder.
    poser_catalogue_anglais(intact);
    EXPECT_EQ(maison.lancer(commande({"detecter"})).sortie, "Badge connected.\n");
}

}  // namespace
}  // namespace outil::essai
