#include "langue.hpp"

#include <cstdlib>
#include <optional>
#include <string_view>

namespace noyau {
namespace {

// The language an entry such as "en_GB.UTF-8", "fr", "fr_CA@euro" or "en@quot" names, if
// it is one we have: the part before '_', '.' or '@'.
std::optional<Langue> langue_nommee(std::string_view entree) {
    const std::string_view code = entree.substr(0, entree.find_first_of("_.@"));
    if (code == "fr") return Langue::Francais;
    if (code == "en") return Langue::Anglais;
    return std::nullopt;
}

}  // namespace

Langue decider_langue(const LireVariable& lire) {
    if (const char* liste = lire("LANGUAGE")) {
        std::string_view reste = liste;
        while (!reste.empty()) {
            const auto fin = reste.find(':');
            if (const auto langue = langue_nommee(reste.substr(0, fin))) return *langue;
            if (fin == std::string_view::npos) break;
            reste.remove_prefix(fin + 1);
        }
    }
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* valeur = lire(variable)) {
            if (const auto langue = langue_nommee(valeur)) return *langue;
        }
    }
    return Langue::Francais;
}

Langue decider_langue() {
    return decider_langue([](const char* nom) { return std::getenv(nom); });
}

std::string_view code_langue(Langue langue) {
    return langue == Langue::Anglais ? "en" : "fr";
}

}  // namespace noyau
