// The badge's report stream for eight messages, its pauses and the memory count.
// Pure computation: neither the device nor any file is touched.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "moteur/modele.hpp"

namespace moteur {

inline constexpr unsigned CAPACITE_BLOCS = 64;
inline constexpr std::size_t OCTETS_RAPPORT = 64;

using Rapport = std::array<std::uint8_t, OCTETS_RAPPORT>;

struct Encodage {
    std::vector<Rapport> rapports;
    std::vector<std::uint32_t> delais;  // pause in ms before the report of the same position
    std::array<std::uint8_t, EMPLACEMENTS> blocs;
    unsigned total = 0;  // 1..64
};

struct ErreurEncodage {
    enum class Genre { Vide, TropLong };
    Genre genre;
    unsigned total = 0;  // for TropLong
    unsigned max = CAPACITE_BLOCS;
};

// Block counts as the memory gauge shows them: no limit applied.
struct Capacite {
    std::array<unsigned, EMPLACEMENTS> blocs{};
    unsigned total = 0;
    unsigned max = CAPACITE_BLOCS;
};

// The badge's mode byte: border bit 7, speed-1 in bits 6..4, blinking bit 3, effect 2..0.
[[nodiscard]] std::uint8_t octet_mode(const Message&);

// The slots are taken as they are: speeds outside 1..8 count as the nearest one.
[[nodiscard]] std::expected<Encodage, ErreurEncodage> encoder(const Emplacements& messages);

// The same from the badge bytes of each slot already computed (blocs_message: 11 bytes
// per block); the messages give only the mode bytes.
using OctetsEmplacements = std::array<std::vector<std::uint8_t>, EMPLACEMENTS>;
[[nodiscard]] std::expected<Encodage, ErreurEncodage> encoder_octets(
    const Emplacements& messages, const OctetsEmplacements& octets);

[[nodiscard]] Capacite compter_blocs(const Emplacements& messages);

// The title line of report `numero` (from 1), without its line break. The dump is shown to
// the user: the caller words the title in the user's language ("Rapport  1 :").
using TitreRapport = std::function<std::string(std::size_t numero)>;

// For each report, its title on a line, then four lines of 16 bytes in upper-case
// hexadecimal.
[[nodiscard]] std::string texte_rapports(std::span<const Rapport> rapports,
                                         const TitreRapport& titre);

}  // namespace moteur
