// Reading programme files crafted to be costly: many empty messages, one message with
// many members, a text far longer than any the application makes.
#include <benchmark/benchmark.h>

#include <string>

#include "moteur/modele.hpp"

namespace {

// The index test puts a comma before every object except the first, so 3 gives
// {"messages":[{},{},{}]}.
std::string messages_vides(int nombre) {
    std::string texte = R"({"messages":[)";
    for (int i = 0; i < nombre; ++i) texte += i ? ",{}" : "{}";
    return texte + "]}";
}

// Each generated member is followed by a comma, and the trailing "actif":true closes the list so
// the JSON stays valid. For example, 2 gives {"messages":[{"m0":0,"m1":0,"actif":true}]}.
std::string membres(int nombre) {
    std::string texte = R"({"messages":[{)";
    for (int i = 0; i < nombre; ++i) texte += "\"m" + std::to_string(i) + "\":0,";
    return texte + R"("actif":true}]})";
}

// The text is `caracteres` copies of 'W' in a fixed message using the font "grand".
std::string texte_geant(std::size_t caracteres) {
    return R"({"messages":[{"contenu":{"type":"texte","police":"grand","texte":")" +
           std::string(caracteres, 'W') + R"("},"effet":"fixe"}]})";
}

void lire(benchmark::State& etat, const std::string& fichier) {
    etat.SetLabel(std::to_string(fichier.size() / 1024) + " Kio");
    for (auto _ : etat) benchmark::DoNotOptimize(moteur::lire_programme_texte(fichier));
    // Reporting iterations times the file size gives a throughput per byte, which lets files of
    // different sizes be compared.
    etat.SetBytesProcessed(static_cast<std::int64_t>(etat.iterations() * fichier.size()));
}

}  // namespace

BENCHMARK_CAPTURE(lire, 80000_messages_vides, messages_vides(80000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(lire, 80000_membres, membres(80000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(lire, texte_de_2000000_caracteres, texte_geant(2000000))
    ->Unit(benchmark::kMillisecond);
