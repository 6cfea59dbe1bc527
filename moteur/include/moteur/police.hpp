// The nine badge fonts, 11 rows high, and the lookup of a character's glyph.
// The tables are generated data (src/polices_donnees.cpp, by tools/generer_polices.py).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "moteur/modele.hpp"

namespace moteur {

inline constexpr int LIGNES_GLYPHE = 11;

struct Glyphe {
    char32_t code;
    std::uint8_t largeur;  // columns in a line, spacing column included; at most 16
    std::array<std::uint16_t, LIGNES_GLYPHE> lignes;  // top row first; bit 15 is column 0
};

// The font's own table, sorted by code point ("gras" answers the "standard" table).
[[nodiscard]] std::span<const Glyphe> table_police(Police);

// NFC, then for "grand" the first character of each character's full upper-case
// mapping (ß stays ß).
[[nodiscard]] std::u32string preparer_texte(std::string_view texte, Police);
// The same, for a text already decoded.
[[nodiscard]] std::u32string preparer_texte(std::u32string texte, Police);

// Never fails: own table, "standard" table, replacement character, base letter, "?".
// "gras" glyphs are emboldened (one column wider, each lit LED also lights its right).
[[nodiscard]] Glyphe chercher_glyphe(Police, char32_t);

}  // namespace moteur
