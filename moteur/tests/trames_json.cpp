// Prints, for each message of the JSON array read on standard input, its render, its frame
// count, its step in milliseconds and every frame as 11 rows of 44 "#" and "." joined in one
// text: the engine's side of tests/page/sequences-moteur.test.mjs.
#include <iostream>
#include <iterator>
#include <string>

#include "moteur/rendu.hpp"
#include "moteur/sequence.hpp"

int main() {
    using namespace moteur;
    const std::string texte{std::istreambuf_iterator<char>(std::cin), {}};
    const Json entree = Json::parse(texte);
    Json sortie = Json::array();
    for (const Json& valeur : entree) {
        const auto message = lire_message(valeur);
        if (!message) {
            std::cerr << message.error().detail << '\n';
            return 1;
        }
        const Matrice rendu = mettre_en_page(*message);
        const Sequence sequence(*message, rendu);
        Json trames = Json::array();
        for (std::size_t i = 0; i < sequence.nombre(); ++i) {
            std::string trame;
            for (std::size_t y = 0; y < LIGNES; ++y)
                for (std::size_t x = 0; x < COLONNES_VISIBLES; ++x)
                    trame += sequence.allume(i, x, y) ? '#' : '.';
            trames.push_back(std::move(trame));
        }
        Json resultat = Json::object();
        resultat["rendu"] = rendu_json(*message);
        resultat["n"] = sequence.nombre();
        resultat["intervalle"] = intervalle_ms(*message);
        resultat["joue"] = est_joue(*message, rendu);
        resultat["trames"] = std::move(trames);
        sortie.push_back(std::move(resultat));
    }
    std::cout << sortie.dump() << '\n';
    return 0;
}
