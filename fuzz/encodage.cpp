// The encoder on any programme: a programme file's text (first byte even) or one built
// from the bytes (first byte odd). The memory count agrees with each message's blocks;
// the encoder refuses exactly the empty and the too long, and otherwise sends the
// count's blocks: a greeting, the modes and block counts, then the data rows cut at
// every row end and every 256 bytes of data, each cut after 256 bytes preceded by the
// long pause.
#include "moteur/encodage.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

#include "fabrique.hpp"
#include "moteur/rendu.hpp"
#include "verifier.hpp"

namespace {

using moteur::LIGNES;

moteur::Programme programme_de(const std::uint8_t* donnees, std::size_t taille) {
    if (donnees[0] % 2 == 0) {
        const std::string_view texte(reinterpret_cast<const char*>(donnees + 1), taille - 1);
        return moteur::lire_programme_texte(texte).value_or(moteur::Programme{});
    }
    FuzzedDataProvider octets(donnees + 1, taille - 1);
    // Past 64 blocks (512 columns) every programme is refused alike: no need of more.
    return fuzz::Fabrique(octets, 100).programme();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    if (taille == 0) return 0;
    const moteur::Emplacements messages = moteur::emplacements(programme_de(donnees, taille));

    std::vector<std::vector<std::uint8_t>> blocs;
    for (const moteur::Message& message : messages) {
        blocs.push_back(moteur::blocs_message(message));
        VERIFIER(blocs.back().size() % LIGNES == 0);
    }
    const moteur::Capacite capacite = moteur::compter_blocs(messages);
    VERIFIER(capacite.max == moteur::CAPACITE_BLOCS);
    for (std::size_t i = 0; i < moteur::EMPLACEMENTS; ++i)
        VERIFIER(capacite.blocs[i] == blocs[i].size() / LIGNES);
    const unsigned total = std::accumulate(capacite.blocs.begin(), capacite.blocs.end(), 0u);
    VERIFIER(capacite.total == total);

    const auto encodage = moteur::encoder(messages);
    if (total == 0) {
        VERIFIER(!encodage && encodage.error().genre == moteur::ErreurEncodage::Genre::Vide);
        return 0;
    }
    if (total > moteur::CAPACITE_BLOCS) {
        VERIFIER(!encodage && encodage.error().genre == moteur::ErreurEncodage::Genre::TropLong);
        VERIFIER(encodage.error().total == total);
        return 0;
    }
    // Within the memory, never refused.
    VERIFIER(encodage.has_value());
    VERIFIER(encodage->total == total);
    const auto& rapports = encodage->rapports;
    VERIFIER(rapports.size() == encodage->delais.size());
    VERIFIER(rapports.size() >= 2);

    const moteur::Rapport bonjour{'H', 'e', 'l', 'l', 'o'};
    VERIFIER(rapports[0] == bonjour && encodage->delais[0] == 0);
    const moteur::Rapport& modes = rapports[1];
    unsigned debut = 0;
    for (std::size_t i = 0; i < moteur::EMPLACEMENTS; ++i) {
        VERIFIER(encodage->blocs[i] == capacite.blocs[i]);
        VERIFIER(modes[1 + i] == moteur::octet_mode(messages[i]));
        VERIFIER(modes[10 + 4 * i] == 0x08 && modes[11 + 4 * i] == debut);
        VERIFIER(modes[12 + 4 * i] == 0 && modes[13 + 4 * i] == capacite.blocs[i]);
        debut += capacite.blocs[i];
    }
    VERIFIER(modes[0] == 0 && modes[9] == 0);
    VERIFIER(std::all_of(modes.begin() + 42, modes.end(), [](std::uint8_t o) { return o == 0; }));

    // The data: 12 rows of `total` bytes, row r holding byte r of every block in slot
    // order (the twelfth row is zeros).
    std::vector<std::uint8_t> flux;
    for (std::size_t r = 0; r <= LIGNES; ++r)
        for (std::size_t i = 0; i < moteur::EMPLACEMENTS; ++i)
            for (std::size_t k = 0; k < capacite.blocs[i]; ++k)
                flux.push_back(r < LIGNES ? blocs[i][k * LIGNES + r] : 0);
    std::size_t position = 0;
    std::size_t rapport = 2;
    while (position < flux.size()) {
        const std::size_t fin_rangee = (position / total + 1) * total;
        const std::size_t fin_paquet = (position / 256 + 1) * 256;
        const std::size_t fin = std::min(fin_rangee, fin_paquet);
        VERIFIER(rapport < rapports.size());
        VERIFIER(encodage->delais[rapport] == (position % 256 == 0 ? 400u : 60u));
        const moteur::Rapport& r = rapports[rapport];
        VERIFIER(std::equal(flux.begin() + static_cast<std::ptrdiff_t>(position),
                            flux.begin() + static_cast<std::ptrdiff_t>(fin), r.begin()));
        VERIFIER(std::all_of(r.begin() + static_cast<std::ptrdiff_t>(fin - position), r.end(),
                             [](std::uint8_t o) { return o == 0; }));
        position = fin;
        ++rapport;
    }
    VERIFIER(rapport == rapports.size());

    // The debug dump: a title and four lines of 16 bytes per report.
    const std::string texte =
        moteur::texte_rapports(rapports, [](std::size_t numero) { return std::to_string(numero); });
    VERIFIER(static_cast<std::size_t>(std::count(texte.begin(), texte.end(), '\n')) ==
             5 * rapports.size());
    return 0;
}
