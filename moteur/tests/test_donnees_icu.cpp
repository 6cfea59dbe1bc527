// The programs carry ICU's libicuuc with an empty common data in place of ICU's data library,
// and so do these tests. What the engine asks of ICU works without that data (test_police,
// test_rendu, test_texte and the command layer's tests check its answers); these tests show
// that a call needing data really finds none here, so that the empty data is what is linked,
// and that the engine's check of ICU's errors stops on each such failure.
#include <gtest/gtest.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/uloc.h>
#include <unicode/ures.h>

#include <functional>
#include <string>
#include <tuple>

#include "moteur/erreur_icu.hpp"

namespace moteur {
namespace {

struct AppelAvecDonnees {
    const char* nom;
    std::function<UErrorCode()> appeler;
    UErrorCode attendu;
};

void PrintTo(const AppelAvecDonnees& a, std::ostream* os) {
    *os << a.nom;
}

// With ICU's data library each of these calls succeeds (U_ZERO_ERROR).
const AppelAvecDonnees APPELS_AVEC_DONNEES[] = {
    {"ubrk_open",
     [] {
         UErrorCode e = U_ZERO_ERROR;
         UBreakIterator* mots = ubrk_open(UBRK_WORD, "fr", nullptr, 0, &e);
         ubrk_close(mots);
         return e;
     },
     U_MISSING_RESOURCE_ERROR},
    {"ures_open",
     [] {
         UErrorCode e = U_ZERO_ERROR;
         ures_close(ures_open(nullptr, "fr", &e));
         return e;
     },
     U_MISSING_RESOURCE_ERROR},
    {"ucnv_open",
     [] {
         UErrorCode e = U_ZERO_ERROR;
         ucnv_close(ucnv_open("ISO-8859-15", &e));
         return e;
     },
     U_FILE_ACCESS_ERROR},
    {"u_charFromName",
     [] {
         UErrorCode e = U_ZERO_ERROR;
         std::ignore = u_charFromName(U_UNICODE_CHAR_NAME, "LATIN SMALL LETTER E WITH ACUTE", &e);
         return e;
     },
     U_FILE_ACCESS_ERROR},
    // Only a warning: the locale's name is given back as it is, "fr" for "French".
    {"uloc_getDisplayName",
     [] {
         UErrorCode e = U_ZERO_ERROR;
         UChar nom[64];
         std::ignore = uloc_getDisplayName("fr", "en", nom, 64, &e);
         return e;
     },
     U_USING_DEFAULT_WARNING},
};

class AppelQuiDemandeDesDonnees : public testing::TestWithParam<AppelAvecDonnees> {};

TEST_P(AppelQuiDemandeDesDonnees, NeTrouveRienEtLeControleLArrete) {
    const auto& appel = GetParam();
    const UErrorCode erreur = appel.appeler();
    EXPECT_EQ(erreur, appel.attendu) << u_errorName(erreur);
#ifdef NDEBUG
    EXPECT_FALSE(icu_reussi(erreur, appel.nom));
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(std::ignore = icu_reussi(erreur, appel.nom),
                 std::string("ICU : ") + appel.nom + " a échoué \\(" + u_errorName(erreur) + "\\)");
#endif
}

INSTANTIATE_TEST_SUITE_P(icu, AppelQuiDemandeDesDonnees, testing::ValuesIn(APPELS_AVEC_DONNEES),
                         [](const auto& info) { return std::string(info.param.nom); });

TEST(ErreurIcu, LeSuccesEtLesAvertissementsSansManqueDeDonneesPassent) {
    for (const UErrorCode code :
         {U_ZERO_ERROR, U_STRING_NOT_TERMINATED_WARNING, U_SORT_KEY_TOO_SHORT_WARNING})
        EXPECT_TRUE(icu_reussi(code, "essai")) << u_errorName(code);
}

// Data of a parent locale in place of the one asked for, and memory that ran out (the one
// failure the engine's own calls can have).
TEST(ErreurIcu, UnRepliSurDesDonneesParentesOuLaMemoireEpuiseeArretent) {
    for (const UErrorCode code : {U_USING_FALLBACK_WARNING, U_MEMORY_ALLOCATION_ERROR}) {
#ifdef NDEBUG
        EXPECT_FALSE(icu_reussi(code, "essai")) << u_errorName(code);
#else
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_DEATH(std::ignore = icu_reussi(code, "essai"), u_errorName(code));
#endif
    }
}

}  // namespace
}  // namespace moteur
