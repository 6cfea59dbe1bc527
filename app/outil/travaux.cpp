/*
 * Does each subcommand's work by calling named commands of the shared table with JSON arguments in
 * the given Contexte, and turns their results into the text for standard output or a Refus. Every
 * failing command becomes an echec carrying the command's error text, except a failing capacite in
 * apercu, which gets its own sentence. Results given as text get a final newline through `ligne`;
 * apercu and programmes build their lines themselves. verifier_demande_gif only reads the CLI11
 * options' counts and values, without the table.
 */
#include "travaux.hpp"

#include <filesystem>

#include "envoi.hpp"
#include "moteur/gif.hpp"
#include "moteur/transport.hpp"
#include "phrases.hpp"
#include "traduction.hpp"

namespace outil {
namespace {

using moteur::Json;
using noyau::_;
using noyau::remplir;

// Adds a newline only when missing: "a" becomes "a\n", "a\n" stays as it is.
std::string ligne(std::string texte) {
    if (!texte.ends_with('\n')) texte += '\n';
    return texte;
}

// A command whose success is a text.
Sortie texte_de(const noyau::Resultat& resultat) {
    // A failed command is an echec, not a usage error, so the run ends with the failure status.
    if (!resultat) return std::unexpected(echec(resultat.error()));
    return ligne(resultat->get<std::string>());
}

}  // namespace

Etat detecter(const noyau::TableCommandes& table, noyau::Contexte& contexte) {
    // Connected only when the command succeeded and its result says so; a missing "connecte" key
    // reads as false.
    const auto etat = table.executer("etat_badge", Json::object(), contexte);
    if (etat && etat->value("connecte", false))
        return {Statut::Reussite, ligne(_("Badge connecté."))};
    // A failed command, or one without "plusieurs", gives the sentence for no badge at all.
    const bool plusieurs = etat && etat->value("plusieurs", false);
    return {Statut::Echec, ligne(noyau::phrase(moteur::ErreurBadge{
                               plusieurs ? moteur::ErreurBadge::Genre::PlusieursBadges
                                         : moteur::ErreurBadge::Genre::AucunBadge,
                               {}}))};
}

Sortie envoyer(const noyau::TableCommandes& table, noyau::Contexte& contexte, const Json& programme,
               bool debug) {
    return texte_de(
        table.executer("envoyer", Json{{"programme", programme}, {"debug", debug}}, contexte));
}

// The commands "capacite" for the whole programme, then "rendre" for each message shown.
Sortie apercu(const noyau::TableCommandes& table, noyau::Contexte& contexte,
              const Json& programme) {
    const auto capacite = table.executer("capacite", Json{{"programme", programme}}, contexte);
    if (!capacite) return std::unexpected(echec(_("Ce programme ne peut pas être lu.")));
    // Read, the programme is an object with an array of messages; the blocks count its
    // first eight.
    const Json& messages = programme.at("messages");
    // Block counts are indexed like the messages, so blocs[k] belongs to messages[k].
    const Json& blocs = capacite->at("blocs");

    std::string texte;
    for (std::size_t k = 0; k < blocs.size(); ++k) {
        // Blocks only for an active message with something lit: what the badge will show.
        if (blocs[k].get<unsigned>() == 0) continue;
        const auto rendu = table.executer("rendre", Json{{"message", messages.at(k)}}, contexte);
        if (!rendu) return std::unexpected(echec(rendu.error()));
        const auto largeur = rendu->at("largeur").get<std::size_t>();
        // n_ picks the singular or plural form from the width: 1 gives "colonne", 2 gives
        // "colonnes".
        texte +=
            remplir(noyau::n_("Message {numero} ({largeur} colonne)",
                              "Message {numero} ({largeur} colonnes)", largeur),
                    {{"numero", std::to_string(k + 1)}, {"largeur", std::to_string(largeur)}}) +
            "\n";
        for (const auto& rangee : rendu->at("lignes")) texte += rangee.get<std::string>() + "\n";
        texte += "\n";
    }
    // The memory line always ends the text, even when no message was shown.
    texte += remplir(_("Mémoire du badge : {memoire}"),
                     {{"memoire", capacite->at("texte").get<std::string>()}}) +
             "\n";
    return texte;
}

std::optional<Refus> verifier_demande_gif(const DemandeGif& gif) {
    const auto invalide = [](std::string_view option) {
        return usage(remplir(_("Valeur invalide pour « {option} »."), {{"option", option}}));
    };
    // --message or --echelle given without --gif is refused, the option named as CLI11 reports it.
    for (const CLI::Option* option : {gif.option_message, gif.option_echelle})
        if (option->count() > 0 && gif.option_gif->count() == 0)
            return usage(remplir(_("L'option « {option} » ne va qu'avec « --gif »."),
                                 {{"option", option->get_name()}}));
    // --gif given an empty file name is refused.
    if (gif.option_gif->count() > 0 && gif.fichier.empty()) return invalide("--gif");
    // --message is checked only when given, since its default 0 means every message; a given value
    // must be from 1 to EMPLACEMENTS.
    if (gif.option_message->count() > 0 && (gif.message < 1 || gif.message > moteur::EMPLACEMENTS))
        return invalide("--message");
    // The scale is checked whether given or not, against the GIF scale bounds.
    if (gif.echelle < moteur::ECHELLE_GIF_MIN || gif.echelle > moteur::ECHELLE_GIF_MAX)
        return invalide("--echelle");
    return std::nullopt;
}

Sortie apercu_gif(const noyau::TableCommandes& table, noyau::Contexte& contexte,
                  const Json& programme, const DemandeGif& gif) {
    // The command takes the absolute path a save dialog gives.
    std::error_code erreur;
    // If the path cannot be made absolute, it is passed on as given.
    std::filesystem::path chemin = std::filesystem::absolute(gif.fichier, erreur);
    if (erreur) chemin = gif.fichier;
    const auto fait = table.executer("exporter_gif",
                                     Json{{"chemin", chemin.string()},
                                          {"programme", programme},
                                          {"numero_message", gif.message},
                                          {"echelle", gif.echelle}},
                                     contexte);
    if (!fait) return std::unexpected(echec(fait.error()));
    return ligne(fait->at("phrase").get<std::string>());
}

Sortie rapports(const noyau::TableCommandes& table, noyau::Contexte& contexte,
                const Json& programme) {
    return texte_de(table.executer("rapports_debug", Json{{"programme", programme}}, contexte));
}

Sortie programmes(const noyau::TableCommandes& table, noyau::Contexte& contexte) {
    const auto noms = table.executer("lister_programmes", Json::object(), contexte);
    if (!noms) return std::unexpected(echec(noms.error()));
    std::string texte;
    // One name per line; with no stored programme the output is empty.
    for (const auto& nom : *noms) texte += nom.get<std::string>() + "\n";
    return texte;
}

Sortie version(const noyau::TableCommandes& table, noyau::Contexte& contexte) {
    return texte_de(table.executer("version", Json::object(), contexte));
}

}  // namespace outil
