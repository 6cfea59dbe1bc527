// The language the user reads, decided once from the environment for the window and the
// command-line tool alike. French is the reference language: it is the answer whenever the
// environment names no language we have.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace noyau {

// The reference language, the one the sources are written in: it needs no catalogue.
inline constexpr std::string_view LANGUE_DE_REFERENCE = "fr";

// How the environment is read: the value of a variable, or nullptr when it is unset.
using LireVariable = std::function<const char*(const char*)>;
// Whether we have a catalogue for a language code such as "en".
using LangueDisponible = std::function<bool(std::string_view code)>;

// LANGUAGE first (a colon-separated list: its first entry naming a language we have wins),
// then LC_ALL, LC_MESSAGES and LANG in that order: the first that names a language we have
// decides. Anything else ("C", "POSIX", a language without a catalogue, unset or empty)
// gives French. A locale need not be installed on the system to be chosen. The answer is
// the language's code: "fr", "en"…
[[nodiscard]] std::string decider_langue(const LireVariable& lire,
                                         const LangueDisponible& disponible);

}  // namespace noyau
