// The preview exported as an animated GIF (moteur/gif.hpp) to a file the user chose: one
// message, or the whole programme played in order, as the preview loops over them. The
// window (command "exporter_gif") and the command-line tool (apercu --gif) write the same
// bytes for the same programme, message and scale.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>

#include "moteur/modele.hpp"

namespace noyau {

enum class ErreurExportGif {
    RienAExporter,  // no message chosen is played (inactive, or nothing to show)
    Ecriture,       // the file could not be written in full (the previous one is intact)
};

struct ExportGif {
    std::size_t images;  // frames in the file, equal ones that follow each other merged
    std::size_t octets;  // the file's size
    unsigned duree_ms;   // one turn of the animation
};

// Writes the GIF of `programme`'s message `numero` (from 1; 0 for every message in order)
// at `echelle` (moteur::ECHELLE_GIF_MIN..MAX) to `chemin`, an absolute path, whole or not
// at all: the bytes go to a temporary file of the same folder that is then renamed, so a
// failure leaves no partial file and the previous file as it was.
[[nodiscard]] std::expected<ExportGif, ErreurExportGif> exporter_gif(
    const std::filesystem::path& chemin, const moteur::Programme& programme, std::size_t numero,
    unsigned echelle);

}  // namespace noyau
