// The sentences and words the command layer gives the page and the tool.
#include <gtest/gtest.h>

#include "catalogues_essai.hpp"
#include "gabarit.hpp"
#include "liste.hpp"
#include "phrases.hpp"

namespace {

// The reference sentences: French, with its catalogue's plural rule (0 and 1 are singular).
class JaugeMemoire : public ::testing::Test {
  protected:
    // SetUpTestSuite runs once before the suite's first test, not before each one. The other tests
    // switch the shared language and put "fr" back when they end, so this suite reads French in
    // any test order.
    static void SetUpTestSuite() { noyau::essai::parler("fr"); }
};

// The gauge beside "Mémoire du badge", as the page and `lumivane-badge apercu` word it.
TEST_F(JaugeMemoire, LesMotsDeLaJaugeDeLaPage) {
    // Each case is a total against a capacity of 64. The percentage rounds half up: 40 of 64 is
    // 62.5 %, shown as 63 %, and 63 of 64 is about 98.4 %, shown as 98 %. Past the capacity, at
    // 65, the sentence carries no figures at all. French keeps "caractère" singular at both 0 and
    // 1.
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
    // Streaming c.total names the failing case in the test output, since the cases share one loop.
    for (const auto& c : cas) EXPECT_EQ(noyau::texte_memoire(c.total, 64), c.texte) << c.total;
}

// The reports' dump (debug mode, `lumivane-badge rapports`): each title in the user's
// language, its number aligned on two figures.
TEST(TitresDesRapports, DansLaLangueAlignes) {
    // The number is padded to two figures, so 1 gets an extra space and lines up with 10. French
    // puts a space before the colon and English does not.
    const struct {
        const char* langue;
        const char* un;
        const char* dix;
    } cas[] = {
        {"fr", "Rapport  1 :", "Rapport 10 :"},
        {"en", "Report  1:", "Report 10:"},
    };
    for (const auto& c : cas) {
        // parler changes the one language the catalogue lookups read, so the calls below it answer
        // in c.langue.
        noyau::essai::parler(c.langue);
        EXPECT_EQ(noyau::titre_rapport(1), c.un);
        EXPECT_EQ(noyau::titre_rapport(10), c.dix);
    }
    // The language outlives this test, so French is put back for the tests that run after it.
    noyau::essai::parler("fr");
}

// The series' sentences in both languages: the variants with and without a list or an end,
// and the plural forms of the summary.
TEST(PhrasesSerie, AnnoncesEtBilanDansLaLangue) {
    using noyau::ErreurListe;
    using noyau::ErreurModele;
    using noyau::ErreurRangee;
    // These columns are passed with the unknown-column error so that its sentence can list the
    // columns the list does have.
    const std::vector<std::string> colonnes = {"nom", "ville"};
    // This is a lambda rather than a vector built once, so that every call runs again after each
    // language switch. Building the vector once would keep the French sentences for the English
    // check.
    const auto phrases = [&] {
        return std::vector<std::string>{
            noyau::phrase_serie_branchez(2, 3, "Alice"),
            noyau::phrase_serie_branchez(2, 3, ""),
            noyau::phrase_serie_branchez(2, std::nullopt, ""),
            noyau::phrase_serie_programme(2, 3),
            noyau::phrase_serie_bilan(1, 3, 2),
            noyau::phrase_serie_bilan(2, 5, 4),
            noyau::phrase_serie_bilan(3, 3, 4),
            noyau::phrase_serie_bilan(1, std::nullopt, 2),
            noyau::phrase(ErreurListe{ErreurListe::Genre::ColonneEnDouble, 1, "nom"}),
            noyau::phrase(ErreurModele{ErreurModele::Genre::ColonneInconnue, 2, "prenom"},
                          colonnes),
            noyau::phrase(ErreurRangee{ErreurRangee::Genre::TexteTropLong, 4, "Wolfeschlegel"}),
            // Line breaks inside a value become one visible mark, whatever the line end.
            noyau::phrase_serie_branchez(2, 3, "Alice\nMartin"),
            noyau::phrase(
                ErreurRangee{ErreurRangee::Genre::TexteTropLong, 4, "Wolfe\r\n\nschlegel"}),
            noyau::phrase(
                ErreurRangee{ErreurRangee::Genre::RienAEnvoyer, 6, "", 0, 0, "Globex\rSA"}),
            noyau::phrase(ErreurListe{ErreurListe::Genre::Utf16, 1}),
        };
    };
    // French is set here rather than taken from whatever an earlier test left.
    noyau::essai::parler("fr");
    // The expected sentences follow the calls in order. For example, bilan(1, 3, 2) gives one of
    // three badges stopping before badge 2. bilan(3, 3, 4) has the count equal to the total, so it
    // reads "terminée" and its third argument is unused. A missing total drops both "sur 3" and
    // the stop clause.
    EXPECT_EQ(phrases(),
              (std::vector<std::string>{
                  "Badge 2/3 — Alice : branchez-le.",
                  "Badge 2/3 : branchez-le.",
                  "Badge 2 : branchez-le.",
                  "Badge 2/3 programmé : débranchez-le.",
                  "1 badge programmé sur 3 : la série s'est arrêtée avant le badge 2.",
                  "2 badges programmés sur 5 : la série s'est arrêtée avant le badge 4.",
                  "3 badges programmés : la série est terminée.",
                  "1 badge programmé.",
                  "La liste est illisible à la ligne 1 : la colonne « nom » est nommée deux fois.",
                  "Le message 2 nomme la colonne « prenom », absente de la liste. Colonnes : "
                  "« nom », « ville ».",
                  "Ligne 4 de la liste : un message devient trop long avec « Wolfeschlegel ».",
                  "Badge 2/3 — Alice / Martin : branchez-le.",
                  "Ligne 4 de la liste : un message devient trop long avec « Wolfe / schlegel ».",
                  "Ligne 6 de la liste (« Globex / SA ») : aucun message à envoyer une fois les "
                  "valeurs placées.",
                  "La liste n'est pas en UTF-8 : ses octets nuls sont ceux d'un texte en UTF-16. "
                  "Enregistrez-la en « CSV UTF-8 ».",
              }));
    // These are the same calls again; only the catalogue has changed.
    noyau::essai::parler("en");
    EXPECT_EQ(phrases(),
              (std::vector<std::string>{
                  "Badge 2/3 — Alice: plug it in.",
                  "Badge 2/3: plug it in.",
                  "Badge 2: plug it in.",
                  "Badge 2/3 programmed: unplug it.",
                  "1 badge programmed out of 3: the series stopped before badge 2.",
                  "2 badges programmed out of 5: the series stopped before badge 4.",
                  "3 badges programmed: the series is complete.",
                  "1 badge programmed.",
                  "The list cannot be read at line 1: the column “nom” is named twice.",
                  "Message 2 names the column “prenom”, which the list does not have. Columns: "
                  "“nom”, “ville”.",
                  "Line 4 of the list: a message becomes too long with “Wolfeschlegel”.",
                  "Badge 2/3 — Alice / Martin: plug it in.",
                  "Line 4 of the list: a message becomes too long with “Wolfe / schlegel”.",
                  "Line 6 of the list (“Globex / SA”): no message to send once the values are "
                  "filled in.",
                  "The list is not in UTF-8: its NUL bytes are those of a UTF-16 text. Save it as "
                  "“CSV UTF-8”.",
              }));
    // This restores French after the English pass, as at the end of TitresDesRapports.
    noyau::essai::parler("fr");
}

}  // namespace
