#include "phrases.hpp"

#include <initializer_list>

#include "moteur/encodage.hpp"
#include "moteur/transport.hpp"
#include "stockage.hpp"
#include "suivi_badge.hpp"

namespace noyau {
namespace {

// The text with each place {1}…{9} replaced by that value, in one pass: a value is never
// read again for places.
std::string remplir(std::string_view texte, std::initializer_list<std::string_view> valeurs) {
    std::string resultat;
    resultat.reserve(texte.size() + 32);
    for (std::size_t i = 0; i < texte.size(); ++i) {
        if (texte[i] == '{' && i + 2 < texte.size() && texte[i + 1] >= '1' && texte[i + 1] <= '9' &&
            texte[i + 2] == '}') {
            const auto rang = static_cast<std::size_t>(texte[i + 1] - '1');
            if (rang < valeurs.size()) {
                resultat += *(valeurs.begin() + rang);
                i += 2;
                continue;
            }
        }
        resultat += texte[i];
    }
    return resultat;
}

}  // namespace

// ---------------------------------------------------------------- the command table

std::string phrase_commande_inconnue(std::string_view commande) {
    return remplir("Commande inconnue : « {1} ».", {commande});
}

std::string phrase_argument_invalide(std::string_view cle, std::string_view commande) {
    return remplir("Argument « {1} » manquant ou invalide pour la commande « {2} ».",
                   {cle, commande});
}

std::string phrase_erreur_interne(std::string_view commande) {
    return remplir("Erreur interne pendant la commande « {1} ».", {commande});
}

// ---------------------------------------------------------------- sending to the badge

std::string phrase_encodage(const moteur::ErreurEncodage& erreur) {
    if (erreur.genre == moteur::ErreurEncodage::Genre::Vide)
        return "Aucun message à envoyer. Écrivez un texte et cochez « Envoyer » sur au moins un "
               "message.";
    return "Vos messages sont trop longs pour la mémoire du badge (environ 80 caractères au total "
           "pour les 8 messages). Raccourcissez-les ou décochez « Envoyer » sur un message.";
}

std::string phrase(RefusEnvoi refus) {
    if (refus == RefusEnvoi::Occupe) return "Une programmation est déjà en cours.";
    // Neither the user's send name nor the lock file could be taken: writing anyway could
    // mix this send with another one, so it waits for the user to try again.
    return "Impossible de réserver le badge pour cet envoi : réessayez dans un instant.";
}

std::string phrase(const moteur::ErreurBadge& erreur) {
    switch (erreur.genre) {
        case moteur::ErreurBadge::Genre::AucunBadge:
            return "Aucun badge détecté. Branchez votre badge LED sur un port USB.";
        case moteur::ErreurBadge::Genre::PlusieursBadges:
            return "Plusieurs badges sont branchés. Ne laissez qu'un seul badge branché, puis "
                   "réessayez.";
        case moteur::ErreurBadge::Genre::AccesRefuse:
            // Unplugging cannot cure a refused access: the sentence names the remedy instead.
            return "Le système refuse l'accès au badge. Installez le paquet Lumivane LED Badge ou "
                   "la règle d'accès USB (voir l'aide), puis rebranchez le badge.";
        case moteur::ErreurBadge::Genre::Communication:
            break;
    }
    return "Impossible de communiquer avec le badge. Débranchez-le puis rebranchez-le.";
}

std::string phrase(const moteur::PanneFilUsb&) {
    return phrase(moteur::ErreurBadge{moteur::ErreurBadge::Genre::Communication, {}});
}

std::string phrase_programmation_terminee() {
    return "Programmation terminée.";
}

std::string texte_mode_debug(std::string_view longueurs, unsigned total,
                             std::string_view rapports) {
    return remplir("MODE DEBUG — rien n'a été envoyé.\nLongueurs : {1} (total {2} blocs)\n\n",
                   {longueurs, std::to_string(total)}) +
           std::string(rapports);
}

// ---------------------------------------------------------------- storage

std::string phrase(ErreurStockage erreur) {
    switch (erreur) {
        case ErreurStockage::DossierIntrouvable:
            return "Dossier de l'application introuvable.";
        case ErreurStockage::CreationDossier:
            return "Impossible de créer le dossier des programmes.";
        case ErreurStockage::LectureDossier:
            return "Lecture des programmes impossible.";
        case ErreurStockage::Introuvable:
            return "Fichier introuvable.";
        case ErreurStockage::FichierIllisible:
            return "Fichier illisible.";
        case ErreurStockage::PasUnProgramme:
            return "Ce fichier n'est pas un programme Lumivane LED Badge.";
        case ErreurStockage::Suppression:
            return "Suppression impossible.";
        case ErreurStockage::NomReserve:
            return "Ce nom est réservé par l'application : choisissez un autre nom.";
        case ErreurStockage::Enregistrement:
            break;
    }
    return "Enregistrement impossible.";
}

std::string phrase_session_mise_de_cote(std::string_view chemin) {
    return remplir(
        "La session enregistrée n'a pas pu être lue : elle a été mise de côté dans « {1} ». Le "
        "travail repart d'un programme vide.",
        {chemin});
}

std::string phrase_session_bloquee(std::string_view chemin) {
    return remplir(
        "La session enregistrée n'a pas pu être lue ni mise de côté : elle reste dans « {1} » et "
        "ne sera pas remplacée.",
        {chemin});
}

// ---------------------------------------------------------------- the memory gauge

std::string texte_memoire(unsigned total, unsigned max) {
    if (max == 0 || total > max) return "trop long !";
    const std::string pourcentage = std::to_string(pourcentage_arrondi(total, max));
    const unsigned reste = (max - total) * 8 / 6;
    if (reste > 1)
        return remplir("{1} % · encore ≈ {2} caractères", {pourcentage, std::to_string(reste)});
    return remplir("{1} % · encore ≈ {2} caractère", {pourcentage, std::to_string(reste)});
}

}  // namespace noyau
