// The one rule for places, against the table of cases that the page and the catalogue
// check read too (tests/cas/places.json): each case's pieces, then remplir and the series
// template on the same texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "gabarit.hpp"
#include "moteur/modele.hpp"
#include "places.hpp"
#include "traduction.hpp"

namespace noyau {
namespace {

using moteur::Json;

struct Cas {
    std::string nom;
    std::string texte;
    std::vector<Morceau> morceaux;
};

std::vector<Cas> lire_cas() {
    std::ifstream fichier(LUMIVANE_CAS_PLACES);
    const Json table = Json::parse(fichier);
    std::vector<Cas> cas;
    for (const Json& ligne : table.at("cas")) {
        Cas c{ligne.at("nom"), ligne.at("texte"), {}};
        for (const Json& morceau : ligne.at("morceaux")) {
            const std::string genre = morceau.at(0);
            const auto g = genre == "texte"   ? Morceau::Genre::Texte
                           : genre == "place" ? Morceau::Genre::Place
                           : genre == "seule" ? Morceau::Genre::Seule
                                              : throw std::runtime_error("genre inconnu: " + genre);
            c.morceaux.push_back({g, morceau.at(1), {}});
        }
        cas.push_back(std::move(c));
    }
    return cas;
}

std::string nom_du_genre(Morceau::Genre genre) {
    switch (genre) {
        case Morceau::Genre::Texte:
            return "texte";
        case Morceau::Genre::Place:
            return "place";
        case Morceau::Genre::Seule:
            break;
    }
    return "seule";
}

std::string montrer(const std::vector<Morceau>& morceaux) {
    std::string texte;
    for (const Morceau& m : morceaux) texte += "[" + nom_du_genre(m.genre) + " «" + m.texte + "»] ";
    return texte;
}

TEST(Places, ChaqueCasDeLaTableSeDecoupeCommeElleLeDit) {
    const auto cas = lire_cas();
    ASSERT_GE(cas.size(), 10u);
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto morceaux = decouper_places(c.texte);
        EXPECT_EQ(morceaux, c.morceaux) << montrer(morceaux);
        // Each piece's raw text is where it stands, and together they are the whole text.
        std::string recousu;
        for (const Morceau& m : morceaux) recousu += m.brut;
        EXPECT_EQ(recousu, c.texte);
    }
}

// remplir and the series template read the same pieces: a named place gets its value, a
// brace alone is written by remplir and refused by the template.
TEST(Places, RemplirEtLeModeleDeSerieSuiventLaMemeRegle) {
    for (const Cas& c : lire_cas()) {
        SCOPED_TRACE(c.nom);
        std::string attendu;
        bool seule = false;
        std::vector<std::string> places;
        for (const Morceau& m : c.morceaux) {
            if (m.genre == Morceau::Genre::Place) {
                attendu += "<" + m.texte + ">";
                if (std::ranges::find(places, m.texte) == places.end()) places.push_back(m.texte);
            } else {
                attendu += m.texte;
                seule = seule || m.genre == Morceau::Genre::Seule;
            }
        }
        std::vector<std::pair<std::string, std::string>> valeurs;
        for (const std::string& p : places) valeurs.emplace_back(p, "<" + p + ">");
        // remplir takes at most two values in these cases.
        ASSERT_LE(valeurs.size(), 2u);
        valeurs.resize(2, {"\x01", ""});
        EXPECT_EQ(remplir(c.texte, {{valeurs[0].first, valeurs[0].second},
                                    {valeurs[1].first, valeurs[1].second}}),
                  attendu);

        moteur::Programme modele;
        modele.messages.push_back(moteur::Message{moteur::Texte{c.texte}});
        const auto lues = places_du_modele(modele);
        if (seule) {
            ASSERT_FALSE(lues.has_value());
            EXPECT_EQ(lues.error().genre, ErreurModele::Genre::AccoladeSeule);
        } else {
            ASSERT_TRUE(lues.has_value());
            EXPECT_EQ(*lues, places);
        }
    }
}

}  // namespace
}  // namespace noyau
