// Dispatch of the page's commands: exact name lookup, then the command's own decoding of
// the arguments it declared and its body. The command layer's one catch for the work:
// whatever a command throws ends as a sentence (the sentences are in phrases.cpp).
#include "commandes.hpp"

#include <utility>

#include "moteur/analyse_json.hpp"
#include "phrases.hpp"

namespace noyau {
namespace detail {

const Json* membre(const Json& arguments, std::string_view cle) {
    if (!arguments.is_object()) return nullptr;
    const auto it = arguments.find(cle);
    return it == arguments.end() ? nullptr : &*it;
}

}  // namespace detail

Json lire_arguments(std::string_view texte) {
    if (texte.size() > TAILLE_MAX_ARGUMENTS) return Json();
    auto valeurs =
        moteur::analyser_json(texte, moteur::Doublons::DernierGagne, moteur::PROFONDEUR_MAX);
    return valeurs ? std::move(*valeurs) : Json();
}

void TableCommandes::ajouter(std::string nom, Commande commande) {
    commandes_.insert_or_assign(std::move(nom), std::move(commande));
}

const Commande* TableCommandes::trouver(std::string_view nom) const {
    const auto it = commandes_.find(nom);
    return it == commandes_.end() ? nullptr : &it->second;
}

Resultat TableCommandes::executer(std::string_view nom, const Json& arguments,
                                  Contexte& contexte) const {
    const Commande* commande = trouver(nom);
    if (commande == nullptr) return std::unexpected(phrase_commande_inconnue(nom));

    try {
        auto appel = commande->appel(arguments, contexte);
        if (!appel) return std::unexpected(phrase_argument_invalide(appel.error().cle, nom));
        return std::move(*appel);
    } catch (...) {
        // A broken body must not take the shell down: the page gets a sentence.
        return std::unexpected(phrase_erreur_interne(nom));
    }
}

}  // namespace noyau
