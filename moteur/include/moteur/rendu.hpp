// A message drawn as the badge shows it: an 11-row picture, its layout in pages for
// the paged effects, and its column blocks for the badge memory. Nothing here fails.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "moteur/modele.hpp"

namespace moteur {

inline constexpr std::size_t LIGNES = 11;
inline constexpr std::size_t COLONNES_VISIBLES = 44;
inline constexpr std::size_t COLONNES_PAGE = 48;

// A monochrome picture exactly 11 rows high. Pixels outside it read as unlit.
class Matrice {
  public:
    Matrice() = default;
    explicit Matrice(std::size_t largeur) : colonnes_(largeur, 0) {}

    [[nodiscard]] std::size_t largeur() const { return colonnes_.size(); }
    [[nodiscard]] bool allume(std::size_t x, std::size_t r) const {
        return x < colonnes_.size() && r < LIGNES && (colonnes_[x] >> r & 1u);
    }
    void allumer(std::size_t x, std::size_t r) {
        if (x < colonnes_.size() && r < LIGNES) colonnes_[x] |= std::uint16_t(1u << r);
    }
    // Column x as 11 bits, bit r for row r.
    [[nodiscard]] std::uint16_t colonne(std::size_t x) const {
        return x < colonnes_.size() ? colonnes_[x] : 0;
    }
    // Lights, in column x, the rows whose bits are set (bit r for row r).
    void allumer_colonne(std::size_t x, std::uint16_t bits) {
        if (x < colonnes_.size()) colonnes_[x] |= std::uint16_t(bits & 0x7FFu);
    }
    void remplacer_colonne(std::size_t x, std::uint16_t bits) {
        if (x < colonnes_.size()) colonnes_[x] = std::uint16_t(bits & 0x7FFu);
    }
    // Keeps only the first `largeur` columns.
    void tronquer(std::size_t largeur) {
        if (largeur < colonnes_.size()) colonnes_.resize(largeur);
    }
    void reserver(std::size_t largeur) { colonnes_.reserve(largeur); }
    // Appends one column given as 11 bits.
    void ajouter_colonne(std::uint16_t bits) { colonnes_.push_back(std::uint16_t(bits & 0x7FFu)); }
    void elargir(std::size_t colonnes) { colonnes_.resize(colonnes_.size() + colonnes); }
    void ajouter_a_droite(const Matrice& autre) {
        colonnes_.insert(colonnes_.end(), autre.colonnes_.begin(), autre.colonnes_.end());
    }
    void entourer(std::size_t gauche, std::size_t droite) {
        colonnes_.insert(colonnes_.begin(), gauche, 0);
        colonnes_.resize(colonnes_.size() + droite, 0);
    }
    bool operator==(const Matrice&) const = default;

  private:
    std::vector<std::uint16_t> colonnes_;  // column by column: a picture grows to the right
};

[[nodiscard]] Matrice dessiner_texte(std::string_view texte, Police);
[[nodiscard]] Matrice dessiner_message(const Message&);
[[nodiscard]] Matrice mettre_en_page(const Message&);
[[nodiscard]] std::optional<std::string> chercher_mot_coupe(const Message&);
[[nodiscard]] std::array<std::string, LIGNES> vers_lignes(const Matrice&);

// 11 bytes per block of 8 columns, rows 0 to 10, bit 7 the leftmost column; empty for
// a message that is inactive, has an empty text or a picture without any lit LED.
[[nodiscard]] std::vector<std::uint8_t> blocs_message(const Message&);

// The answer of `rendre`: {"largeur", "lignes", "mot_coupe"}.
[[nodiscard]] Json rendu_json(const Message&);

}  // namespace moteur
