// Plain file reads and writes for the tests of the file layer and of storage, done with the
// standard library rather than with the code under test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

namespace noyau::essai {

inline std::string lire_texte(const std::filesystem::path& chemin) {
    std::ifstream flux(chemin, std::ios::binary);
    return {std::istreambuf_iterator<char>(flux), {}};
}

inline void ecrire_texte(const std::filesystem::path& chemin, std::string_view texte) {
    std::ofstream flux(chemin, std::ios::binary | std::ios::trunc);
    flux << texte;
    ASSERT_TRUE(flux.good()) << chemin;
}

inline std::set<std::string> contenu_dossier(const std::filesystem::path& dossier) {
    std::set<std::string> noms;
    for (const auto& entree : std::filesystem::directory_iterator(dossier))
        noms.insert(entree.path().filename());
    return noms;
}

}  // namespace noyau::essai
