// `serie`: one programme, the template, written to badge after badge. With a list (CSV),
// each row fills the template's places {colonne} for its badge; without one, every badge
// gets the same programme, N of them (--nombre) or until the user stops. Everything is
// checked before the first badge: the template against the list's columns, every row
// filled and measured.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "commandes.hpp"
#include "hote_outil.hpp"
#include "issue.hpp"
#include "moteur/modele.hpp"
#include "travaux.hpp"

namespace outil {

struct DemandeSerie {
    std::string liste;                  // the list's file; empty: none
    std::optional<std::size_t> nombre;  // badges without a list; nothing: until a stop
    std::size_t depuis = 1;             // the first row (or badge) to write, from 1
};

// Writes one badge's programme as `envoyer` does, its progress bar included.
using EnvoiBadge = std::function<Sortie(const moteur::Json& programme)>;

// Checks everything, then runs the loop, saying on standard output what the user has to do;
// SIGINT and SIGTERM stop it (at once while it waits, after the send during a send). The
// exit status once the loop ran (Echec when it stopped before the end), or the refusal that
// kept it from starting.
[[nodiscard]] std::expected<Statut, Refus> serie(const moteur::Json& modele,
                                                 const DemandeSerie& demande,
                                                 const noyau::TableCommandes& table,
                                                 noyau::Contexte& contexte,
                                                 const EnvoiBadge& envoyer_badge);

}  // namespace outil
