// The one language decision of the window and the tool, from the environment's variables.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "langue.hpp"

namespace noyau {
namespace {

// The catalogues of this table: English beside the reference language.
bool anglais_seul(std::string_view code) {
    // The catalogue check given to decider_langue: only "en" is said to exist, and any other code
    // falls back to "fr".
    return code == "en";
}

TEST(Langue, DecideeParLesVariablesDeLEnvironnement) {
    // LANGUAGE comes first, and the first known entry of its ':'-separated list wins. An unknown
    // list falls through to LC_ALL, LC_MESSAGES and LANG. Empty, C and POSIX values are skipped. A
    // code is compared up to '_', '.' or '@', so "eng" is not "en".
    const struct {
        const char* nom;
        std::map<std::string, std::string> variables;
        const char* attendue;
    } cas[] = {
        {"rien", {}, "fr"},
        {"c_utf8", {{"LANG", "C.UTF-8"}}, "fr"},
        {"posix", {{"LC_ALL", "POSIX"}}, "fr"},
        {"francais", {{"LANG", "fr_FR.UTF-8"}}, "fr"},
        {"anglais_non_genere", {{"LANG", "en_GB.UTF-8"}}, "en"},
        {"allemand", {{"LANG", "de_DE.UTF-8"}}, "fr"},
        {"language_premiere_connue", {{"LANGUAGE", "de:en"}, {"LANG", "fr_FR.UTF-8"}}, "en"},
        {"language_avant_lc_all", {{"LANGUAGE", "fr"}, {"LC_ALL", "en_US.UTF-8"}}, "fr"},
        {"language_inconnue_seule", {{"LANGUAGE", "de:it"}, {"LANG", "en_US.UTF-8"}}, "en"},
        {"language_entrees_vides", {{"LANGUAGE", "::en_US"}}, "en"},
        {"lc_all_sur_lang", {{"LC_ALL", "en_US.UTF-8"}, {"LANG", "fr_FR.UTF-8"}}, "en"},
        {"lc_messages_sur_lang", {{"LC_MESSAGES", "fr_BE.UTF-8"}, {"LANG", "en_US.UTF-8"}}, "fr"},
        {"lc_all_c_passe_a_lang", {{"LC_ALL", "C"}, {"LANG", "en_US.UTF-8"}}, "en"},
        {"vides", {{"LANGUAGE", ""}, {"LC_ALL", ""}, {"LANG", ""}}, "fr"},
        {"vide_puis_anglais", {{"LC_ALL", ""}, {"LANG", "en"}}, "en"},
        {"modificateur", {{"LANG", "en@quot"}}, "en"},
        {"pas_un_prefixe", {{"LANG", "eng_XX"}}, "fr"},
    };
    for (const auto& c : cas) {
        // An unset variable reads as nullptr, as getenv gives; a variable set to an empty value
        // reads as "".
        const auto lire = [&c](const char* nom) -> const char* {
            const auto trouve = c.variables.find(nom);
            return trouve == c.variables.end() ? nullptr : trouve->second.c_str();
        };
        EXPECT_EQ(decider_langue(lire, anglais_seul), c.attendue) << c.nom;
    }
}

// A third language is chosen as soon as its catalogue exists: no code names it.
TEST(Langue, UneLangueDeCatalogueAjouteeEstChoisie) {
    // Only LANG is set.
    const auto lire = [](const char* nom) -> const char* {
        return std::string_view(nom) == "LANG" ? "de_DE.UTF-8" : nullptr;
    };
    EXPECT_EQ(decider_langue(lire, anglais_seul), "fr");
    // The same environment yields "de" once the catalogue check accepts it.
    EXPECT_EQ(decider_langue(lire, [](std::string_view code) { return code == "de"; }), "de");
}

}  // namespace
}  // namespace noyau
