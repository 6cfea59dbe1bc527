// The sentences shared by several commands.
#pragma once

#include <string>

#include "moteur/encodage.hpp"

namespace noyau {

// Why eight messages cannot be written to the badge, as the page shows it.
[[nodiscard]] inline std::string phrase_encodage(const moteur::ErreurEncodage& erreur) {
    if (erreur.genre == moteur::ErreurEncodage::Genre::Vide)
        return "Aucun message à envoyer. Écrivez un texte et cochez « Envoyer » sur au moins un "
               "message.";
    return "Vos messages sont trop longs pour la mémoire du badge (environ 80 caractères au total "
           "pour les 8 messages). Raccourcissez-les ou décochez « Envoyer » sur un message.";
}

// n out of total as a whole percentage, rounded half up as the page rounds it.
[[nodiscard]] constexpr unsigned pourcentage_arrondi(unsigned n, unsigned total) {
    return (200 * n + total) / (2 * total);
}

// The memory use as the page's gauge words it beside "Mémoire du badge": the percentage
// rounded half up and the characters still free at about 6 columns each, or "trop long !".
[[nodiscard]] inline std::string texte_memoire(unsigned total, unsigned max) {
    if (max == 0 || total > max) return "trop long !";
    const unsigned pourcentage = pourcentage_arrondi(total, max);
    const unsigned reste = (max - total) * 8 / 6;
    return std::to_string(pourcentage) + " % · encore ≈ " + std::to_string(reste) + " caractère" +
           (reste > 1 ? "s" : "");
}

}  // namespace noyau
