// The work of each subcommand, done through the command table that the window's bridge
// also calls: each gives the text for standard output, or how the run fails.
#pragma once

#include <expected>
#include <string>

#include "commandes.hpp"
#include "issue.hpp"
#include "moteur/modele.hpp"

namespace outil {

using Sortie = std::expected<std::string, Refus>;

// The badge state as one sentence for standard output, whatever it is: "Badge connecté."
// with exactly one badge (success), else the window's sentence for none or several
// (failure status). The search writes the journal line the window's first search writes.
struct Etat {
    Statut statut;
    std::string phrase;
};
[[nodiscard]] Etat detecter(const noyau::TableCommandes&, noyau::Contexte&);

// The window's send: "Programmation terminée." or its failure sentence; with `debug`,
// the report dump of the window's debug mode, and nothing written.
[[nodiscard]] Sortie envoyer(const noyau::TableCommandes&, noyau::Contexte&,
                             const moteur::Json& programme, bool debug);

// For each message that would be sent: "Message N (L colonnes)", its 11 rows as `rendre`
// gives them, an empty line; then the memory use as the window's gauge words it.
[[nodiscard]] Sortie apercu(const noyau::TableCommandes&, noyau::Contexte&,
                            const moteur::Json& programme);

[[nodiscard]] Sortie rapports(const noyau::TableCommandes&, noyau::Contexte&,
                              const moteur::Json& programme);
[[nodiscard]] Sortie programmes(const noyau::TableCommandes&, noyau::Contexte&);
[[nodiscard]] Sortie version(const noyau::TableCommandes&, noyau::Contexte&);

}  // namespace outil
