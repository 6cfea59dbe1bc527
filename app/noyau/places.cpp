/*
 * Cuts a text into written text, places and lone braces in one left-to-right pass. Each step keeps
 * the text up to the next brace, then reads that brace as a doubled brace, as a place closed by
 * the next brace when that is '}', or as a brace alone. Adjacent written pieces are merged, so two
 * written pieces never follow each other.
 */
#include "places.hpp"

namespace noyau {
namespace {

// Only ASCII spaces are removed; a name made only of spaces becomes empty.
std::string_view sans_espaces_autour(std::string_view nom) {
    const auto debut = nom.find_first_not_of(' ');
    if (debut == std::string_view::npos) return {};
    return nom.substr(debut, nom.find_last_not_of(' ') - debut + 1);
}

}  // namespace

std::vector<Morceau> decouper_places(std::string_view texte) {
    std::vector<Morceau> morceaux;
    // Written text joins the piece before it when that one is written text too.
    const auto ecrire = [&](std::string_view ecrit, std::size_t debut, std::size_t fin) {
        const std::string_view brut = texte.substr(debut, fin - debut);
        if (!morceaux.empty() && morceaux.back().genre == Morceau::Genre::Texte) {
            morceaux.back().texte += ecrit;
            const std::string_view avant = morceaux.back().brut;
            // The merged `brut` is one view from the start of the earlier piece, valid because
            // merged pieces sit side by side in `texte`. Example "a{{b": texte "a{b", brut "a{{b".
            morceaux.back().brut = texte.substr(
                static_cast<std::size_t>(avant.data() - texte.data()), avant.size() + brut.size());
            return;
        }
        morceaux.push_back({Morceau::Genre::Texte, std::string(ecrit), brut});
    };
    for (std::size_t i = 0; i < texte.size();) {
        const auto accolade = texte.find_first_of("{}", i);
        const std::size_t fin_ecrit = accolade == std::string_view::npos ? texte.size() : accolade;
        if (fin_ecrit > i) ecrire(texte.substr(i, fin_ecrit - i), i, fin_ecrit);
        if (accolade == std::string_view::npos) break;
        const char c = texte[accolade];
        if (accolade + 1 < texte.size() && texte[accolade + 1] == c) {
            ecrire(texte.substr(accolade, 1), accolade, accolade + 2);
            i = accolade + 2;
            continue;
        }
        // A single '}' is always alone. A '{' is closed only if the next brace is '}': in "{a{b}"
        // the first '{' is alone, "a" is text and "{b}" is place "b".
        const auto fin =
            c == '{' ? texte.find_first_of("{}", accolade + 1) : std::string_view::npos;
        if (fin == std::string_view::npos || texte[fin] != '}') {
            morceaux.push_back(
                {Morceau::Genre::Seule, std::string(1, c), texte.substr(accolade, 1)});
            i = accolade + 1;
            continue;
        }
        const std::string_view nom = texte.substr(accolade + 1, fin - accolade - 1);
        // "{ }" gives a place with an empty name.
        morceaux.push_back({Morceau::Genre::Place, std::string(sans_espaces_autour(nom)),
                            texte.substr(accolade, fin - accolade + 1)});
        i = fin + 1;
    }
    return morceaux;
}

}  // namespace noyau
