// The storage commands run through a table of their own, for the tests of storage and of
// the session: a fresh test host per test, and small programmes to store.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commandes.hpp"
#include "hote_essai.hpp"
#include "noms_programmes.hpp"

namespace noyau::essai {

inline moteur::Message texte(std::string t, std::uint8_t vitesse = 4) {
    moteur::Message m;
    m.contenu = moteur::Texte{.texte = std::move(t)};
    m.vitesse = vitesse;
    return m;
}

inline moteur::Programme programme(std::string nom, std::vector<moteur::Message> messages) {
    return {.nom = std::move(nom), .messages = std::move(messages)};
}

inline moteur::Programme normalise(moteur::Programme p) {
    moteur::normaliser(p);
    return p;
}

class Stockage : public ::testing::Test {
  protected:
    Stockage() { ajouter_commandes_stockage(table_); }

    Resultat lancer(std::string_view commande, const Json& arguments = Json::object()) {
        return table_.executer(commande, arguments, contexte_);
    }
    Resultat enregistrer(const moteur::Programme& p) {
        return lancer("enregistrer_programme", {{"programme", moteur::vers_json(p)}});
    }
    Resultat charger(std::string_view nom) { return lancer("charger_programme", {{"nom", nom}}); }

    [[nodiscard]] std::filesystem::path dossier() const {
        return chemin_dossier_programmes(*hote_.dossier_itinerant());
    }
    void creer_dossier() { std::filesystem::create_directories(dossier()); }

    HoteEssai hote_;
    SuiviBadge badge_;
    Contexte contexte_{hote_, badge_};
    TableCommandes table_;
};

inline Resultat echec(std::string_view phrase) {
    return std::unexpected(std::string(phrase));
}

// The session file's entry name in the programmes folder.
inline const std::string FICHIER_SESSION =
    std::string(NOM_SESSION) + std::string(EXTENSION_PROGRAMME);

}  // namespace noyau::essai
