// Sending to the badge and the badge state. The USB work runs on the transport's worker;
// these bodies run on a pool thread and block until it answers.
#include "envoi.hpp"

#include <string>
#include <variant>

#include "journal.hpp"
#include "moteur/encodage.hpp"
#include "moteur/transport.hpp"
#include "phrases.hpp"
#include "suivi_badge.hpp"

namespace noyau {
namespace {

// "[2, 0, 1, 0, 0, 0, 0, 0]"
std::string liste_blocs(const moteur::Encodage& encodage) {
    std::string texte = "[";
    for (std::size_t i = 0; i < encodage.blocs.size(); ++i) {
        if (i > 0) texte += ", ";
        texte += std::to_string(encodage.blocs[i]);
    }
    return texte + "]";
}

std::string texte_debug(const moteur::Encodage& encodage) {
    return texte_mode_debug(liste_blocs(encodage), encodage.total,
                            moteur::texte_rapports(encodage.rapports, titre_rapport));
}

// Progress goes to the page as "progression" events; the transport drops a failure of one
// and the send goes on.
std::expected<void, moteur::EchecUsb> programmer_badge(const moteur::Encodage& encodage,
                                                       Hote& hote) {
    return moteur::programmer(encodage.rapports, encodage.delais,
                              [&hote](unsigned envoyes, unsigned total) {
                                  Json charge = Json::object();
                                  charge["envoyes"] = envoyes;
                                  charge["total"] = total;
                                  hote.emettre("progression", charge);
                              });
}

Resultat envoyer_encodage(Contexte& contexte, const moteur::Encodage& encodage) {
    std::expected<void, moteur::EchecUsb> issue;
    {
        // Released however the blocking work ends; taken before the journal line so that a
        // refused send (another process writing, or no lock to be had) leaves no line.
        const auto envoi = contexte.badge.commencer_envoi(contexte.hote);
        if (!envoi) return std::unexpected(phrase(envoi.error()));
        std::string ligne = "envoi : " + std::to_string(encodage.rapports.size());
        ligne += " rapports, longueurs " + liste_blocs(encodage);
        journaliser(contexte.hote, ligne);
        issue = programmer_badge(encodage, contexte.hote);
    }

    if (issue) {
        journaliser(contexte.hote, "envoi : terminé");
        return Json(phrase_programmation_terminee());
    }
    if (const auto* erreur = std::get_if<moteur::ErreurBadge>(&issue.error())) {
        journaliser(contexte.hote, "échec d'envoi : " + erreur->forme_journal());
        return std::unexpected(phrase(*erreur));
    }
    journaliser(contexte.hote, "tâche d'envoi interrompue : " +
                                   std::get<moteur::PanneFilUsb>(issue.error()).description);
    return std::unexpected(phrase(std::get<moteur::PanneFilUsb>(issue.error())));
}

// What the journal keeps of a failed search: hidapi's text, or the worker's failure.
const std::string& detail(const moteur::EchecUsb& echec) {
    if (const auto* erreur = std::get_if<moteur::ErreurBadge>(&echec)) return erreur->detail;
    return std::get<moteur::PanneFilUsb>(echec).description;
}

std::expected<unsigned, moteur::EchecUsb> detecter(Contexte& contexte) {
    const auto detection = moteur::detecter();
    const std::string texte =
        detection ? "Ok(" + std::to_string(*detection) + ")"
                  : "Err(" + moteur::entre_guillemets(detail(detection.error())) + ")";
    contexte.badge.noter_detection(contexte.hote, texte);
    return detection;
}

Resultat envoyer(Contexte& contexte, const moteur::Programme& programme, bool debug) {
    const auto encodage = moteur::encoder(moteur::emplacements(programme));
    if (!encodage) return std::unexpected(phrase_encodage(encodage.error()));
    if (debug) return Json(texte_debug(*encodage));
    return envoyer_encodage(contexte, *encodage);
}

Resultat etat_badge(Contexte& contexte) {
    const auto detection = detecter(contexte);
    Json etat = Json::object();
    etat["connecte"] = detection.has_value() && *detection == 1;
    etat["plusieurs"] = detection.has_value() && *detection >= 2;
    return etat;
}

}  // namespace

Resultat envoyer_programme(Contexte& contexte, const moteur::Programme& programme) {
    return envoyer(contexte, programme, false);
}

unsigned compter_badges(Contexte& contexte) {
    const auto detection = detecter(contexte);
    return detection ? *detection : 0;
}

void ajouter_commandes_envoi(TableCommandes& table) {
    table.ajouter("envoyer",
                  commande(Execution::Tache, envoyer, argument::programme, argument::debug));
    table.ajouter("etat_badge", commande(Execution::Tache, etat_badge));
}

}  // namespace noyau
