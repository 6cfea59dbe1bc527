// The commands answered by the engine alone: rendering, memory count, report dump, version.
#include "moteur/encodage.hpp"
#include "moteur/rendu.hpp"
#include "commandes.hpp"
#include "phrases.hpp"

namespace noyau {
namespace {

Resultat rendre(const Arguments& arguments, Contexte&) {
    return moteur::rendu_json(*arguments.message);
}

Resultat capacite(const Arguments& arguments, Contexte&) {
    const moteur::Capacite capacite =
        moteur::compter_blocs(moteur::emplacements(*arguments.programme));
    Json blocs = Json::array();
    for (const unsigned nombre : capacite.blocs) blocs.push_back(nombre);
    Json reponse = Json::object();
    reponse["blocs"] = std::move(blocs);
    reponse["total"] = capacite.total;
    reponse["max"] = capacite.max;
    return reponse;
}

Resultat rapports_debug(const Arguments& arguments, Contexte&) {
    const auto encodage = moteur::encoder(moteur::emplacements(*arguments.programme));
    if (!encodage) return std::unexpected(phrase_encodage(encodage.error()));
    return Json(moteur::texte_rapports(encodage->rapports));
}

Resultat version(const Arguments&, Contexte&) {
    return Json(VERSION);
}

}  // namespace

void ajouter_commandes_moteur(TableCommandes& table) {
    table.ajouter("rendre", {Execution::Immediate, {Argument::Message}, rendre});
    table.ajouter("capacite", {Execution::Immediate, {Argument::Programme}, capacite});
    table.ajouter("rapports_debug", {Execution::Immediate, {Argument::Programme}, rapports_debug});
    table.ajouter("version", {Execution::Immediate, {}, version});
}

}  // namespace noyau
