// The work of each subcommand, done through the command table that the window's bridge
// also calls: each gives the text for standard output, or how the run fails.
#pragma once

#include <CLI/CLI.hpp>
#include <cstddef>
#include <expected>
#include <optional>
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

// What `apercu --gif FICHIER.gif [--message K] [--echelle N]` asks for.
struct DemandeGif {
    std::string fichier;
    std::size_t message = 0;  // 0: every message, in order
    unsigned echelle = 1;
    CLI::Option* option_gif = nullptr;
    CLI::Option* option_message = nullptr;
    CLI::Option* option_echelle = nullptr;
};

// A usage error of the GIF options (--message or --echelle without --gif, a value out of
// range), checked before any source is read.
[[nodiscard]] std::optional<Refus> verifier_demande_gif(const DemandeGif&);

// The window's export of the preview to a GIF: its sentence, or why it failed.
[[nodiscard]] Sortie apercu_gif(const noyau::TableCommandes&, noyau::Contexte&,
                                const moteur::Json& programme, const DemandeGif&);

[[nodiscard]] Sortie rapports(const noyau::TableCommandes&, noyau::Contexte&,
                              const moteur::Json& programme);
[[nodiscard]] Sortie programmes(const noyau::TableCommandes&, noyau::Contexte&);
[[nodiscard]] Sortie version(const noyau::TableCommandes&, noyau::Contexte&);

}  // namespace outil
