/*
 * Decides the user's language from environment variables read through the caller's reader: the
 * LANGUAGE entries in order, then LC_ALL, LC_MESSAGES and LANG, taking the first whose leading
 * code is French or a language the caller says it has.
 */
#include "langue.hpp"

#include <optional>

namespace noyau {
namespace {

// The language an entry such as "en_GB.UTF-8", "fr", "fr_CA@euro" or "en@quot" names: the
// part before '_', '.' or '@', when we have it.
std::optional<std::string> langue_nommee(std::string_view entree,
                                         const LangueDisponible& disponible) {
    const std::string_view code = entree.substr(0, entree.find_first_of("_.@"));
    if (code.empty()) return std::nullopt;
    if (code == LANGUE_DE_REFERENCE || disponible(code)) return std::string(code);
    return std::nullopt;
}

}  // namespace

std::string decider_langue(const LireVariable& lire, const LangueDisponible& disponible) {
    if (const char* liste = lire("LANGUAGE")) {
        std::string_view reste = liste;
        while (!reste.empty()) {
            const auto fin = reste.find(':');
            if (auto langue = langue_nommee(reste.substr(0, fin), disponible)) return *langue;
            // The last entry has no ':': fin + 1 would wrap npos to 0 and remove nothing, so the
            // loop has to stop here.
            if (fin == std::string_view::npos) break;
            reste.remove_prefix(fin + 1);
        }
    }
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* valeur = lire(variable)) {
            if (auto langue = langue_nommee(valeur, disponible)) return *langue;
        }
    }
    return std::string(LANGUE_DE_REFERENCE);
}

}  // namespace noyau
