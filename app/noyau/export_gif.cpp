#include "export_gif.hpp"

#include <numeric>

#include "fichiers.hpp"
#include "moteur/gif.hpp"
#include "moteur/sequence.hpp"

namespace noyau {

std::expected<ExportGif, ErreurExportGif> exporter_gif(const std::filesystem::path& chemin,
                                                       const moteur::Programme& programme,
                                                       std::size_t numero, unsigned echelle) {
    if (numero > moteur::EMPLACEMENTS) return std::unexpected(ErreurExportGif::RienAExporter);
    // The eight slots as they are sent: speeds brought into 1..8, missing ones empty.
    const moteur::Emplacements huit = moteur::emplacements(programme);
    const std::span<const moteur::Message> choisis =
        numero == 0 ? std::span<const moteur::Message>(huit)
                    : std::span<const moteur::Message>(huit).subspan(numero - 1, 1);
    const std::vector<moteur::Etape> etapes = moteur::lecture(choisis);
    if (etapes.empty()) return std::unexpected(ErreurExportGif::RienAExporter);
    const auto octets = moteur::ecrire_gif(etapes, echelle);
    // Only a scale out of range or a failed allocation come here: the command and the tool
    // check the scale, so this is the disk's turn in the user's eyes as well.
    if (!octets) return std::unexpected(ErreurExportGif::Ecriture);
    if (!chemin.is_absolute() || !remplacer_fichier(chemin, *octets))
        return std::unexpected(ErreurExportGif::Ecriture);

    std::size_t images = 0;
    for (std::size_t i = 0; i < etapes.size(); ++i)
        if (i == 0 || !(etapes[i].trame == etapes[i - 1].trame)) ++images;
    const unsigned duree = std::accumulate(
        etapes.begin(), etapes.end(), 0u,
        [](unsigned total, const moteur::Etape& etape) { return total + etape.duree_ms; });
    return ExportGif{images, octets->size(), duree};
}

}  // namespace noyau
