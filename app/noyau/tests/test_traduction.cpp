// The sentences in the user's language: places filled by name, and the catalogues of the
// build tree read through gettext, whatever locale is installed.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "catalogues_essai.hpp"
#include "moteur/transport.hpp"
#include "phrases.hpp"
#include "stockage.hpp"
#include "traduction.hpp"

namespace noyau {
namespace {

TEST(Remplir, ChaquePlaceParSonNom) {
    const struct {
        const char* nom;
        const char* texte;
        const char* attendu;
    } cas[] = {
        {"deux_places", "« {a} » puis « {b} »", "« un » puis « deux »"},
        {"ordre_libre", "{b} avant {a}", "deux avant un"},
        {"meme_place_deux_fois", "{a}{a}", "unun"},
        {"accolades_doublees", "{{a}} vaut {a}", "{a} vaut un"},
        {"place_sans_valeur_laissee", "{c} et {a}", "{c} et un"},
        {"valeur_jamais_relue", "{b}", "deux"},
        {"accolade_non_fermee", "reste {a", "reste {a"},
        {"accolade_fermante_seule", "a} b", "a} b"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(remplir(c.texte, {{"a", "un"}, {"b", "deux"}}), c.attendu) << c.nom;
    EXPECT_EQ(remplir("{a}", {{"a", "{b}"}, {"b", "non"}}), "{b}");
}

// English asked for while no English locale is installed here (only C.UTF-8 may be):
// gettext must still read the English catalogue.
TEST(Catalogues, AnglaisSansLocaleInstallee) {
    ::setenv("LC_ALL", "en_GB.UTF-8", 1);
    ::unsetenv("LANGUAGE");
    EXPECT_EQ(activer_langue(LUMIVANE_DOSSIER_CATALOGUES), "en");
    EXPECT_EQ(langue_active(), "en");
    EXPECT_EQ(phrase(moteur::ErreurBadge{moteur::ErreurBadge::Genre::AucunBadge, {}}),
              "No badge detected. Plug your LED badge into a USB port.");
    EXPECT_EQ(phrase(ErreurStockage::Introuvable), "File not found.");
    EXPECT_EQ(phrase_session_mise_de_cote("/d/x.json"),
              "The saved session could not be read: it was set aside in “/d/x.json”. Work "
              "starts again from an empty programme.");
    EXPECT_EQ(texte_memoire(63, 64), "98% · about 1 character left");
    EXPECT_EQ(texte_memoire(64, 64), "100% · about 0 characters left");
    EXPECT_EQ(texte_memoire(65, 64), "too long!");
    ::unsetenv("LC_ALL");
}

TEST(Catalogues, FrancaisEtLanguesSansCatalogue) {
    for (const char* langue : {"fr", "de", "C"}) {
        essai::parler(langue);
        EXPECT_EQ(langue_active(), "fr") << langue;
        EXPECT_EQ(phrase(ErreurStockage::Introuvable), "Fichier introuvable.") << langue;
        EXPECT_EQ(texte_memoire(64, 64), "100 % · encore ≈ 0 caractère") << langue;
        EXPECT_EQ(texte_memoire(40, 64), "63 % · encore ≈ 32 caractères") << langue;
    }
}

}  // namespace
}  // namespace noyau
