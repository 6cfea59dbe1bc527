// The programme file reader, as importing a file reads it: UTF-8 text, one programme in
// strict JSON, then normalised to eight messages. An accepted programme, written back in
// the file form and read again, is the same programme; so is its compact form, read as
// the page sends it back.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "moteur/analyse_json.hpp"
#include "moteur/modele.hpp"
#include "verifier.hpp"

namespace {

// Read as a file is read: the text, then normaliser.
std::optional<moteur::Programme> lire(std::string_view texte) {
    auto programme = moteur::lire_programme_texte(texte);
    if (!programme) return std::nullopt;
    moteur::normaliser(*programme);
    return std::move(*programme);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
    const auto programme = lire(texte);
    // JSON text is UTF-8: nothing else may read as a programme.
    if (!fuzz::utf8_valide(texte)) VERIFIER(!programme);
    if (!programme) return 0;

    VERIFIER(programme->messages.size() == moteur::EMPLACEMENTS);
    for (const moteur::Message& message : programme->messages)
        VERIFIER(message.vitesse >= 1 && message.vitesse <= 8);

    const std::string fichier = moteur::ecrire_fichier(*programme);
    VERIFIER(fuzz::utf8_valide(fichier));
    const auto relu = lire(fichier);
    VERIFIER(relu.has_value());
    VERIFIER(*relu == *programme);
    VERIFIER(moteur::ecrire_fichier(*relu) == fichier);

    const auto compact = moteur::analyser_json(
        moteur::ecrire_compact(*programme), moteur::Doublons::DernierGagne, moteur::PROFONDEUR_MAX);
    VERIFIER(compact.has_value());
    const auto renvoye = moteur::lire_programme(*compact);
    VERIFIER(renvoye.has_value());
    VERIFIER(*renvoye == *programme);
    return 0;
}
