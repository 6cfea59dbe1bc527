// Reading JSON text in one pass whose cost grows with the length of the text only: no
// member search while building objects, duplicate members found through a hash set, and
// the first fault ends the reading.
#pragma once

#include <cstddef>
#include <expected>
#include <string_view>

#include "moteur/modele.hpp"

namespace moteur {

// What to do with a member given twice in one object.
enum class Doublons {
    Refuses,       // the whole text is refused (programme files)
    DernierGagne,  // the last value replaces the first, in the first one's place
};

enum class ErreurAnalyse { MalForme, OctetNul, Doublon, TropProfond };

// Strict JSON (nothing but JSON white space around one value, no comment, well-formed
// UTF-8, no NUL byte). A value nested in more than `profondeur_max` arrays or objects is refused.
[[nodiscard]] std::expected<Json, ErreurAnalyse> analyser_json(std::string_view texte,
                                                               Doublons doublons,
                                                               std::size_t profondeur_max);

}  // namespace moteur
