/*
 * Turns decoded RGBA pictures into rows of '#' and '.' for the badge. A target size is chosen
 * first: cadre_fixe for a still, cadre_anime for an animation frame. redimensionner then averages
 * the picture down to that size, and seuiller_pixels decides which points are lit. lignes_image
 * pads a still to one of LARGEURS, and pages_animation lays frames side by side, one PAGE-wide
 * page each. The last three functions only do arithmetic on frame counts and frame indices.
 */
#include "seuillage.hpp"

#include <algorithm>
#include <cmath>

#include "moteur/rendu.hpp"

namespace outil {
namespace {

constexpr std::size_t L = moteur::LIGNES;
constexpr std::size_t W = moteur::COLONNES_VISIBLES;
constexpr std::size_t PAGE = moteur::COLONNES_PAGE;
constexpr std::uint8_t ALPHA_OPAQUE = 128;

// round(a / b), halves upward, as the window's Math.floor(x + 0.5).
std::size_t arrondi(std::size_t a, std::size_t b) {
    // Example: a=7, b=2 gives (14+2)/4 = 4, so 3.5 becomes 4; a=1, b=3 gives 5/6 = 0.
    return (2 * a + b) / (2 * b);
}

// For each target point along one axis, the source points it covers and how much of each.
struct Part {
    std::size_t source;
    double poids;
};
// Target point i covers the source interval [i·echelle, (i+1)·echelle), and each source point gets
// its overlap length as weight. Example: source 3, cible 2, echelle 1.5. Point 0 takes source 0
// (weight 1) and source 1 (0.5); point 1 takes source 1 (0.5) and source 2 (1). The s < source
// test keeps rounding at the far end from stepping past the last source point.
std::vector<std::vector<Part>> parts(std::size_t source, std::size_t cible) {
    std::vector<std::vector<Part>> resultat(cible);
    const double echelle = static_cast<double>(source) / static_cast<double>(cible);
    for (std::size_t i = 0; i < cible; ++i) {
        const double debut = static_cast<double>(i) * echelle;
        const double fin = static_cast<double>(i + 1) * echelle;
        for (auto s = static_cast<std::size_t>(std::floor(debut));
             s < source && static_cast<double>(s) < fin; ++s) {
            const double poids =
                std::min(fin, static_cast<double>(s + 1)) - std::max(debut, static_cast<double>(s));
            if (poids > 0) resultat[i].push_back({s, poids});
        }
    }
    return resultat;
}

std::uint8_t octet(double v) {
    return static_cast<std::uint8_t>(std::clamp(std::floor(v + 0.5), 0.0, 255.0));
}

}  // namespace

Cadre cadre_fixe(std::size_t largeur, std::size_t hauteur) {
    // The width keeps the aspect ratio at L rows: 100 × 50 gives arrondi(1100, 50) = 22. The clamp
    // keeps it between 1 and LARGEURS.back(), which lignes_image relies on.
    const std::size_t w =
        std::clamp<std::size_t>(arrondi(largeur * L, hauteur), 1, LARGEURS.back());
    return {w, L, 0};
}

// The width at full height is tried first; only when it exceeds W is the height recomputed from W.
// With 44 and 11 as the header states, 300 × 50 gives w = 66, then h = arrondi(2200, 300) = 7 and
// haut = (11 − 7) / 2 = 2.
Cadre cadre_anime(std::size_t largeur, std::size_t hauteur) {
    const std::size_t w = std::max<std::size_t>(1, arrondi(largeur * L, hauteur));
    if (w <= W) return {w, L, 0};
    const std::size_t h = std::clamp<std::size_t>(arrondi(hauteur * W, largeur), 1, L);
    return {W, h, (L - h) / 2};
}

// Colours are summed weighted by area times alpha and divided by the summed alpha, while alpha is
// divided by the summed area, so transparent points do not darken the colour. Example: an opaque
// red point and a fully transparent one both fall into one target point. Alpha 255 over area 2
// gives 128, and red 255·255 over 255 stays 255.
ImageRvba redimensionner(const ImageRvba& image, std::size_t largeur, std::size_t hauteur) {
    ImageRvba resultat{largeur, hauteur, std::vector<std::uint8_t>(largeur * hauteur * 4, 0),
                       image.duree_ms};
    const auto colonnes = parts(image.largeur, largeur);
    const auto lignes = parts(image.hauteur, hauteur);
    for (std::size_t y = 0; y < hauteur; ++y) {
        for (std::size_t x = 0; x < largeur; ++x) {
            double aire = 0;
            double alpha = 0;
            std::array<double, 3> couleur{};
            for (const Part& ligne : lignes[y]) {
                for (const Part& colonne : colonnes[x]) {
                    const double poids = ligne.poids * colonne.poids;
                    const std::uint8_t* p =
                        &image.pixels[(ligne.source * image.largeur + colonne.source) * 4];
                    aire += poids;
                    alpha += poids * p[3];
                    for (std::size_t c = 0; c < 3; ++c) couleur[c] += poids * p[3] * p[c];
                }
            }
            std::uint8_t* q = &resultat.pixels[(y * largeur + x) * 4];
            // A point with no coverage or no opacity keeps the zeros it was created with:
            // transparent black.
            if (aire <= 0 || alpha <= 0) continue;
            for (std::size_t c = 0; c < 3; ++c) q[c] = octet(couleur[c] / alpha);
            q[3] = octet(alpha / aire);
        }
    }
    return resultat;
}

std::vector<std::string> seuiller_pixels(std::span<const std::uint8_t> rvba, std::size_t largeur,
                                         std::size_t hauteur, unsigned seuil) {
    const std::size_t n = largeur * hauteur;
    std::vector<double> luminance(n);
    std::vector<bool> opaque(n);
    std::size_t opaques = 0;
    double somme = 0;
    for (std::size_t i = 0; i < n; ++i) {
        luminance[i] = 0.299 * rvba[4 * i] + 0.587 * rvba[4 * i + 1] + 0.114 * rvba[4 * i + 2];
        if (rvba[4 * i + 3] >= ALPHA_OPAQUE) {
            opaque[i] = true;
            ++opaques;
            somme += luminance[i];
        }
    }
    const double moyenne = opaques > 0 ? somme / static_cast<double>(opaques) : 0;
    // Exactly half transparent already counts as a transparent background.
    const bool fond_transparent = 2 * (n - opaques) >= n;
    const double s = seuil;
    // Example with seuil 128. White letters on transparency have a mean of at least 128, so the
    // background counts as dark and points of 128 or more are lit. Black text on an opaque, mostly
    // white page also has a high mean, but there the background is light and points below 128 are
    // lit.
    const bool fond_clair = fond_transparent ? moyenne < s : moyenne >= s;
    std::vector<std::string> lignes(hauteur, std::string(largeur, '.'));
    for (std::size_t y = 0; y < hauteur; ++y) {
        for (std::size_t x = 0; x < largeur; ++x) {
            const std::size_t i = y * largeur + x;
            const bool figure = fond_clair ? luminance[i] < s : luminance[i] >= s;
            if (opaque[i] && figure) lignes[y][x] = '#';
        }
    }
    return lignes;
}

std::vector<std::string> lignes_image(const ImageRvba& image, unsigned seuil) {
    const Cadre cadre = cadre_fixe(image.largeur, image.hauteur);
    const ImageRvba petite = redimensionner(image, cadre.largeur, cadre.hauteur);
    std::vector<std::string> lignes =
        seuiller_pixels(petite.pixels, cadre.largeur, cadre.hauteur, seuil);
    const std::size_t largeur =
        *std::ranges::find_if(LARGEURS, [&](std::size_t l) { return l >= cadre.largeur; });
    for (std::string& ligne : lignes) ligne.resize(largeur, '.');
    return lignes;
}

std::vector<std::string> pages_animation(std::span<const ImageRvba> images, unsigned seuil) {
    std::vector<std::string> lignes(L);
    for (const ImageRvba& image : images) {
        const Cadre cadre = cadre_anime(image.largeur, image.hauteur);
        const ImageRvba petite = redimensionner(image, cadre.largeur, cadre.hauteur);
        const std::vector<std::string> figure =
            seuiller_pixels(petite.pixels, cadre.largeur, cadre.hauteur, seuil);
        // Every frame appends one PAGE-wide page to each row, so frame k occupies columns k·PAGE
        // to (k+1)·PAGE − 1. With no frames, the rows stay empty.
        for (std::size_t y = 0; y < L; ++y) {
            std::string page(PAGE, '.');
            if (y >= cadre.haut && y < cadre.haut + cadre.hauteur)
                page.replace(0, cadre.largeur, figure[y - cadre.haut]);
            lignes[y] += page;
        }
    }
    return lignes;
}

std::size_t images_qui_tiennent(std::size_t blocs_autres, std::size_t blocs_max) {
    // Whole pages only: with 10 of 100 blocks taken, (100 − 10) / 6 = 15 frames.
    return blocs_autres >= blocs_max ? 0 : (blocs_max - blocs_autres) / BLOCS_PAGE;
}

std::vector<std::size_t> une_image_sur(std::size_t nombre, std::size_t pas) {
    std::vector<std::size_t> gardees;
    // A step of 0 is taken as 1. Example: nombre 10, pas 3 keeps 0, 3, 6, 9.
    for (std::size_t i = 0; i < nombre; i += std::max<std::size_t>(1, pas)) gardees.push_back(i);
    return gardees;
}

std::vector<std::size_t> premieres_images(std::size_t nombre, std::size_t premieres) {
    std::vector<std::size_t> gardees;
    // Asking for more frames than there are keeps them all.
    for (std::size_t i = 0; i < std::min(nombre, premieres); ++i) gardees.push_back(i);
    return gardees;
}

}  // namespace outil
