/*
 * Turns a laid-out message picture into the frames the display shows. Sequence keeps the picture
 * with the message's effect, blink and border flags, fixes its frame count when built, and answers
 * for each frame whether a visible LED is lit. allume applies the border first, then the blink,
 * then the effect; trame samples it over the visible area. lecture lays out each message, skips
 * those est_joue rejects, and collects their frames with the message's interval.
 */
#include "moteur/sequence.hpp"

#include <algorithm>
#include <variant>

namespace moteur {
namespace {

constexpr long L = static_cast<long>(LIGNES);
constexpr long W = static_cast<long>(COLONNES_VISIBLES);

bool sur_le_bord(std::size_t x, std::size_t y) {
    return y == 0 || y == LIGNES - 1 || x == 0 || x == COLONNES_VISIBLES - 1;
}

// Number of an edge LED along the border: the top row, the right column, the bottom row
// from the right, the left column from the bottom.
std::size_t position_bordure(std::size_t x, std::size_t y) {
    if (y == 0) return x;
    if (x == COLONNES_VISIBLES - 1) return 44 + y;
    if (y == LIGNES - 1) return 55 + (COLONNES_VISIBLES - 1 - x);
    return 99 + (LIGNES - 1 - y);
}

// Vertical shift of a page at step t of `haut` and `bas`: it comes in over 11 steps,
// stands for MAINTIEN steps, then goes out.
long decalage_vertical(std::size_t t) {
    const long s = static_cast<long>(t);
    const long entree = static_cast<long>(ENTREE);
    const long maintien = static_cast<long>(MAINTIEN);
    // Step 0 gives a shift of ENTREE, falling by one per step to 0 at step ENTREE; after MAINTIEN
    // steps it turns negative, so the page moves out the other way.
    if (s < entree) return entree - s;
    if (s < entree + maintien) return 0;
    return -(s - entree - maintien);
}

std::size_t pas_par_page(Effet effet) {
    switch (effet) {
        case Effet::Haut:
        case Effet::Bas:
            return 2 * ENTREE + MAINTIEN;
        case Effet::Fixe:
            return 2 * MAINTIEN;
        case Effet::Animation:
            return PAS_ANIMATION;
        case Effet::Neige:
            return TEMPS_NEIGE + ENTREE + MAINTIEN;
        case Effet::Centre:
            return COLONNES_VISIBLES + MAINTIEN;
        case Effet::Gauche:
        case Effet::Droite:
            break;
    }
    return 1;
}

}  // namespace

std::uint32_t hachage(std::uint32_t n) {
    // Mixes the bits of n, so that neighbouring seeds give unrelated values; neige keeps only the
    // low four bits as a delay.
    n = n ^ 61u ^ (n >> 16);
    n = n + n * 8u;
    n = n ^ (n >> 4);
    n = n * 0x27d4eb2du;
    return n ^ (n >> 15);
}

unsigned intervalle_ms(const Message& message) {
    // Speeds outside 1 to 8 are clamped, so 0 acts as 1 and the index into INTERVALLES_MS stays
    // within 0 to 7.
    const unsigned vitesse = std::clamp<unsigned>(message.vitesse, 1, 8);
    return INTERVALLES_MS[vitesse - 1];
}

Sequence::Sequence(const Message& message, const Matrice& rendu)
    : rendu_(rendu),
      effet_(message.effet),
      clignotement_(message.clignotement),
      bordure_(message.bordure),
      largeur_bloc_((rendu.largeur() + 7) / 8 * 8) {
    if (effet_ == Effet::Gauche || effet_ == Effet::Droite) {
        // A scroll runs the whole padded picture plus one screen width, so it enters from one edge
        // and fully leaves by the other.
        nombre_ = largeur_bloc_ + COLONNES_VISIBLES;
    } else {
        const std::size_t pages =
            std::max<std::size_t>(1, (rendu.largeur() + COLONNES_PAGE - 1) / COLONNES_PAGE);
        par_page_ = pas_par_page(effet_);
        nombre_ = pages * par_page_;
    }
}

bool Sequence::colonne(long s, long y) const {
    // Negative columns and rows outside the screen read as dark, so shifted effects need no bounds
    // checks of their own.
    return s >= 0 && y >= 0 && y < L &&
           rendu_.allume(static_cast<std::size_t>(s), static_cast<std::size_t>(y));
}

bool Sequence::neige(std::size_t p, std::size_t t, std::size_t x, std::size_t y) const {
    const long base = static_cast<long>(COLONNES_PAGE * p + x);
    for (long ty = 0; ty < L; ++ty) {
        if (!colonne(base, ty)) continue;
        const auto graine =
            static_cast<std::uint32_t>(31 * x + static_cast<std::size_t>(ty) + 997 * p);
        const long d = static_cast<long>(hachage(graine) % 16);
        const long u = static_cast<long>(t) - d;
        // Each lit LED starts after its delay d, reaches row 0 at u = L - ty and falls one row per
        // step until it rests on its own row ty.
        if (u >= 0 && std::min(ty, u - (L - ty)) == static_cast<long>(y)) return true;
    }
    return false;
}

bool Sequence::effet(std::size_t i, std::size_t x, std::size_t y) const {
    const long lx = static_cast<long>(x);
    const long ly = static_cast<long>(y);
    const long li = static_cast<long>(i);
    const std::size_t p = i / par_page_;
    const std::size_t t = i % par_page_;
    const long page = static_cast<long>(COLONNES_PAGE * p) + lx;
    switch (effet_) {
        case Effet::Gauche:
            // At i = 0 the screen shows columns -W to -1, all dark; at i = W it shows columns 0 to
            // W-1, so the picture enters from the right.
            return colonne(lx + li - W, ly);
        case Effet::Droite:
            return colonne(lx + static_cast<long>(largeur_bloc_) - li, ly);
        case Effet::Haut:
            return colonne(page, ly - decalage_vertical(t));
        case Effet::Bas:
            return colonne(page, ly + decalage_vertical(t));
        case Effet::Fixe:
        case Effet::Animation:
            return colonne(page, ly);
        case Effet::Neige:
            return neige(p, t, x, y);
        case Effet::Centre:
            // Reveals one more column per step from the left, then holds the full page.
            return x <= t && colonne(page, ly);
    }
    return false;
}

bool Sequence::allume(std::size_t i, std::size_t x, std::size_t y) const {
    // The border is a chase of two lit and two dark LEDs advancing one position per frame; it
    // overrides both blink and effect.
    if (bordure_ && sur_le_bord(x, y)) return (position_bordure(x, y) + i) % 4 < 2;
    // Blinking blanks every other run of PAS_ANIMATION frames.
    if (clignotement_ && (i / PAS_ANIMATION) % 2 == 1) return false;
    return effet(i, x, y);
}

Matrice Sequence::trame(std::size_t i) const {
    Matrice trame(COLONNES_VISIBLES);
    for (std::size_t x = 0; x < COLONNES_VISIBLES; ++x)
        for (std::size_t y = 0; y < LIGNES; ++y)
            if (allume(i, x, y)) trame.allumer(x, y);
    return trame;
}

bool est_joue(const Message& message, const Matrice& rendu) {
    if (!message.actif) return false;
    if (const auto* texte = std::get_if<Texte>(&message.contenu)) return !texte->texte.empty();
    for (std::size_t x = 0; x < rendu.largeur(); ++x)
        if (rendu.colonne(x) != 0) return true;
    return false;
}

std::vector<Etape> lecture(std::span<const Message> messages) {
    std::vector<Etape> etapes;
    for (const Message& message : messages) {
        const Matrice rendu = mettre_en_page(message);
        if (!est_joue(message, rendu)) continue;
        const Sequence sequence(message, rendu);
        const unsigned duree = intervalle_ms(message);
        // The last frame of a sequence is not shown; a one-frame sequence still shows frame 0.
        const std::size_t montrees = sequence.nombre() > 1 ? sequence.nombre() - 1 : 1;
        etapes.reserve(etapes.size() + montrees);
        for (std::size_t i = 0; i < montrees; ++i) etapes.push_back({sequence.trame(i), duree});
    }
    return etapes;
}

}  // namespace moteur
