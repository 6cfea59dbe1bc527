// How programmes are named on disk: the programmes folder of a roaming folder, the file a
// programme name maps to, the session file's reserved name, and the lower-case form the
// list is sorted by.
//
// Nothing here fails or touches the disk: these are functions of text and paths. Text
// that is not UTF-8 is read with U+FFFD in place of each bad sequence.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace noyau {

// Where programmes are kept and how their files are named: the folder "programmes" of the
// roaming folder, one file "<name>.json" per programme, the session in "_session.json".
inline constexpr std::string_view DOSSIER_PROGRAMMES = "programmes";
inline constexpr std::string_view EXTENSION_PROGRAMME = ".json";
inline constexpr std::string_view NOM_SESSION = "_session";

// A path from UTF-8 text (names and paths coming from the page), its bytes kept as given.
[[nodiscard]] std::filesystem::path chemin_utf8(std::string_view texte);

// The programmes folder of a roaming folder (the path only, nothing is created).
[[nodiscard]] std::filesystem::path chemin_dossier_programmes(const std::filesystem::path& racine);
// The file of a programmes folder that holds the programme file named `nom` (UTF-8, without
// the extension): a name of the list, what nom_de_fichier gives, NOM_SESSION.
[[nodiscard]] std::filesystem::path chemin_programme(const std::filesystem::path& dossier,
                                                     std::string_view nom);

// The file name (without ".json") a programme name maps to: letters, digits (Unicode
// Alphabetic or Numeric), "-" and space are kept, anything else becomes "_"; spaces
// are trimmed at both ends; "Sans nom" when nothing is left. Never a path.
[[nodiscard]] std::string nom_de_fichier(std::string_view nom);

// The lower-case form used to sort names (full Unicode mapping, root locale).
[[nodiscard]] std::string minuscules(std::string_view);

}  // namespace noyau
