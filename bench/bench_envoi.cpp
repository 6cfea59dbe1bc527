// A one-block send (14 reports) through the transport's worker to the stand-in hidapi
// library: the whole duration over the 1120 ms of pauses the badge requires. The goal
// is a ratio of at most 1.02, i.e. the worker, the queue and the writes add < 23 ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>

#include "moteur/encodage.hpp"
#include "moteur/transport.hpp"

namespace {

moteur::Encodage un_bloc() {
    moteur::Programme programme;
    programme.messages.push_back(moteur::Message{moteur::Image{{"########"}}});
    return *moteur::encoder(moteur::emplacements(programme));
}

void envoi_de_14_rapports(benchmark::State& etat) {
    const auto dossier = std::filesystem::temp_directory_path();
    const auto scenario = dossier / ("bench-envoi-" + std::to_string(::getpid()) + ".txt");
    std::ofstream(scenario) << "appareil 0483 5750 /dev/hidraw0\n";
    setenv("LUMIVANE_FAUX_HIDAPI", scenario.c_str(), 1);

    const moteur::Encodage encodage = un_bloc();
    const double pauses_ms = std::accumulate(encodage.delais.begin(), encodage.delais.end(), 0.0);
    double total_ms = 0;
    for (auto _ : etat) {
        const auto debut = std::chrono::steady_clock::now();
        const auto reponse = moteur::programmer(encodage.rapports, encodage.delais, nullptr);
        const auto fin = std::chrono::steady_clock::now();
        if (!reponse) etat.SkipWithError("l'envoi a échoué");
        total_ms += std::chrono::duration<double, std::milli>(fin - debut).count();
    }
    std::filesystem::remove(scenario);
    etat.counters["rapports"] = static_cast<double>(encodage.rapports.size());
    etat.counters["pauses_ms"] = pauses_ms;
    etat.counters["ratio"] = total_ms / static_cast<double>(etat.iterations()) / pauses_ms;
}
BENCHMARK(envoi_de_14_rapports)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
