// How programmes are named on disk: the file name of a programme name and the lower-case
// form the list is sorted by.
#include <gtest/gtest.h>

#include <string>

#include "noms_programmes.hpp"

namespace noyau {
namespace {

struct CasNom {
    const char* cas;
    std::string nom;
    std::string attendu;
};

TEST(NomDeFichier, GardeLettresChiffresTiretEspaceEtRemplaceLeReste) {
    const CasNom cas[] = {
        {"simple", "Salon 2026", "Salon 2026"},
        {"espaces autour rognés", "  Été / Hiver  ", "Été _ Hiver"},
        {"point", "a.b", "a_b"},
        {"chemin relatif", "../x", "___x"},
        {"vide", "", "Sans nom"},
        {"espaces seuls", "   ", "Sans nom"},
        {"soulignement seul", "_", "_"},
        {"exposant numérique", "x²", "x²"},
        {"fraction (Numeric_Type sans être lettre)", "½ litre", "½ litre"},
        {"chiffres arabes-indiens", "٣٤", "٣٤"},
        {"cyrillique et eszett", "Жß", "Жß"},
        {"tiret gardé", "a-b", "a-b"},
        {"séparateurs", "C:\\x/y", "C__x_y"},
        {"tabulation", "a\tb", "a_b"},
        {"émoji", "ok 🙂", "ok _"},
        {"ponctuation", "Fête!", "Fête_"},
        {"espace insécable remplacé", "a\u00A0b", "a_b"},
        {"octet non UTF-8", "a\xFF", "a_"},
        {"rien que des points", "..", "__"},
    };
    for (const auto& c : cas) EXPECT_EQ(nom_de_fichier(c.nom), c.attendu) << c.cas;
}

TEST(Minuscules, MiseEnMinusculesCompleteSansLocaleParticuliere) {
    EXPECT_EQ(minuscules("ÉTÉ Abc"), "été abc");
    // Full mapping: İ becomes i followed by a combining dot, in every locale but Turkish.
    EXPECT_EQ(minuscules("İ"), "i\u0307");
    EXPECT_EQ(minuscules("I"), "i");
    // Context-sensitive: a capital sigma ending a word becomes the final sigma ς.
    EXPECT_EQ(minuscules("ΟΔΟΣ ΣΑ"), "οδος σα");
    // Not normalised: a decomposed accent stays decomposed.
    EXPECT_EQ(minuscules("RE\u0301UNION"), "re\u0301union");
    EXPECT_EQ(minuscules("\u1E9E"), "\u00DF");  // the capital sharp s
}

}  // namespace
}  // namespace noyau
