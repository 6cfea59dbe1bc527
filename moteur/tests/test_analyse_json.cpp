#include <gtest/gtest.h>

#include <string>

#include "moteur/analyse_json.hpp"

namespace moteur {
namespace {

std::string imbrique(std::size_t niveaux, const std::string& coeur) {
    return std::string(niveaux, '[') + coeur + std::string(niveaux, ']');
}

TEST(AnalyseJson, ValeursEtOrdreDesMembres) {
    const auto lu = analyser_json(R"( {"z":1,"a":[true,null,-2,3.5,"é"],"m":{"k":{}}} )",
                                  Doublons::Refuses, 10);
    ASSERT_TRUE(lu.has_value());
    EXPECT_EQ(lu->dump(), R"({"z":1,"a":[true,null,-2,3.5,"é"],"m":{"k":{}}})");
    EXPECT_TRUE((*lu)["a"][2].is_number_integer());
    EXPECT_TRUE((*lu)["z"].is_number_unsigned());
}

TEST(AnalyseJson, Refus) {
    const struct {
        const char* nom;
        std::string texte;
        ErreurAnalyse erreur;
    } cas[] = {
        {"vide", "", ErreurAnalyse::MalForme},
        {"deux valeurs", "{} {}", ErreurAnalyse::MalForme},
        {"commentaire", "{} // x", ErreurAnalyse::MalForme},
        {"virgule finale", "[1,]", ErreurAnalyse::MalForme},
        {"UTF-8 mal forme", "[\"\xC3\"]", ErreurAnalyse::MalForme},
        // The JSON library alone would stop at the NUL and accept the first value.
        {"octet nul puis du texte", std::string("{}\0{}", 5), ErreurAnalyse::OctetNul},
        {"octet nul final", std::string("[1]\0", 4), ErreurAnalyse::OctetNul},
        {"doublon a la racine", R"({"a":1,"b":2,"a":3})", ErreurAnalyse::Doublon},
        {"doublon profond", R"([{"x":{"a":1,"a":1}}])", ErreurAnalyse::Doublon},
        {"valeur sous 101 niveaux", imbrique(101, "1"), ErreurAnalyse::TropProfond},
        {"102 niveaux vides", imbrique(102, ""), ErreurAnalyse::TropProfond},
        {"cent mille niveaux", imbrique(100000, ""), ErreurAnalyse::TropProfond},
    };
    for (const auto& c : cas) {
        const auto lu = analyser_json(c.texte, Doublons::Refuses, 100);
        ASSERT_FALSE(lu.has_value()) << c.nom;
        EXPECT_EQ(lu.error(), c.erreur) << c.nom;
    }
    EXPECT_TRUE(analyser_json(imbrique(100, "1"), Doublons::Refuses, 100).has_value());
    EXPECT_TRUE(analyser_json(imbrique(101, ""), Doublons::Refuses, 100).has_value());
}

// As the JSON library's own parser does: the last value, in the first one's place.
TEST(AnalyseJson, DernierGagne) {
    const auto lu =
        analyser_json(R"({"a":1,"b":{"c":[1]},"a":{"d":2},"b":3})", Doublons::DernierGagne, 10);
    ASSERT_TRUE(lu.has_value());
    EXPECT_EQ(lu->dump(), R"({"a":{"d":2},"b":3})");
    EXPECT_EQ(lu->dump(), Json::parse(R"({"a":1,"b":{"c":[1]},"a":{"d":2},"b":3})").dump());
}

// Texts of many members or many values, as a crafted file holds them: every member is
// kept, in order. Reading them used to take minutes in a sanitizer build; the suite's
// time limit catches a return of that cost.
TEST(AnalyseJson, GrandsObjetsEtTableaux) {
    std::string objet = "{";
    for (int i = 0; i < 80000; ++i) objet += (i ? ",\"" : "\"") + std::to_string(i) + "\":0";
    objet += "}";
    const auto lu = analyser_json(objet, Doublons::Refuses, 100);
    ASSERT_TRUE(lu.has_value());
    ASSERT_EQ(lu->size(), 80000u);
    EXPECT_EQ(lu->begin().key(), "0");
    EXPECT_EQ((--lu->end()).key(), "79999");

    std::string tableau = "[";
    for (int i = 0; i < 80000; ++i) tableau += i ? ",{}" : "{}";
    tableau += "]";
    const auto liste = analyser_json(tableau, Doublons::Refuses, 100);
    ASSERT_TRUE(liste.has_value());
    EXPECT_EQ(liste->size(), 80000u);
}

}  // namespace
}  // namespace moteur
