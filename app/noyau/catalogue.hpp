// Whether a compiled gettext catalogue (.mo) may be handed to gettext. gettext maps the file
// and trusts every size and offset in it: a truncated file ends the process with SIGBUS, a
// damaged table with SIGSEGV, a damaged hash table can make a lookup loop for ever, and a
// catalogue that is not ours shows the sources' texts under another language's name. A
// language is chosen only when its catalogue passes this check.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string_view>

#include "traduction.hpp"

namespace noyau {

// A catalogue larger than this is refused unread (ours weigh tens of kilobytes).
inline constexpr std::uintmax_t TAILLE_MAX_CATALOGUE = 16 * 1024 * 1024;

// The text every catalogue of ours translates, whatever its version: the name of its own
// language. It is marked like any other text, so the catalogues' check (every marked text
// translated in every catalogue of po/) guarantees it is in each catalogue the build makes;
// it names no sentence of the interface, so rewording one never makes an older catalogue
// look foreign. A catalogue of another program, or an empty one, lacks it.
// TRANSLATORS: the name of this catalogue's language, written in that language.
inline constexpr const char* TEXTE_TEMOIN = N_("français");

enum class DefautCatalogue {
    Illisible,       // no regular file there, or it cannot be read
    TropGrand,       // larger than TAILLE_MAX_CATALOGUE
    PasUnCatalogue,  // shorter than the format's header, or without its magic number
    Revision,        // a revision other than 0 (the one msgfmt writes for our texts)
    HorsDuFichier,   // a table, an entry or a string past the end of the file, or a string
                     // without its NUL where its length ends
    TexteInvalide,   // a text that is not UTF-8, or holds control characters
    Hachage,         // a hash table gettext could read past or search for ever
    EnTete,          // no header entry, or a character set other than UTF-8
    Pluriel,         // a plural rule that may divide by zero (gettext then raises SIGFPE)
    SansTemoin,      // TEXTE_TEMOIN missing or untranslated: not a catalogue of ours
};

// The check of a catalogue's bytes: its header, every table, entry and string within the
// bytes, its hash table, its header entry and TEXTE_TEMOIN. Never reads outside `octets`.
[[nodiscard]] std::expected<void, DefautCatalogue> examiner_catalogue(std::string_view octets);

// The same check on a file, read whole into memory with a size limit (never mapped): a
// file that is not a regular one (a pipe, a folder) is refused without being opened.
[[nodiscard]] std::expected<void, DefautCatalogue> examiner_fichier_catalogue(
    const std::filesystem::path& chemin);

}  // namespace noyau
