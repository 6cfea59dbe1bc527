// How a text is cut at its places "{nom}": the one rule that remplir() (the sentences) and
// the series templates (gabarit.hpp) both follow. A place is '{', any characters but
// braces, '}'; its name is what stands between, without the spaces around it. "{{" and
// "}}" write one brace. Any other brace is alone: a sentence writes it as it is, a series
// template is refused for it. The cases are tests/cas/places.json, which the page and the
// catalogue check read too.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace noyau {

struct Morceau {
    enum class Genre {
        Texte,  // written as it is (a doubled brace already made one)
        Place,  // a place: `texte` is its name
        Seule,  // a brace alone: `texte` is that brace
    };
    Genre genre;
    std::string texte;
    std::string_view brut{};  // the piece as the text writes it, braces included

    friend bool operator==(const Morceau& a, const Morceau& b) {
        return a.genre == b.genre && a.texte == b.texte;
    }
};

// The pieces of `texte`, in order; adjacent written text is one piece. `brut` points into
// `texte`.
[[nodiscard]] std::vector<Morceau> decouper_places(std::string_view texte);

}  // namespace noyau
