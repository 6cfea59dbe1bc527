// Picture files into LEDs, without the executable: the shared table of sizes and
// thresholds, GIF frames composited as a browser shows them, PNG pictures, scaling, the
// frames kept of an animation and the number the memory holds.
#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "decodage_image.hpp"
#include "gif_essai.hpp"
#include "seuillage.hpp"

namespace outil::essai {
namespace {

using nlohmann::json;

// Turns rows of characters into one flat RGBA buffer, row after row: each character is looked up
// in the table's colour map, and its colour's bytes are appended as they are. The later tests read
// the alpha byte at 4 × x + 3, so each colour has four bytes.
std::vector<std::uint8_t> pixels_du_tableau(const json& couleurs,
                                            const std::vector<std::string>& rangees) {
    std::vector<std::uint8_t> rvba;
    for (const std::string& rangee : rangees)
        for (const char c : rangee)
            for (const auto& octet : couleurs[std::string(1, c)]) rvba.push_back(octet);
    return rvba;
}

// For each width and height in the shared table, the still frame and the animated frame must each
// equal their three given values, compared as whole `Cadre` values.
TEST(Seuillage, CadresDuTableauPartage) {
    const json cas = cas_images();
    ASSERT_FALSE(cas["cadres"].empty());
    for (const auto& c : cas["cadres"]) {
        // Names the table case in any failure message, because every case runs inside this one
        // test.
        SCOPED_TRACE(c["nom"].get<std::string>());
        const Cadre fixe{c["fixe"][0], c["fixe"][1], c["fixe"][2]};
        const Cadre anime{c["anime"][0], c["anime"][1], c["anime"][2]};
        EXPECT_EQ(cadre_fixe(c["largeur"], c["hauteur"]), fixe);
        EXPECT_EQ(cadre_anime(c["largeur"], c["hauteur"]), anime);
    }
}

TEST(Seuillage, SeuilsDuTableauPartage) {
    const json cas = cas_images();
    ASSERT_FALSE(cas["seuils"].empty());
    for (const auto& c : cas["seuils"]) {
        SCOPED_TRACE(c["nom"].get<std::string>());
        // The width is taken from the first row's length and the height from the number of rows,
        // so every row of a case is expected to be as long as the first.
        const auto rangees = c["pixels"].get<std::vector<std::string>>();
        const auto rvba = pixels_du_tableau(cas["couleurs"], rangees);
        // `json::value` falls back to SEUIL_DEFAUT when a case gives no "seuil" of its own.
        EXPECT_EQ(seuiller_pixels(rvba, rangees.front().size(), rangees.size(),
                                  c.value("seuil", SEUIL_DEFAUT)),
                  c["lignes"].get<std::vector<std::string>>());
    }
}

TEST(Seuillage, EchellesDuTableauPartage) {
    const json cas = cas_images();
    ASSERT_FALSE(cas["echelles"].empty());
    for (const auto& c : cas["echelles"]) {
        SCOPED_TRACE(c["nom"].get<std::string>());
        const auto rangees = c["pixels"].get<std::vector<std::string>>();
        const ImageRvba image{rangees.front().size(), rangees.size(),
                              pixels_du_tableau(cas["couleurs"], rangees), 0};
        // The picture is scaled to the case's size first and only then thresholded, with the
        // default threshold, so the expected lines check scaling and thresholding together.
        const ImageRvba petite = redimensionner(image, c["largeur"], c["hauteur"]);
        EXPECT_EQ(seuiller_pixels(petite.pixels, c["largeur"], c["hauteur"]),
                  c["lignes"].get<std::vector<std::string>>());
    }
}

// The table's GIF: three frames drawn over each other, the second cleared after it is shown.
TEST(DecodageImage, GifAnimeComposeCommeUnNavigateur) {
    const json animation = cas_images()["animation"];
    const std::string gif = gif_du_tableau(animation);
    ASSERT_EQ(format_image(gif), FormatImage::Gif);
    const auto images = decoder_image(gif);
    ASSERT_TRUE(images.has_value());
    // Exactly three composited frames must come out, each at the GIF's full 13 × 11 size.
    ASSERT_EQ(images->size(), 3u);
    std::vector<std::uint32_t> durees;
    for (const ImageRvba& image : *images) {
        EXPECT_EQ(image.largeur, 13u);
        EXPECT_EQ(image.hauteur, 11u);
        durees.push_back(image.duree_ms);
    }
    EXPECT_EQ(durees, (std::vector<std::uint32_t>{200, 500, 200}));
    // Transparent where no frame drew, opaque black where one did.
    EXPECT_EQ((*images)[0].pixels[4 * 1 + 3], 0);
    // Index 4 × x + 3 is the alpha byte of pixel x in row 0: pixel 1 is tested for alpha 0, pixel
    // 12 (the last of 13 columns) for 255.
    EXPECT_EQ((*images)[0].pixels[4 * 12 + 3], 255);
    // The pages made from the decoded frames must equal the pages the table gives for this
    // animation.
    EXPECT_EQ(pages_animation(*images, SEUIL_DEFAUT), pages_du_tableau(animation));
}

TEST(DecodageImage, DelaiNulMontreCentMillisecondes) {
    // Two 2 × 1 frames, "NB" then "BN"; the test expects each frame's zero delay to be read back
    // as 100 ms.
    const std::string gif = ecrire_gif(2, 1, {{0, 0, 0, false, {"NB"}}, {0, 0, 1, false, {"BN"}}});
    const auto images = decoder_image(gif);
    ASSERT_TRUE(images.has_value());
    EXPECT_EQ((*images)[0].duree_ms, 100u);
    EXPECT_EQ((*images)[1].duree_ms, 100u);
}

// Scaled by exactly two, each 2 × 2 block gives its one point: the same pages as the
// table's GIF at its size.
TEST(DecodageImage, GifDeuxFoisPlusGrandDonneLesMemesPages) {
    const json animation = cas_images()["animation"];
    // A copy of the table's animation with every size doubled: 13 × 11 becomes 26 × 22.
    json double_taille = animation;
    double_taille["largeur"] = 26;
    double_taille["hauteur"] = 22;
    for (auto& image : double_taille["images"]) {
        // The frame offsets are doubled as well, so each frame covers the same scaled area it
        // covered before.
        image["gauche"] = image["gauche"].get<int>() * 2;
        image["haut"] = image["haut"].get<int>() * 2;
        std::vector<std::string> grandes;
        for (const std::string& rangee : image["pixels"].get<std::vector<std::string>>()) {
            std::string large;
            // Each character is doubled across and each row is pushed twice, so "#." becomes
            // "##.." on two rows: a 2 × 2 block for every original pixel.
            for (const char c : rangee) large += std::string(2, c);
            grandes.push_back(large);
            grandes.push_back(large);
        }
        image["pixels"] = grandes;
    }
    const auto images = decoder_image(gif_du_tableau(double_taille));
    ASSERT_TRUE(images.has_value());
    EXPECT_EQ(pages_animation(*images, SEUIL_DEFAUT), pages_du_tableau(animation));
}

TEST(DecodageImage, ImagesIllisiblesRefusees) {
    const std::string gif = gif_du_tableau(cas_images()["animation"]);
    const struct {
        const char* nom;
        std::string octets;
    } cas[] = {
        {"en-tête puis n'importe quoi", std::string("GIF89a") + std::string(40, '\x7f')},
        {"coupé au milieu", gif.substr(0, gif.size() / 2)},
        {"en-tête seul", "GIF87a"},
        {"PNG coupé", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16)},
        {"texte", "#.#\n.#.\n"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_FALSE(decoder_image(c.octets).has_value());
    }
}

// Encodes tightly packed RGBA rows with libpng's simplified API. The first call, with no buffer,
// only reports the size needed; the second fills a string of that size; the string is then cut to
// the byte count the second call returns.
std::string ecrire_png(std::size_t largeur, std::size_t hauteur,
                       const std::vector<std::uint8_t>& rvba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(largeur);
    image.height = static_cast<png_uint_32>(hauteur);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t taille = 0;
    // A nonzero return means libpng succeeded; a failure is reported without stopping the test.
    EXPECT_NE(png_image_write_to_memory(&image, nullptr, &taille, 0, rvba.data(), 0, nullptr), 0);
    std::string octets(taille, '\0');
    EXPECT_NE(png_image_write_to_memory(&image, octets.data(), &taille, 0, rvba.data(), 0, nullptr),
              0);
    octets.resize(taille);
    return octets;
}

// A still picture: 100 × 50, the left 30 columns black on white, gives 22 columns of
// which the first 7 are lit (30 × 22 / 100 = 6.6: the seventh is mostly black), in 44.
TEST(DecodageImage, PngFixeMisAOnzeLignes) {
    std::vector<std::uint8_t> rvba;
    for (std::size_t y = 0; y < 50; ++y)
        for (std::size_t x = 0; x < 100; ++x)
            for (const int octet :
                 x < 30 ? std::array{0, 0, 0, 255} : std::array{255, 255, 255, 255})
                rvba.push_back(static_cast<std::uint8_t>(octet));
    const std::string png = ecrire_png(100, 50, rvba);
    ASSERT_EQ(format_image(png), FormatImage::Png);
    const auto images = decoder_image(png);
    ASSERT_TRUE(images.has_value());
    ASSERT_EQ(images->size(), 1u);
    const auto lignes = lignes_image(images->front(), SEUIL_DEFAUT);
    // All 11 rows must be 7 lit points followed by 37 unlit ones, 44 columns in all.
    EXPECT_EQ(lignes, std::vector<std::string>(11, std::string(7, '#') + std::string(37, '.')));
}

TEST(Seuillage, ImagesGardeesEtPlaceEnMemoire) {
    // One frame in three out of 10 keeps indices 0, 3, 6 and 9; a step of 1 keeps every frame.
    EXPECT_EQ(une_image_sur(10, 3), (std::vector<std::size_t>{0, 3, 6, 9}));
    EXPECT_EQ(une_image_sur(3, 1), (std::vector<std::size_t>{0, 1, 2}));
    // At most the first four are kept, and with only two frames just indices 0 and 1 come back.
    EXPECT_EQ(premieres_images(10, 4), (std::vector<std::size_t>{0, 1, 2, 3}));
    EXPECT_EQ(premieres_images(2, 4), (std::vector<std::size_t>{0, 1}));
    const struct {
        std::size_t autres;
        std::size_t tiennent;
    } cas[] = {{0, 10}, {4, 10}, {5, 9}, {58, 1}, {59, 0}, {64, 0}, {70, 0}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.autres);
        EXPECT_EQ(images_qui_tiennent(c.autres, 64), c.tiennent);
    }
}

}  // namespace
}  // namespace outil::essai
