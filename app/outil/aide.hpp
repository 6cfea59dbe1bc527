// The help's titles in CLI11's layout: CLI11 writes the colon right after a label or a
// group's name, where French wants a space before it. A title is therefore translated as
// the language writes it, colon included ("Options :", "Options:"), and given to CLI11
// without that colon.
#pragma once

#include <string>
#include <string_view>

namespace outil {

[[nodiscard]] inline std::string titre(std::string_view texte) {
    if (texte.ends_with(':')) texte.remove_suffix(1);
    return std::string(texte);
}

}  // namespace outil
