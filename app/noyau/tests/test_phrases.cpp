// The sentences and words the command layer gives the page and the tool.
#include <gtest/gtest.h>

#include "catalogues_essai.hpp"
#include "phrases.hpp"

namespace {

// The reference sentences: French, with its catalogue's plural rule (0 and 1 are singular).
class JaugeMemoire : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { noyau::essai::parler("fr"); }
};

// The gauge beside "Mémoire du badge", as the page and `lumivane-badge apercu` word it.
TEST_F(JaugeMemoire, LesMotsDeLaJaugeDeLaPage) {
    const struct {
        unsigned total;
        const char* texte;
    } cas[] = {
        {0, "0 % · encore ≈ 85 caractères"},
        {1, "2 % · encore ≈ 84 caractères"},  // 1.5625 % rounded half up
        {40, "63 % · encore ≈ 32 caractères"},
        {63, "98 % · encore ≈ 1 caractère"},
        {64, "100 % · encore ≈ 0 caractère"},
        {65, "trop long !"},
    };
    for (const auto& c : cas) EXPECT_EQ(noyau::texte_memoire(c.total, 64), c.texte) << c.total;
}

// The reports' dump (debug mode, `lumivane-badge rapports`): each title in the user's
// language, its number aligned on two figures.
TEST(TitresDesRapports, DansLaLangueAlignes) {
    const struct {
        const char* langue;
        const char* un;
        const char* dix;
    } cas[] = {
        {"fr", "Rapport  1 :", "Rapport 10 :"},
        {"en", "Report  1:", "Report 10:"},
    };
    for (const auto& c : cas) {
        noyau::essai::parler(c.langue);
        EXPECT_EQ(noyau::titre_rapport(1), c.un);
        EXPECT_EQ(noyau::titre_rapport(10), c.dix);
    }
    noyau::essai::parler("fr");
}

}  // namespace
