// The one language decision of the window and the tool, from the environment's variables.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "langue.hpp"

namespace noyau {
namespace {

TEST(Langue, DecideeParLesVariablesDeLEnvironnement) {
    const struct {
        const char* nom;
        std::map<std::string, std::string> variables;
        Langue attendue;
    } cas[] = {
        {"rien", {}, Langue::Francais},
        {"c_utf8", {{"LANG", "C.UTF-8"}}, Langue::Francais},
        {"posix", {{"LC_ALL", "POSIX"}}, Langue::Francais},
        {"francais", {{"LANG", "fr_FR.UTF-8"}}, Langue::Francais},
        {"anglais_non_genere", {{"LANG", "en_GB.UTF-8"}}, Langue::Anglais},
        {"allemand", {{"LANG", "de_DE.UTF-8"}}, Langue::Francais},
        {"language_premiere_connue", {{"LANGUAGE", "de:en"}, {"LANG", "fr_FR.UTF-8"}}, Langue::Anglais},
        {"language_avant_lc_all", {{"LANGUAGE", "fr"}, {"LC_ALL", "en_US.UTF-8"}}, Langue::Francais},
        {"language_inconnue_seule", {{"LANGUAGE", "de:it"}, {"LANG", "en_US.UTF-8"}}, Langue::Anglais},
        {"language_entrees_vides", {{"LANGUAGE", "::en_US"}}, Langue::Anglais},
        {"lc_all_sur_lang", {{"LC_ALL", "en_US.UTF-8"}, {"LANG", "fr_FR.UTF-8"}}, Langue::Anglais},
        {"lc_messages_sur_lang", {{"LC_MESSAGES", "fr_BE.UTF-8"}, {"LANG", "en_US.UTF-8"}}, Langue::Francais},
        {"lc_all_c_passe_a_lang", {{"LC_ALL", "C"}, {"LANG", "en_US.UTF-8"}}, Langue::Anglais},
        {"vides", {{"LANGUAGE", ""}, {"LC_ALL", ""}, {"LANG", ""}}, Langue::Francais},
        {"vide_puis_anglais", {{"LC_ALL", ""}, {"LANG", "en"}}, Langue::Anglais},
        {"modificateur", {{"LANG", "en@quot"}}, Langue::Anglais},
        {"pas_un_prefixe", {{"LANG", "eng_XX"}}, Langue::Francais},
    };
    for (const auto& c : cas) {
        const auto lire = [&c](const char* nom) -> const char* {
            const auto trouve = c.variables.find(nom);
            return trouve == c.variables.end() ? nullptr : trouve->second.c_str();
        };
        EXPECT_EQ(decider_langue(lire), c.attendue) << c.nom;
    }
}

TEST(Langue, CodeDuCatalogue) {
    EXPECT_EQ(code_langue(Langue::Francais), "fr");
    EXPECT_EQ(code_langue(Langue::Anglais), "en");
}

}  // namespace
}  // namespace noyau
