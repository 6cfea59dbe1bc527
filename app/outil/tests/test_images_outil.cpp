// Picture files given to --dessin: a GIF or a PNG read by its first bytes, the threshold of
// --seuil, an animated GIF made an "animation" message of one page per frame, the frames the
// memory cannot hold refused with the options that keep fewer, and an unreadable picture
// refused with the window's sentence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gif_essai.hpp"
#include "lanceur.hpp"

namespace outil::essai {
namespace {

constexpr const char* ILLISIBLE = "Cette image ne peut pas être ouverte.\n";

class ImagesOutil : public ::testing::Test {
  protected:
    Maison maison;

    // A programme file of one message holding these rows, with this effect.
    fs::path programme(const std::vector<std::string>& lignes, const std::string& effet) {
        const fs::path chemin = maison.racine() / ("attendu-" + effet + ".json");
        nlohmann::json message = {{"contenu", {{"type", "image"}, {"lignes", lignes}}},
                                  {"effet", effet}};
        maison.ecrire(chemin, nlohmann::json{{"messages", {message}}}.dump());
        return chemin;
    }

    // An animated GIF of `nombre` × 11 pixels and `nombre` frames: frame i has one black
    // point, at column i of the top row, on transparent.
    fs::path gif_de(std::size_t nombre) {
        std::vector<ImageGif> images;
        for (std::size_t i = 0; i < nombre; ++i) {
            std::vector<std::string> rangees(11, std::string(nombre, '_'));
            rangees[0][i] = 'N';
            images.push_back({0, 0, 10, false, rangees});
        }
        // Each frame draws over a cleared canvas: one point per frame.
        for (ImageGif& image : images) image.effacer = true;
        const fs::path chemin = maison.racine() / (std::to_string(nombre) + "-images.gif");
        maison.ecrire(chemin, ecrire_gif(static_cast<int>(nombre), 11, images));
        return chemin;
    }
};

TEST_F(ImagesOutil, GifAnimeDonneUneAnimationDUnePageParImage) {
    const auto animation = cas_images()["animation"];
    const fs::path gif = maison.racine() / "anime.gif";
    maison.ecrire(gif, gif_du_tableau(animation));
    const auto attendu =
        maison.lancer(commande({"rapports", programme(pages_du_tableau(animation), "animation")}));
    ASSERT_EQ(attendu.statut, 0) << attendu.erreur;
    // The effect is "animation" unless another one is asked for.
    for (const auto& arguments :
         {commande({"rapports", "--dessin", gif.string(), "--effet", "animation"}),
          commande({"rapports", "--dessin", gif.string()})}) {
        const auto issue = maison.lancer(arguments);
        ASSERT_EQ(issue.statut, 0) << issue.erreur;
        EXPECT_EQ(issue.sortie, attendu.sortie);
    }
    const auto fixe =
        maison.lancer(commande({"rapports", "--dessin", gif.string(), "--effet", "fixe"}));
    EXPECT_EQ(fixe.sortie,
              maison.lancer(commande({"rapports", programme(pages_du_tableau(animation), "fixe")}))
                  .sortie);
}

TEST_F(ImagesOutil, TropDImagesPourLaMemoireRefuseAvecLesChoix) {
    const fs::path gif = gif_de(12);
    const auto trop = maison.lancer(commande({"apercu", "--dessin", gif.string()}));
    EXPECT_EQ(trop.statut, 1);
    EXPECT_EQ(trop.sortie, "");
    EXPECT_EQ(trop.erreur, "Animation « " + gif.string() +
                               " » : 12 images, la mémoire du badge n'en tient que 10 à côté des "
                               "autres messages. Gardez-en une sur 2 avec --une-image-sur 2, ou "
                               "les 10 premières avec --images 10.\n");
    // A word beside it takes 5 to 10 of the 64 blocks: 9 frames are left.
    const auto avec_texte =
        maison.lancer(commande({"apercu", "--texte", "Bonjour", "--dessin", gif.string()}));
    EXPECT_EQ(avec_texte.statut, 1);
    EXPECT_NE(avec_texte.erreur.find("n'en tient que 9 "), std::string::npos) << avec_texte.erreur;

    const struct {
        const char* option;
        const char* valeur;
        const char* colonnes;
    } choix[] = {{"--une-image-sur", "2", "(288 colonnes)"}, {"--images", "10", "(480 colonnes)"}};
    for (const auto& c : choix) {
        SCOPED_TRACE(c.option);
        const auto issue =
            maison.lancer(commande({"apercu", "--dessin", gif.string(), c.option, c.valeur}));
        ASSERT_EQ(issue.statut, 0) << issue.erreur;
        EXPECT_NE(issue.sortie.find(c.colonnes), std::string::npos) << issue.sortie;
    }
    // The kept frames are the first, then one every two: points 0, 2, 4… each on its page.
    const auto une_sur_deux =
        maison.lancer(commande({"apercu", "--dessin", gif.string(), "--une-image-sur", "2"}));
    const auto premiere_ligne = une_sur_deux.sortie.substr(une_sur_deux.sortie.find('\n') + 1, 288);
    for (std::size_t page = 0; page < 6; ++page)
        EXPECT_EQ(premiere_ligne.substr(page * 48, 13),
                  std::string(2 * page, '.') + "#" + std::string(12 - 2 * page, '.'))
            << page;
}

TEST_F(ImagesOutil, ImageIllisibleRefuseeSansRienFaire) {
    const std::string gif = gif_du_tableau(cas_images()["animation"]);
    const fs::path coupe = maison.racine() / "coupe.gif";
    maison.ecrire(coupe, gif.substr(0, gif.size() / 2));
    const fs::path faux = maison.racine() / "faux.png";
    maison.ecrire(faux, std::string("\x89PNG\r\n\x1a\nrien", 12));
    for (const fs::path& fichier : {coupe, faux}) {
        SCOPED_TRACE(fichier.string());
        const auto issue =
            maison.lancer(commande({"rapports", "--texte", "Salut", "--dessin", fichier.string()}));
        EXPECT_EQ(issue.statut, 1);
        EXPECT_EQ(issue.sortie, "");
        EXPECT_EQ(issue.erreur, ILLISIBLE);
    }
}

TEST_F(ImagesOutil, SeuilChoisiParLaLigneDeCommande) {
    // Red (lightness 76) on white: lit under the default 128, not under 70.
    const fs::path gif = maison.racine() / "rouge.gif";
    maison.ecrire(gif, ecrire_gif(3, 1, {{0, 0, 0, false, {"BrB"}}}));
    const auto lignes_de = [&](std::vector<std::string> arguments) {
        const auto issue = maison.lancer(arguments);
        EXPECT_EQ(issue.statut, 0) << issue.erreur;
        return issue.sortie;
    };
    // 3 × 1 pixels: 33 columns of 11 rows, the middle 11 columns red.
    const std::string rouge = std::string(11, '.') + std::string(11, '#') + std::string(22, '.');
    const auto defaut =
        lignes_de(commande({"apercu", "--dessin", gif.string(), "--effet", "gauche"}));
    EXPECT_NE(defaut.find(rouge + "\n"), std::string::npos) << defaut;
    const auto seuil_bas = lignes_de(
        commande({"apercu", "--dessin", gif.string(), "--effet", "gauche", "--seuil", "70"}));
    EXPECT_EQ(seuil_bas.find(rouge + "\n"), std::string::npos) << seuil_bas;
}

TEST_F(ImagesOutil, ReglagesDImagesMalDonnes) {
    const fs::path gif = gif_de(3);
    const fs::path dessin = maison.racine() / "croix.txt";
    maison.ecrire(dessin, "#.#\n.#.\n#.#\n");
    const struct {
        const char* nom;
        std::vector<std::string> arguments;
        std::string erreur;
    } cas[] = {
        {"seuil hors limites", commande({"apercu", "--dessin", gif.string(), "--seuil", "256"}),
         "Seuil invalide : « 256 ». Donnez un nombre de 0 à 255.\n"},
        {"les deux choix",
         commande({"apercu", "--dessin", gif.string(), "--une-image-sur", "2", "--images", "2"}),
         "Choisissez --une-image-sur ou --images, pas les deux : l'un garde une image sur K, "
         "l'autre les N premières.\n"},
        {"zéro image", commande({"apercu", "--dessin", gif.string(), "--images", "0"}),
         "Valeur invalide pour --images : « 0 ». Donnez un nombre entier à partir de 1.\n"},
        {"sans dessin", commande({"apercu", "--texte", "Salut", "--seuil", "100"}),
         "--seuil, --une-image-sur et --images ne s'appliquent qu'aux images données par "
         "--dessin.\n"},
        {"un dessin en texte", commande({"apercu", "--dessin", dessin.string(), "--images", "2"}),
         "--seuil, --une-image-sur et --images ne s'appliquent qu'aux images données par "
         "--dessin.\n"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto issue = maison.lancer(c.arguments);
        EXPECT_EQ(issue.statut, 2);
        EXPECT_EQ(issue.sortie, "");
        EXPECT_EQ(issue.erreur, c.erreur + "Aide : lumivane-badge apercu --help\n");
    }
}

}  // namespace
}  // namespace outil::essai
