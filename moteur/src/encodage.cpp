/*
 * Turns the eight slots' messages into the reports that program the badge, each with the pause to
 * wait before it. Each slot's rendered bytes come from blocs_message and are counted in blocks of
 * LIGNES bytes by compter, the one count that compter_blocs and encoder share. The first report is
 * "Hello". The second gives each slot's mode byte, first block and block count. The rest carry the
 * data stream row by row: byte r of every block in slot order for the eleven rows, then a row of
 * zeros.
 */
#include "moteur/encodage.hpp"

#include <algorithm>
#include <utility>

#include "moteur/rendu.hpp"

namespace moteur {
namespace {

constexpr std::uint32_t PAUSE_PREMIER_RAPPORT = 0;
constexpr std::uint32_t PAUSE_COURTE = 60;
// The badge needs a long pause before each 256 bytes of data.
constexpr std::uint32_t PAUSE_LONGUE = 400;
constexpr std::size_t TAILLE_PAQUET = 256;
// Eleven display rows, then a twelfth row of zeros that the badge expects.
constexpr std::size_t RANGEES_DONNEES = LIGNES + 1;

OctetsEmplacements octets_des_messages(const Emplacements& messages) {
    OctetsEmplacements octets;
    for (std::size_t i = 0; i < EMPLACEMENTS; ++i) octets[i] = blocs_message(messages[i]);
    return octets;
}

// The one count shared by the encoder and the memory gauge, so that both always agree.
Capacite compter(const OctetsEmplacements& octets) {
    Capacite capacite;
    for (std::size_t i = 0; i < EMPLACEMENTS; ++i) {
        // A block is LIGNES bytes, so 33 bytes make 3 blocks; integer division drops any
        // remainder.
        capacite.blocs[i] = static_cast<unsigned>(octets[i].size() / LIGNES);
        capacite.total += capacite.blocs[i];
    }
    return capacite;
}

Rapport premier_rapport() {
    Rapport rapport{};
    constexpr std::string_view bonjour = "Hello";
    std::copy(bonjour.begin(), bonjour.end(), rapport.begin());
    return rapport;
}

Rapport deuxieme_rapport(const Emplacements& messages, const Capacite& capacite) {
    Rapport rapport{};
    unsigned debut = 0;
    for (std::size_t i = 0; i < EMPLACEMENTS; ++i) {
        // Byte 1 + i is slot i's mode byte. The four-byte field at 10 + 4i carries 0x08, the
        // slot's first block and its block count. The first block is the sum of the counts before
        // it: counts 3, 0, 5 give starts 0, 3, 3.
        rapport[1 + i] = octet_mode(messages[i]);
        rapport[10 + 4 * i] = 0x08;
        rapport[11 + 4 * i] = static_cast<std::uint8_t>(debut);
        rapport[13 + 4 * i] = static_cast<std::uint8_t>(capacite.blocs[i]);
        debut += capacite.blocs[i];
    }
    return rapport;
}

// Row r of the data stream: byte r of every block, slot after slot.
std::array<std::uint8_t, CAPACITE_BLOCS> rangee(const OctetsEmplacements& source,
                                                const Capacite& capacite, std::size_t r) {
    std::array<std::uint8_t, CAPACITE_BLOCS> octets{};
    // The twelfth row, and any row beyond it, is all zeros.
    if (r >= LIGNES) return octets;
    std::size_t position = 0;
    for (std::size_t i = 0; i < EMPLACEMENTS; ++i) {
        for (std::size_t k = 0; k < capacite.blocs[i]; ++k) {
            // Block k of slot i keeps its LIGNES bytes together, so its byte r is at k × LIGNES +
            // r.
            octets[position++] = source[i][k * LIGNES + r];
        }
    }
    return octets;
}

}  // namespace

std::uint8_t octet_mode(const Message& message) {
    // Bit 7 is the border, bits 4–6 the speed minus one after clamping to 1..8, bit 3 blinking,
    // bits 0–2 the effect. Speed 5 with a border and effect 2 gives 0x80 | 0x40 | 0x02 = 0xC2.
    const unsigned vitesse = std::clamp<unsigned>(message.vitesse, 1, 8);
    return static_cast<std::uint8_t>((message.bordure ? 0x80u : 0u) | ((vitesse - 1) << 4) |
                                     (message.clignotement ? 0x08u : 0u) |
                                     (std::to_underlying(message.effet) & 0x07u));
}

Capacite compter_blocs(const Emplacements& messages) {
    return compter(octets_des_messages(messages));
}

std::expected<Encodage, ErreurEncodage> encoder(const Emplacements& messages) {
    return encoder_octets(messages, octets_des_messages(messages));
}

std::expected<Encodage, ErreurEncodage> encoder_octets(const Emplacements& messages,
                                                       const OctetsEmplacements& octets) {
    const Capacite capacite = compter(octets);
    const unsigned total = capacite.total;
    // An empty program, or one past CAPACITE_BLOCS, is refused before any report is built;
    // TropLong carries the total.
    if (total == 0) return std::unexpected(ErreurEncodage{.genre = ErreurEncodage::Genre::Vide});
    if (total > CAPACITE_BLOCS) {
        return std::unexpected(
            ErreurEncodage{.genre = ErreurEncodage::Genre::TropLong, .total = total});
    }

    Encodage encodage;
    encodage.total = total;
    for (std::size_t i = 0; i < EMPLACEMENTS; ++i) {
        encodage.blocs[i] = static_cast<std::uint8_t>(capacite.blocs[i]);
    }
    encodage.rapports.reserve(RANGEES_DONNEES + 4);
    encodage.delais.reserve(RANGEES_DONNEES + 4);
    encodage.rapports.push_back(premier_rapport());
    encodage.delais.push_back(PAUSE_PREMIER_RAPPORT);
    encodage.rapports.push_back(deuxieme_rapport(messages, capacite));
    encodage.delais.push_back(PAUSE_COURTE);

    // Each row is cut where the data stream reaches a multiple of 256 bytes; a report
    // never carries bytes of two rows.
    std::size_t envoyes = 0;
    // The first data report starts a 256-byte packet, so it gets the long pause. After that, a
    // long pause follows only a report that brought the stream to a multiple of 256. With 40
    // blocks, rows 0 to 5 fill 240 bytes, and row 6 goes out as 16 bytes and then 24 bytes after a
    // long pause.
    std::uint32_t pause = PAUSE_LONGUE;
    for (std::size_t r = 0; r < RANGEES_DONNEES; ++r) {
        const auto ligne = rangee(octets, capacite, r);
        std::size_t w = 0;
        while (w < total) {
            const std::size_t n =
                std::min(TAILLE_PAQUET - envoyes % TAILLE_PAQUET, std::size_t{total} - w);
            Rapport rapport{};
            std::copy_n(ligne.begin() + static_cast<std::ptrdiff_t>(w), n, rapport.begin());
            encodage.rapports.push_back(rapport);
            encodage.delais.push_back(pause);
            envoyes += n;
            w += n;
            pause = envoyes % TAILLE_PAQUET == 0 ? PAUSE_LONGUE : PAUSE_COURTE;
        }
    }
    return encodage;
}

std::string texte_rapports(std::span<const Rapport> rapports, const TitreRapport& titre) {
    constexpr char HEXA[] = "0123456789ABCDEF";
    std::string texte;
    texte.reserve(rapports.size() * 230);
    for (std::size_t i = 0; i < rapports.size(); ++i) {
        // Titles are numbered from 1; each byte is a space and two uppercase hex digits, sixteen
        // to an indented line.
        texte += titre(i + 1);
        for (std::size_t b = 0; b < OCTETS_RAPPORT; ++b) {
            if (b % 16 == 0) texte += "\n   ";
            texte += ' ';
            texte += HEXA[rapports[i][b] >> 4];
            texte += HEXA[rapports[i][b] & 0x0F];
        }
        texte += '\n';
    }
    return texte;
}

}  // namespace moteur
