// The preview as an animated GIF: each frame drawn with the preview's LED look (round
// orange LEDs on a dark badge), four colours in an indexed palette, each frame after the
// first reduced to the rectangle that changed (unchanged pixels in it transparent), equal
// frames that follow each other merged into one, looping forever. Written in memory with
// giflib; the caller writes the bytes where it wants.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "moteur/rendu.hpp"
#include "moteur/sequence.hpp"

namespace moteur {

// The sizes offered: 1 to 3 times CELLULE_GIF pixels per LED. At scale 2 a LED is as large as
// in the window's preview (16 pixels).
inline constexpr unsigned ECHELLE_GIF_MIN = 1;
inline constexpr unsigned ECHELLE_GIF_MAX = 3;
inline constexpr unsigned CELLULE_GIF = 8;

// The palette's entries, as the pixels of peindre_trame hold them.
enum class Teinte : std::uint8_t { Badge, Eteinte, Allumee, Halo, Transparente };
// Red, green, blue of Badge, Eteinte, Allumee and Halo (the preview's halo, 28 % orange over
// the badge, blended once here since a GIF has no partial transparency).
inline constexpr std::array<std::array<std::uint8_t, 3>, 4> COULEURS_GIF = {{
    {0x14, 0x16, 0x1d},
    {0x2a, 0x24, 0x22},
    {0xff, 0x8a, 0x2a},
    {0x56, 0x31, 0x1a},
}};

// Width and height in pixels of a frame at `echelle`.
[[nodiscard]] constexpr unsigned largeur_gif(unsigned echelle) {
    return static_cast<unsigned>(COLONNES_VISIBLES) * CELLULE_GIF * echelle;
}
[[nodiscard]] constexpr unsigned hauteur_gif(unsigned echelle) {
    return static_cast<unsigned>(LIGNES) * CELLULE_GIF * echelle;
}

// One frame (44 × 11 LEDs) as palette indices (Teinte), row by row, largeur_gif × hauteur_gif.
// `echelle` must be within ECHELLE_GIF_MIN..ECHELLE_GIF_MAX.
[[nodiscard]] std::vector<std::uint8_t> peindre_trame(const Matrice& trame, unsigned echelle);

// The delays in hundredths of a second of steps lasting `durees_ms`: each delay is the
// difference of the rounded running totals, so that no delay is more than 5 ms off and the
// whole animation lasts its exact total rounded to the nearest hundredth.
[[nodiscard]] std::vector<unsigned> delais_centiemes(std::span<const unsigned> durees_ms);

struct ErreurGif {
    std::string detail;  // for developers: giflib's message, or what was asked wrongly
};

// The GIF of `etapes` at `echelle`. Fails on a scale out of range, no step at all, or a
// failure inside giflib (memory).
[[nodiscard]] std::expected<std::string, ErreurGif> ecrire_gif(std::span<const Etape> etapes,
                                                               unsigned echelle);

}  // namespace moteur
