// The file name a programme name maps to: never empty, never a path (no separator, no
// NUL, no character a file system refuses, never "." or ".."), valid UTF-8 without
// spaces at its ends, and unchanged when mapped again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "noms_programmes.hpp"
#include "verifier.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const std::string_view nom(reinterpret_cast<const char*>(donnees), taille);
    const std::string fichier = noyau::nom_de_fichier(nom);

    VERIFIER(!fichier.empty());
    VERIFIER(fichier != "." && fichier != "..");
    // Separators and the characters Windows refuses in a name, control characters
    // (NUL included) among them.
    for (const char c : fichier) {
        VERIFIER(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
        VERIFIER(std::string_view("/\\:*?\"<>|").find(c) == std::string_view::npos);
    }
    VERIFIER(fichier.front() != ' ' && fichier.back() != ' ');
    VERIFIER(fuzz::utf8_valide(fichier));
    VERIFIER(noyau::nom_de_fichier(fichier) == fichier);
    return 0;
}
