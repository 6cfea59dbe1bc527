// SOURCE: where the programme of `envoyer`, `apercu` and `rapports` comes from. Exactly
// one of: a programme file (or "-" for standard input), --programme NOM, --session, or
// up to eight messages given with --texte and --dessin, which the options --police,
// --effet, --vitesse, --clignotement and --bordure then apply to. --dessin takes a text
// drawing or a picture file (GIF, PNG), which --seuil, --une-image-sur and --images
// then apply to.
#pragma once

#include <CLI/CLI.hpp>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "commandes.hpp"
#include "issue.hpp"
#include "moteur/modele.hpp"
#include "stockage.hpp"

namespace outil {

struct Source {
    std::string fichier;
    std::vector<std::string> programme;
    bool session = false;
    std::vector<std::string> textes;
    std::vector<std::string> dessins;
    std::vector<std::string> polices;
    std::vector<std::string> effets;
    std::vector<std::string> vitesses;
    bool clignotement = false;
    bool bordure = false;
    std::vector<std::string> seuils;
    std::vector<std::string> pas_images;
    std::vector<std::string> nombres_images;
    // To put texts and drawings back in the order they were given.
    CLI::Option* option_texte = nullptr;
    CLI::Option* option_dessin = nullptr;
};

// Adds the SOURCE options to a subcommand, filling `source` when it is parsed.
void ajouter_options_source(CLI::App& commande, Source& source);

// The programme the parsed options designate, in its JSON form (not normalised: the
// commands normalise it as the window's do). Usage errors are checked before any file
// is read; a stored programme or file is read through the storage commands.
[[nodiscard]] std::expected<moteur::Json, Refus> programme_de_la_source(
    const CLI::App& commande, const Source& source, const noyau::TableCommandes& table,
    noyau::Contexte& contexte);

// A small file read whole, as `cat` would (a pipe or a FIFO is read until its writer closes
// it): a missing file is a usage error, an unreadable one (or one past `taille_max` bytes) a
// failure.
[[nodiscard]] std::expected<std::string, Refus> lire_petit_fichier(
    const std::string& chemin, std::size_t taille_max = noyau::TAILLE_MAX_FICHIER);

// A drawing from the text of a file: rows of '#' (lit) and '.' (unlit), top row first,
// at most eleven; a final line break ends the last row, "\r\n" is taken as a line break.
// Fails with the sentence to show.
[[nodiscard]] std::expected<moteur::Image, std::string> lire_dessin(std::string_view texte,
                                                                    std::string_view nom);

}  // namespace outil
