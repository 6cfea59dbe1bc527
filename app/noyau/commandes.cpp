// Dispatch of the page's commands: exact name lookup, argument decoding in the order the
// command lists them, then the body. The shell's own rejection texts are in phrases.hpp.
#include "commandes.hpp"

#include <utility>

#include "moteur/analyse_json.hpp"
#include "phrases.hpp"

namespace noyau {
namespace {

constexpr std::string_view cle(Argument argument) {
    switch (argument) {
        case Argument::Message:
            return "message";
        case Argument::Programme:
            return "programme";
        case Argument::Debug:
            return "debug";
        case Argument::Nom:
            return "nom";
        case Argument::Chemin:
            return "chemin";
    }
    return "";
}

// Reads one argument into `arguments`; false when it is missing or of the wrong type.
bool decoder(Argument argument, const Json& valeur, Arguments& arguments) {
    switch (argument) {
        case Argument::Message: {
            if (!valeur.is_object()) return false;
            auto message = moteur::lire_message(valeur);
            if (!message) return false;
            arguments.message = std::move(*message);
            return true;
        }
        case Argument::Programme: {
            if (!valeur.is_object()) return false;
            auto programme = moteur::lire_programme(valeur);
            if (!programme) return false;
            arguments.programme = std::move(*programme);
            return true;
        }
        case Argument::Debug:
            if (!valeur.is_boolean()) return false;
            arguments.debug = valeur.get<bool>();
            return true;
        case Argument::Nom:
            if (!valeur.is_string()) return false;
            arguments.nom = valeur.get<std::string>();
            return true;
        case Argument::Chemin:
            if (!valeur.is_string()) return false;
            arguments.chemin = valeur.get<std::string>();
            return true;
    }
    return false;
}

}  // namespace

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

    Arguments decodes;
    for (const Argument argument : commande->arguments) {
        const Json* valeur = nullptr;
        if (arguments.is_object()) {
            const auto it = arguments.find(cle(argument));
            if (it != arguments.end()) valeur = &*it;
        }
        if (valeur == nullptr || !decoder(argument, *valeur, decodes))
            return std::unexpected(phrase_argument_invalide(cle(argument), nom));
    }
    try {
        return commande->corps(decodes, contexte);
    } catch (...) {
        // A broken body must not take the shell down: the page gets a sentence.
        return std::unexpected(phrase_erreur_interne(nom));
    }
}

}  // namespace noyau
