// The sentences shared by several commands.
#pragma once

#include <string>

#include "badge/encodage.hpp"

namespace appli {

// Why eight messages cannot be written to the badge, as the page shows it.
[[nodiscard]] inline std::string phrase_encodage(const badge::ErreurEncodage& erreur) {
    if (erreur.genre == badge::ErreurEncodage::Genre::Vide)
        return "Aucun message à envoyer. Écrivez un texte et cochez « Envoyer » sur au moins un "
               "message.";
    return "Vos messages sont trop longs pour la mémoire du badge (environ 80 caractères au total "
           "pour les 8 messages). Raccourcissez-les ou décochez « Envoyer » sur un message.";
}

}  // namespace appli
