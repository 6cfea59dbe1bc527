// The language the user reads, decided once from the environment for the window and the
// command-line tool alike. French is the reference language: it is the answer whenever the
// environment names no language we have.
#pragma once

#include <functional>
#include <string_view>

namespace noyau {

enum class Langue { Francais, Anglais };

// How the environment is read: the value of a variable, or nullptr when it is unset.
using LireVariable = std::function<const char*(const char*)>;

// LANGUAGE first (a colon-separated list: its first entry naming a language we have wins),
// then LC_ALL, LC_MESSAGES and LANG in that order: the first that names French or English
// decides. Anything else ("C", "POSIX", "de_DE.UTF-8", unset or empty) gives French. A locale
// need not be installed on the system to be chosen.
[[nodiscard]] Langue decider_langue(const LireVariable& lire);
// The same, from this process's environment.
[[nodiscard]] Langue decider_langue();

// "fr" or "en": the code used for catalogues, <html lang> and the page.
[[nodiscard]] std::string_view code_langue(Langue);

}  // namespace noyau
