// Encoding a full programme: eight drawings of 64 columns, 64 blocks in all.
#include <benchmark/benchmark.h>

#include <vector>

#include "moteur/encodage.hpp"
#include "moteur/rendu.hpp"

namespace {

// Slot i gets 11 rows of 64 columns, with '#' wherever (x + r + i) is a multiple of 3. Row 0 of
// slot 0 is therefore "#..#..", and slot 1 shifts that pattern one column left, so no two slots
// share a drawing.
moteur::Emplacements programme_plein() {
    moteur::Emplacements messages;
    for (std::size_t i = 0; i < moteur::EMPLACEMENTS; ++i) {
        moteur::Image dessin;
        for (int r = 0; r < 11; ++r) {
            std::string ligne;
            for (int x = 0; x < 64; ++x)
                ligne += (x + r + static_cast<int>(i)) % 3 == 0 ? '#' : '.';
            dessin.lignes.push_back(ligne);
        }
        messages[i] = moteur::Message{.contenu = dessin, .vitesse = 5};
    }
    return messages;
}

void encodage_programme_plein(benchmark::State& etat) {
    const auto messages = programme_plein();
    const auto essai = moteur::encoder(messages);
    // The size is checked once, before timing starts. If the encoder refuses the programme or it
    // fills fewer blocks than CAPACITE_BLOCS, the run is skipped instead of timing a different
    // case.
    if (!essai || essai->total != moteur::CAPACITE_BLOCS) {
        etat.SkipWithError("le programme n'occupe pas 64 blocs");
        return;
    }
    for (auto _ : etat) benchmark::DoNotOptimize(moteur::encoder(messages));
}

}  // namespace

BENCHMARK(encodage_programme_plein)->Unit(benchmark::kMicrosecond);

namespace {

// The assembly alone, from column blocks already computed.
void assemblage_programme_plein(benchmark::State& etat) {
    const auto messages = programme_plein();
    moteur::OctetsEmplacements octets;
    // Each slot's column blocks are computed once, outside the loop, so the loop times only the
    // assembly in encoder_octets and not the layout.
    for (std::size_t i = 0; i < 8; ++i) octets[i] = moteur::blocs_message(messages[i]);
    for (auto _ : etat) benchmark::DoNotOptimize(moteur::encoder_octets(messages, octets));
}

}  // namespace

BENCHMARK(assemblage_programme_plein)->Unit(benchmark::kMicrosecond);
