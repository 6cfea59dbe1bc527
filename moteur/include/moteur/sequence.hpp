// The preview's animation: the frames the badge shows for a message, worked out from its
// render alone, and the order in which a list of messages plays. Pure functions, nothing
// fails. The page draws the same frames from the same rules (ui/sequences.js); a page test
// compares the two frame by frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "moteur/modele.hpp"
#include "moteur/rendu.hpp"

namespace moteur {

// Steps of each effect's phases.
inline constexpr std::size_t ENTREE = LIGNES;    // a page moving in or out one row per step
inline constexpr std::size_t MAINTIEN = 26;      // a page standing still
inline constexpr std::size_t TEMPS_NEIGE = 16;   // the latest a falling point may start
inline constexpr std::size_t PAS_ANIMATION = 7;  // steps per page of `animation`, also the
                                                 // half-period of blinking
// Milliseconds per step at speeds 1 to 8.
inline constexpr std::array<unsigned, 8> INTERVALLES_MS = {94, 87, 80, 73, 67, 60, 53, 46};

// Milliseconds per step at the message's speed, brought into 1..8 as the badge does.
[[nodiscard]] unsigned intervalle_ms(const Message&);

// The frames of one message: 44 columns by 11 rows each, the border drawn over blinking,
// blinking over the effect.
class Sequence {
  public:
    // `rendu` is the message's render (mettre_en_page); it must outlive the sequence.
    Sequence(const Message& message, const Matrice& rendu);

    // At least 1.
    [[nodiscard]] std::size_t nombre() const { return nombre_; }
    [[nodiscard]] bool allume(std::size_t i, std::size_t x, std::size_t y) const;
    // Frame i, 44 columns wide.
    [[nodiscard]] Matrice trame(std::size_t i) const;

  private:
    [[nodiscard]] bool effet(std::size_t i, std::size_t x, std::size_t y) const;
    [[nodiscard]] bool colonne(long s, long y) const;
    [[nodiscard]] bool neige(std::size_t p, std::size_t t, std::size_t x, std::size_t y) const;

    const Matrice& rendu_;
    Effet effet_;
    bool clignotement_;
    bool bordure_;
    std::size_t largeur_bloc_;  // the render's width in whole blocks of 8 columns
    std::size_t par_page_ = 1;  // steps per page of a paged effect
    std::size_t nombre_ = 1;
};

// Whether the preview plays a message: active, and a text with a character or a picture
// with a lit point.
[[nodiscard]] bool est_joue(const Message&, const Matrice& rendu);

// One frame on screen and how long it stays.
struct Etape {
    Matrice trame;
    unsigned duree_ms;
    bool operator==(const Etape&) const = default;
};

// One turn of the preview looping over `messages`, in their order, skipping those it does
// not play: each message's frames at its speed, except that the last frame of a message of
// several frames gives way at once to the next message's first (the same message's, when
// it plays alone), as the preview does when it loops. Empty when none plays.
[[nodiscard]] std::vector<Etape> lecture(std::span<const Message> messages);

// 32-bit hash that gives each falling point of `neige` its own delay.
[[nodiscard]] std::uint32_t hachage(std::uint32_t n);

}  // namespace moteur
