// Sending to the badge and the badge state. The USB work runs on the transport's worker;
// these bodies run on a pool thread and block until it answers.
#include "envoi.hpp"

#include <exception>
#include <string>
#include <variant>

#include "moteur/encodage.hpp"
#include "moteur/transport.hpp"
#include "journal.hpp"
#include "phrases.hpp"
#include "suivi_badge.hpp"

namespace noyau {
namespace {

constexpr const char* DEJA_EN_COURS = "Une programmation est déjà en cours.";
// Neither the user's send name nor the lock file could be taken: writing anyway could mix
// this send with another one, so it waits for the user to try again.
constexpr const char* RESERVATION_IMPOSSIBLE =
    "Impossible de réserver le badge pour cet envoi : réessayez dans un instant.";
constexpr const char* TERMINE = "Programmation terminée.";
constexpr const char* AUCUN_BADGE =
    "Aucun badge détecté. Branchez votre badge LED sur un port USB.";
constexpr const char* PLUSIEURS_BADGES =
    "Plusieurs badges sont branchés. Ne laissez qu'un seul badge branché, puis réessayez.";
constexpr const char* COMMUNICATION =
    "Impossible de communiquer avec le badge. Débranchez-le puis rebranchez-le.";
// Unplugging cannot cure a refused access: the sentence names the remedy instead.
constexpr const char* ACCES_REFUSE =
    "Le système refuse l'accès au badge. Installez le paquet Lumivane LED Badge ou la règle "
    "d'accès USB (voir l'aide), puis rebranchez le badge.";

}  // namespace

std::string phrase(const moteur::ErreurBadge& erreur) {
    switch (erreur.genre) {
        case moteur::ErreurBadge::Genre::AucunBadge:
            return AUCUN_BADGE;
        case moteur::ErreurBadge::Genre::PlusieursBadges:
            return PLUSIEURS_BADGES;
        case moteur::ErreurBadge::Genre::Communication:
            return COMMUNICATION;
        case moteur::ErreurBadge::Genre::AccesRefuse:
            return ACCES_REFUSE;
    }
    return COMMUNICATION;
}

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
    return "MODE DEBUG — rien n'a été envoyé.\nLongueurs : " + liste_blocs(encodage) + " (total " +
           std::to_string(encodage.total) + " blocs)\n\n" +
           moteur::texte_rapports(encodage.rapports);
}

using IssueEnvoi = std::expected<void, std::variant<moteur::ErreurBadge, moteur::PanneFilUsb>>;

IssueEnvoi programmer_badge(const moteur::Encodage& encodage, Hote& hote) {
    try {
        return moteur::programmer(encodage.rapports, encodage.delais,
                                 [&hote](unsigned envoyes, unsigned total) {
                                     Json charge = Json::object();
                                     charge["envoyes"] = envoyes;
                                     charge["total"] = total;
                                     try {
                                         hote.emettre("progression", charge);
                                     } catch (...) {
                                         // A lost progress event does not stop the send.
                                     }
                                 });
    } catch (const std::exception& e) {
        return std::unexpected(moteur::PanneFilUsb{e.what()});
    } catch (...) {
        return std::unexpected(moteur::PanneFilUsb{"exception inconnue"});
    }
}

Resultat envoyer(const Arguments& arguments, Contexte& contexte) {
    const auto encodage = moteur::encoder(moteur::emplacements(*arguments.programme));
    if (!encodage) return std::unexpected(phrase_encodage(encodage.error()));
    if (arguments.debug) return Json(texte_debug(*encodage));

    IssueEnvoi issue;
    {
        // Released however the blocking work ends; taken before the journal line so that a
        // refused send (another process writing, or no lock to be had) leaves no line.
        const auto envoi = contexte.badge.commencer_envoi(contexte.hote);
        if (!envoi)
            return std::unexpected(envoi.error() == RefusEnvoi::Occupe ? DEJA_EN_COURS
                                                                       : RESERVATION_IMPOSSIBLE);
        journaliser(contexte.hote, "envoi : " + std::to_string(encodage->rapports.size()) +
                                       " rapports, longueurs " + liste_blocs(*encodage));
        issue = programmer_badge(*encodage, contexte.hote);
    }

    if (issue) {
        journaliser(contexte.hote, "envoi : terminé");
        return Json(TERMINE);
    }
    if (const auto* erreur = std::get_if<moteur::ErreurBadge>(&issue.error())) {
        journaliser(contexte.hote, "échec d'envoi : " + erreur->forme_journal());
        return std::unexpected(phrase(*erreur));
    }
    journaliser(contexte.hote, "tâche d'envoi interrompue : " +
                                   std::get<moteur::PanneFilUsb>(issue.error()).description);
    return std::unexpected(COMMUNICATION);
}

Resultat etat_badge(const Arguments&, Contexte& contexte) {
    std::expected<unsigned, std::string> detection;
    try {
        detection = moteur::detecter();
    } catch (const std::exception& e) {
        detection = std::unexpected(std::string(e.what()));
    } catch (...) {
        detection = std::unexpected(std::string("exception inconnue"));
    }
    const std::string texte = detection ? "Ok(" + std::to_string(*detection) + ")"
                                        : "Err(" + moteur::entre_guillemets(detection.error()) + ")";
    contexte.badge.noter_detection(contexte.hote, texte);
    Json etat = Json::object();
    etat["connecte"] = detection.has_value() && *detection == 1;
    etat["plusieurs"] = detection.has_value() && *detection >= 2;
    return etat;
}

}  // namespace

void ajouter_commandes_envoi(TableCommandes& table) {
    table.ajouter("envoyer", {Execution::Tache, {Argument::Programme, Argument::Debug}, envoyer});
    table.ajouter("etat_badge", {Execution::Tache, {}, etat_badge});
}

}  // namespace noyau
