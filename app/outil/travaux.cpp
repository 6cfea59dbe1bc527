#include "travaux.hpp"

#include "moteur/encodage.hpp"
#include "moteur/rendu.hpp"
#include "moteur/transport.hpp"
#include "envoi.hpp"
#include "phrases.hpp"

namespace outil {
namespace {

using moteur::Json;

constexpr const char* BADGE_CONNECTE = "Badge connecté.";

Refus echec(std::string phrase) {
    return {Statut::Echec, std::move(phrase)};
}

std::string ligne(std::string texte) {
    if (!texte.ends_with('\n')) texte += '\n';
    return texte;
}

// A command whose success is a text.
Sortie texte_de(const noyau::Resultat& resultat) {
    if (!resultat) return std::unexpected(echec(resultat.error()));
    return ligne(resultat->get<std::string>());
}

std::string colonnes(std::size_t nombre) {
    return std::to_string(nombre) + (nombre > 1 ? " colonnes" : " colonne");
}

}  // namespace

Etat detecter(const noyau::TableCommandes& table, noyau::Contexte& contexte) {
    const auto etat = table.executer("etat_badge", Json::object(), contexte);
    if (etat && etat->value("connecte", false)) return {Statut::Reussite, ligne(BADGE_CONNECTE)};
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

// What the commands "capacite" and "rendre" answer, worked out from one reading of the
// programme: the engine's count of blocks, then the render of each message shown.
Sortie apercu(const Json& programme) {
    const auto lu = moteur::lire_programme(programme);
    if (!lu) return std::unexpected(echec("Ce programme ne peut pas être lu."));
    const moteur::Emplacements messages = moteur::emplacements(*lu);
    const moteur::Capacite capacite = moteur::compter_blocs(messages);

    std::string texte;
    for (std::size_t k = 0; k < messages.size(); ++k) {
        // Blocks only for an active message with something lit: what the badge will show.
        if (capacite.blocs[k] == 0) continue;
        const Json rendu = moteur::rendu_json(messages[k]);
        texte += "Message " + std::to_string(k + 1) + " (" +
                 colonnes(rendu["largeur"].get<std::size_t>()) + ")\n";
        for (const auto& rangee : rendu["lignes"]) texte += rangee.get<std::string>() + "\n";
        texte += "\n";
    }
    texte += "Mémoire du badge : " + noyau::texte_memoire(capacite.total, capacite.max) + "\n";
    return texte;
}

Sortie rapports(const noyau::TableCommandes& table, noyau::Contexte& contexte,
                const Json& programme) {
    return texte_de(table.executer("rapports_debug", Json{{"programme", programme}}, contexte));
}

Sortie programmes(const noyau::TableCommandes& table, noyau::Contexte& contexte) {
    const auto noms = table.executer("lister_programmes", Json::object(), contexte);
    if (!noms) return std::unexpected(echec(noms.error()));
    std::string texte;
    for (const auto& nom : *noms) texte += nom.get<std::string>() + "\n";
    return texte;
}

Sortie version(const noyau::TableCommandes& table, noyau::Contexte& contexte) {
    return texte_de(table.executer("version", Json::object(), contexte));
}

}  // namespace outil
