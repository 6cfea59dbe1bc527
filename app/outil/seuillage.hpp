// A picture turned into LEDs, by the same rules as the window's picture import: its size
// on the badge, its scaling, the threshold that lights its figure, and, for an animation,
// one 48-column page per frame and the number of frames the badge memory holds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "decodage_image.hpp"

namespace outil {

// Alpha and lightness threshold of imported pictures (0..255): the window's default.
inline constexpr unsigned SEUIL_DEFAUT = 128;
// The picture widths the window offers; an imported still picture is fitted to the
// smallest that holds it.
inline constexpr std::array<std::size_t, 8> LARGEURS = {44, 48, 96, 144, 192, 288, 384, 512};
// One page of an animation: 48 columns, of which the first 44 are shown; 6 blocks of the
// badge's memory.
inline constexpr std::size_t BLOCS_PAGE = 6;

// Where a picture goes: scaled to largeur × hauteur, its top-left corner at column 0 and
// row `haut`.
struct Cadre {
    std::size_t largeur = 0;
    std::size_t hauteur = 0;
    std::size_t haut = 0;
    bool operator==(const Cadre&) const = default;
};

// A still picture: 11 rows, its proportions kept, at least 1 and at most 512 columns
// (halves rounded up).
[[nodiscard]] Cadre cadre_fixe(std::size_t largeur, std::size_t hauteur);
// A frame of an animation: inside the 44 × 11 points the badge shows; a frame wider than
// that is scaled to 44 columns and centred between the top and the bottom rows.
[[nodiscard]] Cadre cadre_anime(std::size_t largeur, std::size_t hauteur);

// The picture scaled to largeur × hauteur: each point is the mean of the area it covers,
// colours weighted by their opacity.
[[nodiscard]] ImageRvba redimensionner(const ImageRvba& image, std::size_t largeur,
                                       std::size_t hauteur);

// Lights the figure of a picture already at its size (RGBA, row by row), whichever way
// round it is drawn: on a light background the dark points, on a dark one the light points;
// a point whose alpha is below 128 is background and stays off. When transparent points are
// most of the picture, the background counts as the opposite of the drawn part's mean.
// `seuil` divides dark from light. One text row per picture row, '#' lit, '.' off.
[[nodiscard]] std::vector<std::string> seuiller_pixels(std::span<const std::uint8_t> rvba,
                                                       std::size_t largeur, std::size_t hauteur,
                                                       unsigned seuil = SEUIL_DEFAUT);

// A still picture as the 11 rows of a drawing, fitted to the smallest of LARGEURS.
[[nodiscard]] std::vector<std::string> lignes_image(const ImageRvba& image, unsigned seuil);
// Frames as the pages of an "animation" message: 11 rows of 48 columns per frame.
[[nodiscard]] std::vector<std::string> pages_animation(std::span<const ImageRvba> images,
                                                       unsigned seuil);

// How many frames the badge holds when the other messages take `blocs_autres` of its
// `blocs_max` blocks.
[[nodiscard]] std::size_t images_qui_tiennent(std::size_t blocs_autres, std::size_t blocs_max);

// The frames kept of `nombre`: one every `pas` (the first, then every pas-th), or the first
// `premieres`. Their indices, in order.
[[nodiscard]] std::vector<std::size_t> une_image_sur(std::size_t nombre, std::size_t pas);
[[nodiscard]] std::vector<std::size_t> premieres_images(std::size_t nombre, std::size_t premieres);

}  // namespace outil
