// Layout and column blocks (what a send and the memory gauge compute) of a 250-character message,
// in every font, scrolling and paged.
#include <benchmark/benchmark.h>

#include "moteur/rendu.hpp"

namespace {

std::string texte_250() {
    const std::string phrase = "Bienvenue au salon ! Café, thé et crêpes à volonté — stand 42. ";
    std::string t;
    while (t.size() < 250) t += phrase;
    // Cut on a character boundary at 250 characters.
    std::size_t caracteres = 0, i = 0;
    for (; i < t.size() && caracteres < 250; ++i)
        if ((static_cast<unsigned char>(t[i]) & 0xC0) != 0x80) ++caracteres;
    while (i < t.size() && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) ++i;
    return t.substr(0, i);
}

void mise_en_page_et_blocs(benchmark::State& etat) {
    moteur::Message m;
    m.contenu =
        moteur::Texte{texte_250(), static_cast<moteur::Police>(etat.range(0)), std::nullopt};
    m.effet = etat.range(1) ? moteur::Effet::Fixe : moteur::Effet::Gauche;
    // blocs_message lays the message out (mettre_en_page) and cuts it into blocks.
    for (auto _ : etat) benchmark::DoNotOptimize(moteur::blocs_message(m));
    etat.SetLabel(std::string(moteur::nom_police(static_cast<moteur::Police>(etat.range(0)))) +
                  (etat.range(1) ? " fixe" : " gauche"));
}

}  // namespace

BENCHMARK(mise_en_page_et_blocs)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 8, 1), {0, 1}})
    ->Unit(benchmark::kMicrosecond);

namespace {

// The answer of the "rendre" command, which the page asks for at each key press: the
// layout and its JSON form (rows of '#' and '.'), for a 250-character text.
void rendu_json(benchmark::State& etat) {
    moteur::Message m;
    m.contenu =
        moteur::Texte{texte_250(), static_cast<moteur::Police>(etat.range(0)), std::nullopt};
    m.effet = etat.range(1) ? moteur::Effet::Fixe : moteur::Effet::Gauche;
    for (auto _ : etat) benchmark::DoNotOptimize(moteur::rendu_json(m).dump());
    etat.SetLabel(std::string(moteur::nom_police(static_cast<moteur::Police>(etat.range(0)))) +
                  (etat.range(1) ? " fixe" : " gauche"));
}

}  // namespace

BENCHMARK(rendu_json)->ArgsProduct({{0, 2}, {0, 1}})->Unit(benchmark::kMicrosecond);
