// The checks of a badge series before its first badge, on an event's list of 100,000 and
// 178,000 rows (about 3 and 5.5 MB): the list read, every row filled and measured, and the
// whole of preparer_serie from the file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "commandes_serie.hpp"
#include "gabarit.hpp"
#include "liste.hpp"

namespace {

// The header is followed by one row per guest. Company names repeat every 977 rows, so row 1000
// gets "Société 23".
std::string liste_csv(std::size_t rangees) {
    std::string texte = "nom;societe;ville\n";
    for (std::size_t i = 0; i < rangees; ++i)
        texte += "Invitée " + std::to_string(i) + " Durand;Société " + std::to_string(i % 977) +
                 ";Lyon\n";
    return texte;
}

// The two messages' texts name the list's "nom" and "societe" columns.
moteur::Programme modele() {
    moteur::Programme p{"modèle", {}};
    p.messages.push_back(moteur::Message{moteur::Texte{"{nom}"}});
    p.messages.push_back(moteur::Message{moteur::Texte{"{societe}"}});
    return p;
}

void lire(benchmark::State& etat) {
    const std::string csv = liste_csv(static_cast<std::size_t>(etat.range(0)));
    etat.SetLabel(std::to_string(csv.size() / 1024) + " Kio");
    // Only the parsing of the in-memory text is timed; building the CSV happens before the loop.
    for (auto _ : etat) benchmark::DoNotOptimize(noyau::lire_liste(csv));
}

void mesurer(benchmark::State& etat) {
    // The list is read once, before the loop, so the loop times verifier_rangees alone over every
    // row.
    const auto liste = noyau::lire_liste(liste_csv(static_cast<std::size_t>(etat.range(0))));
    const moteur::Programme m = modele();
    for (auto _ : etat) benchmark::DoNotOptimize(noyau::verifier_rangees(m, *liste));
}

void preparer(benchmark::State& etat) {
    // The process id in the file name keeps concurrent runs from writing to the same file.
    const std::filesystem::path chemin = std::filesystem::temp_directory_path() /
                                         ("bench-serie-" + std::to_string(::getpid()) + ".csv");
    std::ofstream(chemin) << liste_csv(static_cast<std::size_t>(etat.range(0)));
    const moteur::Programme m = modele();
    for (auto _ : etat) {
        // The file is reopened on every iteration, so each measurement includes reading it from
        // disk as well as the checks.
        const auto plan = noyau::preparer_serie(m, {chemin.string(), {}, 1});
        if (!plan) {
            etat.SkipWithError(("refusée : " + plan.error().phrase).c_str());
            break;
        }
        benchmark::DoNotOptimize(plan);
    }
    // The temporary CSV is removed even after a skip, because the break only leaves the loop.
    std::filesystem::remove(chemin);
}

}  // namespace

// Each Arg value becomes its own benchmark, one per list size.
BENCHMARK(lire)->Arg(100000)->Arg(178000)->Unit(benchmark::kMillisecond);
BENCHMARK(mesurer)->Arg(100000)->Arg(178000)->Unit(benchmark::kMillisecond);
BENCHMARK(preparer)->Arg(100000)->Arg(178000)->Unit(benchmark::kMillisecond);
