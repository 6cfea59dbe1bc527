// The commands answered by the engine alone: rendering, memory count, report dump, version.
#include "commandes.hpp"
#include "moteur/encodage.hpp"
#include "moteur/rendu.hpp"
#include "phrases.hpp"

namespace noyau {
namespace {

Resultat rendre(Contexte&, const moteur::Message& message) {
    return moteur::rendu_json(message);
}

Resultat capacite(Contexte&, const moteur::Programme& programme) {
    const moteur::Capacite capacite = moteur::compter_blocs(moteur::emplacements(programme));
    Json blocs = Json::array();
    for (const unsigned nombre : capacite.blocs) blocs.push_back(nombre);
    Json reponse = Json::object();
    reponse["blocs"] = std::move(blocs);
    reponse["total"] = capacite.total;
    reponse["max"] = capacite.max;
    return reponse;
}

Resultat rapports_debug(Contexte&, const moteur::Programme& programme) {
    const auto encodage = moteur::encoder(moteur::emplacements(programme));
    if (!encodage) return std::unexpected(phrase_encodage(encodage.error()));
    return Json(moteur::texte_rapports(encodage->rapports));
}

Resultat version(Contexte&) {
    return Json(VERSION);
}

}  // namespace

void ajouter_commandes_moteur(TableCommandes& table) {
    table.ajouter("rendre", commande(Execution::Immediate, rendre, argument::message));
    table.ajouter("capacite", commande(Execution::Immediate, capacite, argument::programme));
    table.ajouter("rapports_debug",
                  commande(Execution::Immediate, rapports_debug, argument::programme));
    table.ajouter("version", commande(Execution::Immediate, version));
}

}  // namespace noyau
