// `serie`: one programme, the template, written to badge after badge by the command layer's
// series (noyau::programmer_serie, the window's code): with a list (CSV), each row fills
// the template's places {colonne} for its badge; without one, every badge gets the same
// programme, N of them (--nombre) or until the user stops. The tool adds its terminal: the
// series' sentences on standard output, the send's progress bar on standard error, SIGINT
// and SIGTERM as the stop, its exit statuses and its option hints.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>

#include "commandes.hpp"
#include "hote_outil.hpp"
#include "issue.hpp"

namespace outil {

struct DemandeSerie {
    std::string liste;                  // the list's file; empty: none
    std::optional<std::size_t> nombre;  // badges without a list; nothing: until a stop
    std::size_t depuis = 1;             // the first row (or badge) to write, from 1
};

// Checks the options, then runs the series of `contexte` (whose `serie` must be set), its
// events drawn on the terminal; SIGINT and SIGTERM stop it (at once while it waits, after
// the send during a send). The exit status once the loop ran (Echec when it stopped before
// the end), or the refusal that kept it from starting.
[[nodiscard]] std::expected<Statut, Refus> serie(const moteur::Json& modele,
                                                 const DemandeSerie& demande,
                                                 noyau::Contexte& contexte, HoteOutil& hote);

}  // namespace outil
