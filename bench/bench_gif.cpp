// The export of the preview to a GIF for a full programme: eight messages, one per effect,
// about ten characters each (the badge's memory holds about 80), some blinking or with a
// border; the whole programme played in order, as the window's "Tous les messages" and
// `lumivane-badge apercu --gif` write it. Measured: the frames, the encoding and the
// file's replacement (written, synchronised, renamed) at each scale; the counters give the
// file's size and its frame count.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "export_gif.hpp"

namespace {

moteur::Programme huit_messages() {
    const struct {
        const char* texte;
        moteur::Effet effet;
        bool clignotement, bordure;
    } lignes[] = {
        {"Bienvenue !", moteur::Effet::Gauche, false, false},
        {"Stand 42 →", moteur::Effet::Droite, false, true},
        {"Café ☕ thé", moteur::Effet::Haut, false, false},
        {"Crêpes ♥", moteur::Effet::Bas, true, false},
        {"Salon 2026", moteur::Effet::Fixe, false, true},
        {"Lumivane", moteur::Effet::Animation, false, false},
        {"Il neige ❄", moteur::Effet::Neige, false, false},
        {"À bientôt", moteur::Effet::Centre, true, true},
    };
    moteur::Programme p{.nom = "Salon", .messages = {}};
    std::uint8_t vitesse = 1;
    for (const auto& l : lignes) {
        moteur::Message m;
        m.contenu = moteur::Texte{l.texte, moteur::Police::Standard, std::nullopt};
        m.effet = l.effet;
        m.clignotement = l.clignotement;
        m.bordure = l.bordure;
        m.vitesse = vitesse++;
        p.messages.push_back(std::move(m));
    }
    return p;
}

void exporter_programme(benchmark::State& etat) {
    const auto echelle = static_cast<unsigned>(etat.range(0));
    std::string modele = (std::filesystem::temp_directory_path() / "lumivane-gif-XXXXXX").string();
    if (::mkdtemp(modele.data()) == nullptr) {
        etat.SkipWithError("mkdtemp");
        return;
    }
    const std::filesystem::path dossier = modele;
    const moteur::Programme p = huit_messages();
    noyau::ExportGif dernier{};
    for (auto _ : etat) {
        const auto fait = noyau::exporter_gif(dossier / "salon.gif", p, 0, echelle);
        if (!fait) {
            etat.SkipWithError("export refusé");
            break;
        }
        dernier = *fait;
    }
    etat.counters["octets"] = static_cast<double>(dernier.octets);
    etat.counters["images"] = static_cast<double>(dernier.images);
    etat.counters["duree_s"] = dernier.duree_ms / 1000.0;
    etat.SetLabel("échelle " + std::to_string(echelle));
    std::filesystem::remove_all(dossier);
}

}  // namespace

BENCHMARK(exporter_programme)->DenseRange(1, 3, 1)->Unit(benchmark::kMillisecond);
