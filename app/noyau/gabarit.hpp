// The template of a badge series: one programme whose texts name columns of a list in
// places "{colonne}", filled row after row to give each badge its own programme. Texts are
// cut by the one rule of places.hpp: "{{" and "}}" write a brace, and a brace alone is
// refused (AccoladeSeule). Pictures are copied as they are. Every row is filled and measured
// before the first badge is written, so that a series never stops half-way on a row that
// cannot fit.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <vector>

#include "liste.hpp"
#include "moteur/modele.hpp"

namespace noyau {

struct ErreurModele {
    enum class Genre {
        AccoladeSeule,    // a '{' without its '}' or a '}' alone: "{{" or "}}" was meant
        ColonneInconnue,  // a place that names no column of the list
    };
    Genre genre;
    std::size_t message = 0;  // 1 to 8
    std::string place{};      // the place's name, for ColonneInconnue
};

// The places the template's texts name, in the order they first appear.
[[nodiscard]] std::expected<std::vector<std::string>, ErreurModele> places_du_modele(
    const moteur::Programme& modele);

// The template's places, each checked against the list's columns.
[[nodiscard]] std::expected<void, ErreurModele> verifier_modele(
    const moteur::Programme& modele, const std::vector<std::string>& colonnes);

// The programme of row `indice` (from 0): every place of every text replaced by that row's value.
// The template must have passed verifier_modele with the list's columns.
[[nodiscard]] moteur::Programme remplir_rangee(const moteur::Programme& modele, const Liste& liste,
                                               std::size_t indice);

// What names row `indice` (from 0) when the series asks for its badge: the template's first
// text filled with the row when that text holds a place, else the row's first value.
[[nodiscard]] std::string libelle_rangee(const moteur::Programme& modele, const Liste& liste,
                                         std::size_t indice);

struct ErreurRangee {
    enum class Genre {
        TexteTropLong,    // a message's text over the text limit once filled
        MemoireDepassee,  // the eight messages over the badge memory once filled
        RienAEnvoyer,     // no message to send once filled (its values all empty)
    };
    Genre genre;
    std::size_t ligne = 0;  // the line of the file where the row starts, from 1
    std::string valeur{};   // the row's longest value that a place puts in a text
    unsigned total = 0;     // blocks used, for MemoireDepassee
    unsigned max = 0;
    std::string premiere{};  // the row's first value that is not empty, to find it by
};

// Every row filled and measured as a send would: the first that cannot be written.
[[nodiscard]] std::expected<void, ErreurRangee> verifier_rangees(const moteur::Programme& modele,
                                                                 const Liste& liste);

}  // namespace noyau
