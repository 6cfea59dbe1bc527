// The commands that need neither files nor the badge: rendering, memory count, report dump,
// version, and the language the page is to speak.
#include "commandes.hpp"
#include "moteur/encodage.hpp"
#include "moteur/rendu.hpp"
#include "phrases.hpp"
#include "traduction.hpp"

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
    // The gauge's words, as the page and the tool's preview show them.
    reponse["texte"] = texte_memoire(capacite.total, capacite.max);
    return reponse;
}

Resultat rapports_debug(Contexte&, const moteur::Programme& programme) {
    const auto encodage = moteur::encoder(moteur::emplacements(programme));
    if (!encodage) return std::unexpected(phrase_encodage(encodage.error()));
    return Json(moteur::texte_rapports(encodage->rapports, titre_rapport));
}

Resultat version(Contexte&) {
    return Json(VERSION);
}

// The code of the language decided at start ("fr", "en"…): the page translates its own
// texts with the catalogue of that name.
Resultat langue(Contexte&) {
    return Json(std::string(langue_active()));
}

}  // namespace

void ajouter_commandes_moteur(TableCommandes& table) {
    table.ajouter("rendre", commande(Execution::Immediate, rendre, argument::message));
    table.ajouter("capacite", commande(Execution::Immediate, capacite, argument::programme));
    table.ajouter("rapports_debug",
                  commande(Execution::Immediate, rapports_debug, argument::programme));
    table.ajouter("version", commande(Execution::Immediate, version));
    table.ajouter("langue", commande(Execution::Immediate, langue));
}

}  // namespace noyau
