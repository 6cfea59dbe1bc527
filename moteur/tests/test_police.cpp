/*
 * Checks the engine's bitmap fonts and the text preparation that comes before drawing. Each glyph
 * is LIGNES_GLYPHE rows, each a 16-bit mask whose top bit is the leftmost column; allume and
 * dessin read them back. A table of per-font metrics drives parameterised checks of coverage, cell
 * width, baselines and stroke width. Printed pictures pin exact glyphs, and a list of lookups pins
 * which stored glyph chercher_glyphe returns for missing or borrowed characters. preparer_texte
 * cases pin normalisation and Grand's switch to capitals.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "moteur/police.hpp"
#include "moteur/texte.hpp"

namespace moteur {
namespace {

// Every font once, for the test that runs preparer_texte over all of them.
constexpr std::array<Police, NOMBRE_POLICES> TOUTES = {
    Police::Standard, Police::Gras,  Police::Grand, Police::Petite,  Police::Ronde,
    Police::Machine,  Police::Large, Police::Haute, Police::Etroite,
};

using Plages = std::vector<std::pair<char32_t, char32_t>>;

// Expands inclusive ranges into the set of code points they hold, so coverage can be compared with
// a table however the ranges are split; an empty list gives an empty set.
std::set<char32_t> ensemble(const Plages& plages) {
    std::set<char32_t> resultat;
    for (auto [de, a] : plages)
        for (char32_t c = de; c <= a; ++c) resultat.insert(c);
    return resultat;
}

// Ranges shared by every font but Ronde: printable ASCII, 0xA0 through 0x17F, and a few
// punctuation marks and signs, 331 code points in all (95 + 224 + 12).
const Plages COMMUN = {{0x20, 0x7E},     {0xA0, 0x17F},    {0x2013, 0x2014},
                       {0x2018, 0x201A}, {0x201C, 0x201E}, {0x2022, 0x2022},
                       {0x2026, 0x2026}, {0x20AC, 0x20AC}, {0x2122, 0x2122}};

// Takes the base list by value so COMMUN itself is left unchanged; ranges are only appended, never
// merged or sorted, which ensemble does not need.
Plages avec(Plages plages, const Plages& en_plus) {
    plages.insert(plages.end(), en_plus.begin(), en_plus.end());
    return plages;
}

// Symbol sets differ per font and their sizes set the glyph counts in METRIQUES: SYMBOLES holds 14
// code points, so Standard has 331 + 14 = 345 glyphs, while SYMBOLES_GRAS holds 5, giving 336.
const Plages SYMBOLES = {{0x2190, 0x2194}, {0x2600, 0x2600}, {0x263A, 0x263B}, {0x2660, 0x2660},
                         {0x2663, 0x2663}, {0x2665, 0x2666}, {0x266A, 0x266B}};
const Plages SYMBOLES_PETITE = {{0x2190, 0x2194}, {0x263A, 0x263B}, {0x2660, 0x2660},
                                {0x2663, 0x2663}, {0x2665, 0x2666}, {0x266A, 0x266B}};
const Plages SYMBOLES_MACHINE = {{0x2190, 0x2194}, {0x2600, 0x2602}, {0x2605, 0x2606},
                                 {0x263A, 0x263B}, {0x2660, 0x2660}, {0x2663, 0x2663},
                                 {0x2665, 0x2666}, {0x266A, 0x266B}};
const Plages SYMBOLES_GRAS = {{0x2190, 0x2193}, {0x266A, 0x266A}};

// Expected measurements of one font: largeur is the cell width in columns, effectif the number of
// stored glyphs and couverture their exact codes. capitales and minuscules give a lower bound on
// the top lit row and the exact bottom lit row of capitals and of short lowercase letters.
// plus_bas_jambage is the lowest lit row of any descender, below which every glyph must be blank,
// and trait is the width of the uprights of H.
struct Metriques {
    const char* nom;
    Police police;
    int largeur;
    std::size_t effectif;
    Plages couverture;
    std::pair<int, int> capitales;
    std::pair<int, int> minuscules;
    int plus_bas_jambage;
    int trait;
};

// Gras has Standard's count and coverage but is one column wider; the lookup tests expect its
// glyphs to be Standard's with each lit pixel doubled to the right. Ronde alone lacks the common
// punctuation and Latin Extended-A: 95 + 96 + 2 = 193.
const std::vector<Metriques> METRIQUES = {
    {"standard", Police::Standard, 6, 345, avec(COMMUN, SYMBOLES), {2, 8}, {4, 8}, 10, 1},
    {"gras", Police::Gras, 7, 345, avec(COMMUN, SYMBOLES), {2, 8}, {4, 8}, 10, 2},
    {"grand", Police::Grand, 9, 336, avec(COMMUN, SYMBOLES_GRAS), {1, 10}, {4, 10}, 10, 2},
    {"petite", Police::Petite, 5, 344, avec(COMMUN, SYMBOLES_PETITE), {3, 8}, {5, 8}, 9, 1},
    {"ronde",
     Police::Ronde,
     6,
     193,
     {{0x20, 0x7E}, {0xA0, 0xFF}, {0x2665, 0x2666}},
     {1, 8},
     {3, 8},
     10,
     1},
    {"machine", Police::Machine, 7, 349, avec(COMMUN, SYMBOLES_MACHINE), {0, 8}, {3, 8}, 10, 1},
    {"large", Police::Large, 7, 336, avec(COMMUN, SYMBOLES_GRAS), {0, 8}, {3, 8}, 10, 2},
    {"haute", Police::Haute, 8, 336, avec(COMMUN, SYMBOLES_GRAS), {0, 9}, {3, 9}, 10, 2},
    {"etroite", Police::Etroite, 6, 345, avec(COMMUN, SYMBOLES), {3, 8}, {5, 8}, 10, 1},
};

// Row `ligne` is a 16-bit mask whose bit 15 is column 0, so 0x8800 lights columns 0 and 4. Row and
// column are not range-checked.
bool allume(const Glyphe& g, int ligne, int colonne) {
    return (g.lignes[static_cast<std::size_t>(ligne)] >> (15 - colonne) & 1) != 0;
}

// Lowest and highest lit row over the glyphs of the given characters.
std::pair<int, int> lignes_allumees(Police police, std::u32string_view caracteres) {
    // With no lit row at all the result stays {LIGNES_GLYPHE, -1}, which the exact bottom-row
    // checks then reject.
    int haut = LIGNES_GLYPHE, bas = -1;
    for (char32_t c : caracteres) {
        // Goes through chercher_glyphe, so a character missing from the table is measured as
        // whatever glyph the lookup falls back to.
        const Glyphe g = chercher_glyphe(police, c);
        for (int r = 0; r < LIGNES_GLYPHE; ++r) {
            if (g.lignes[static_cast<std::size_t>(r)] != 0) {
                haut = std::min(haut, r);
                bas = std::max(bas, r);
            }
        }
    }
    return {haut, bas};
}

// One string per row and one character per column of the glyph's own width, so pictures can be
// compared and are readable on failure.
std::vector<std::string> dessin(const Glyphe& g) {
    std::vector<std::string> lignes;
    for (int r = 0; r < LIGNES_GLYPHE; ++r) {
        std::string ligne;
        for (int x = 0; x < g.largeur; ++x) ligne += allume(g, r, x) ? '#' : '.';
        lignes.push_back(ligne);
    }
    return lignes;
}

// Lets gtest print the font's name for a parameter instead of its raw bytes.
void PrintTo(const Metriques& p, std::ostream* os) {
    *os << p.nom;
}

class InvariantsPolice : public testing::TestWithParam<Metriques> {};

// The table must hold exactly the expected codes in strictly increasing order, so sorted without
// duplicates, and include '?' and space, the glyphs the lookup tests expect missing characters to
// fall back to.
TEST_P(InvariantsPolice, EffectifCouvertureEtOrdre) {
    const auto& m = GetParam();
    const auto table = table_police(m.police);
    ASSERT_EQ(table.size(), m.effectif);
    std::set<char32_t> codes;
    for (std::size_t i = 0; i < table.size(); ++i) {
        codes.insert(table[i].code);
        if (i > 0) {
            EXPECT_LT(table[i - 1].code, table[i].code) << "rang " << i;
        }
    }
    EXPECT_EQ(codes, ensemble(m.couverture));
    EXPECT_TRUE(codes.contains(U'?'));
    EXPECT_TRUE(codes.contains(U' '));
}

// Each stored code must come back unchanged from chercher_glyphe at the font's cell width, with no
// pixel outside the cell, nothing below the lowest descender, and the space entirely blank.
TEST_P(InvariantsPolice, ChaqueGlypheALaLargeurDeLaCellule) {
    const auto& m = GetParam();
    // For width 6, 0xFFFF << 10 truncated to 16 bits is 0xFC00, so any bit for columns 6 to 15
    // fails.
    const auto masque = static_cast<std::uint16_t>(0xFFFF << (16 - m.largeur));
    for (const Glyphe& brut : table_police(m.police)) {
        const Glyphe g = chercher_glyphe(m.police, brut.code);
        EXPECT_EQ(g.code, brut.code);
        EXPECT_EQ(g.largeur, m.largeur) << std::hex << static_cast<unsigned>(brut.code);
        for (auto ligne : g.lignes)
            EXPECT_EQ(ligne & ~masque, 0) << std::hex << static_cast<unsigned>(brut.code);
        for (int r = m.plus_bas_jambage + 1; r < LIGNES_GLYPHE; ++r)
            EXPECT_EQ(g.lignes[static_cast<std::size_t>(r)], 0)
                << std::hex << static_cast<unsigned>(brut.code);
    }
    EXPECT_EQ(dessin(chercher_glyphe(m.police, U' ')),
              std::vector<std::string>(LIGNES_GLYPHE, std::string(m.largeur, '.')));
}

// The top row of capitals is only bounded while their bottom row must match exactly, and likewise
// for short lowercase letters. Descenders must reach plus_bas_jambage together; when that lies
// below the lowercase baseline each descender letter must also pass it alone. For Grand both are
// row 10, so that last check is skipped.
TEST_P(InvariantsPolice, LignesDesCapitalesMinusculesEtJambages) {
    const auto& m = GetParam();
    // Q is left out: its tail may go below the baseline.
    const auto [cap_haut, cap_bas] = lignes_allumees(m.police, U"ABCDEFGHIJKLMNOPRSTUVWXYZ");
    EXPECT_GE(cap_haut, m.capitales.first);
    EXPECT_EQ(cap_bas, m.capitales.second);
    const auto [min_haut, min_bas] = lignes_allumees(m.police, U"acemnorsuvwxz");
    EXPECT_GE(min_haut, m.minuscules.first);
    EXPECT_EQ(min_bas, m.minuscules.second);
    EXPECT_EQ(lignes_allumees(m.police, U"gjpqy").second, m.plus_bas_jambage);
    if (m.minuscules.second < m.plus_bas_jambage) {
        for (char32_t c : std::u32string_view(U"gjpqy"))
            EXPECT_GT(lignes_allumees(m.police, std::u32string(1, c)).second, m.minuscules.second)
                << static_cast<char>(c);
    }
}

// Outside its crossbar, every lit run of H is as wide as the stroke.
TEST_P(InvariantsPolice, EpaisseurDuTrait) {
    const auto& m = GetParam();
    const Glyphe h = chercher_glyphe(m.police, U'H');
    std::multiset<int> longueurs;
    // Splits each row into runs of lit pixels and keeps only rows with exactly two runs, the
    // uprights; the crossbar row is one run and is skipped. A row like "##..##." gives runs of 2
    // and 2.
    for (int r = 0; r < LIGNES_GLYPHE; ++r) {
        std::vector<int> ligne;
        for (int x = 0; x < h.largeur;) {
            if (!allume(h, r, x)) {
                ++x;
                continue;
            }
            int fin = x;
            while (fin < h.largeur && allume(h, r, fin)) ++fin;
            ligne.push_back(fin - x);
            x = fin;
        }
        if (ligne.size() == 2) longueurs.insert(ligne.begin(), ligne.end());
    }
    // Smallest and largest kept run must both equal the stroke; the assertion stops first if H has
    // no two-run row.
    ASSERT_FALSE(longueurs.empty());
    EXPECT_EQ(*longueurs.begin(), m.trait);
    EXPECT_EQ(*longueurs.rbegin(), m.trait);
}

// Each instance is named after nom.
INSTANTIATE_TEST_SUITE_P(police, InvariantsPolice, testing::ValuesIn(METRIQUES),
                         [](const auto& info) { return std::string(info.param.nom); });

// More than two thirds of Etroite's glyphs leave column 0 (bit 0x8000) blank, tested as vides * 3
// > size * 2: of 345 glyphs at least 231. The listed lowercase letters must leave it blank in
// every row.
TEST(Police, EtroiteLaissePresqueToujoursLaPremiereColonneVide) {
    std::size_t vides = 0;
    const auto table = table_police(Police::Etroite);
    for (const Glyphe& g : table)
        vides += std::ranges::none_of(g.lignes, [](auto l) { return (l & 0x8000) != 0; });
    EXPECT_GT(vides * 3, table.size() * 2);
    for (char32_t c : std::u32string_view(U"abcdeghnopqsuy"))
        for (int r = 0; r < LIGNES_GLYPHE; ++r)
            EXPECT_FALSE(allume(chercher_glyphe(Police::Etroite, c), r, 0));
}

struct Exemple {
    const char* nom;
    Police police;
    char32_t code;
    std::vector<std::string> lignes;
};

void PrintTo(const Exemple& p, std::ostream* os) {
    *os << p.nom;
}

class GlyphesImprimes : public testing::TestWithParam<Exemple> {};

TEST_P(GlyphesImprimes, SontReproduitsExactement) {
    const auto& e = GetParam();
    EXPECT_EQ(dessin(chercher_glyphe(e.police, e.code)), e.lignes);
}

// The Gras A is the Standard A with each lit pixel also lighting the column to its right, so
// "..#..." becomes "..##...". The Standard j reaches rows 8 to 10, its descender rows.
INSTANTIATE_TEST_SUITE_P(
    police, GlyphesImprimes,
    testing::Values(Exemple{"standard_A",
                            Police::Standard,
                            U'A',
                            {"......", "......", "..#...", ".#.#..", "#...#.", "#...#.", "#####.",
                             "#...#.", "#...#.", "......", "......"}},
                    Exemple{"gras_A",
                            Police::Gras,
                            U'A',
                            {".......", ".......", "..##...", ".####..", "##..##.", "##..##.",
                             "######.", "##..##.", "##..##.", ".......", "......."}},
                    Exemple{"standard_j",
                            Police::Standard,
                            U'j',
                            {"......", "......", "....#.", "......", "...##.", "....#.", "....#.",
                             "....#.", ".#..#.", ".#..#.", "..##.."}},
                    Exemple{"standard_interrogation",
                            Police::Standard,
                            U'?',
                            {"......", "......", ".###..", "#...#.", "...#..", "..#...", "..#...",
                             "......", "..#...", "......", "......"}},
                    Exemple{"grand_A",
                            Police::Grand,
                            U'A',
                            {".........", "...##....", "..####...", ".##..##..", "##....##.",
                             "##....##.", "##....##.", "########.", "##....##.", "##....##.",
                             "##....##."}},
                    Exemple{"standard_coeur",
                            Police::Standard,
                            U'\u2665',
                            {"......", "......", "......", ".#.#..", "#####.", "#####.", "#####.",
                             ".###..", "..#...", "......", "......"}}),
    [](const auto& info) { return std::string(info.param.nom); });

// The Standard A as raw masks: 0x2000 lights column 2, 0x5000 columns 1 and 3, 0xF800 columns 0 to
// 4.
TEST(Police, LesLignesDuAStandardEnNombres) {
    const Glyphe a = chercher_glyphe(Police::Standard, U'A');
    EXPECT_EQ(a.lignes, (std::array<std::uint16_t, LIGNES_GLYPHE>{
                            0, 0, 0x2000, 0x5000, 0x8800, 0x8800, 0xF800, 0x8800, 0x8800, 0, 0}));
}

// The glyph stored for `code` in the table of `table` (searched without the lookup under
// test), emboldened when asked for "gras".
Glyphe stocke(Police table, char32_t code, Police demandee) {
    const auto t = table_police(table);
    // Searches the raw table by code through a projection, independently of chercher_glyphe; a
    // missing code records a failure and returns a default Glyphe.
    const auto it = std::ranges::find(t, code, &Glyphe::code);
    EXPECT_NE(it, t.end()) << std::hex << static_cast<unsigned>(code);
    if (it == t.end()) return {};
    Glyphe g = *it;
    // Emboldening adds a column and ORs each row with itself shifted right by one: 0x2000 | 0x1000
    // = 0x3000.
    if (demandee == Police::Gras) {
        ++g.largeur;
        for (auto& l : g.lignes) l = static_cast<std::uint16_t>(l | l >> 1);
    }
    return g;
}

// chercher_glyphe(police, code) must equal the glyph stored under attendu in table, emboldened
// when police is Gras; nom is a std::string because the looped cases build it.
struct Recherche {
    std::string nom;
    Police police;
    char32_t code;
    Police table;  // where the expected glyph is stored
    char32_t attendu;
};

void PrintTo(const Recherche& p, std::ostream* os) {
    *os << p.nom;
}

class ChaineDeRecherche : public testing::TestWithParam<Recherche> {};

// Compares code, width and rows separately so a failure shows which differs; the code is the
// stored one, not the one asked for.
TEST_P(ChaineDeRecherche, DonneLeGlypheAttendu) {
    const auto& r = GetParam();
    const Glyphe obtenu = chercher_glyphe(r.police, r.code);
    const Glyphe attendu = stocke(r.table, r.attendu, r.police);
    EXPECT_EQ(obtenu.code, attendu.code);
    EXPECT_EQ(obtenu.largeur, attendu.largeur);
    EXPECT_EQ(obtenu.lignes, attendu.lignes);
}

std::vector<Recherche> recherches() {
    using enum Police;
    // Ronde has no œ and Grand no heart or smile of its own, so both borrow Standard's glyph. A
    // white heart becomes the black heart in Standard but '?' in Grand, even though Grand borrows
    // the black heart itself.
    std::vector<Recherche> cas = {
        {"s_virgule_en_S_standard", Standard, U'\u0218', Standard, U'S'},
        {"s_virgule_en_S_ronde", Ronde, U'\u0218', Ronde, U'S'},
        {"s_virgule_en_S_grand", Grand, U'\u0218', Grand, U'S'},
        {"grec_standard", Standard, U'\u03B1', Standard, U'?'},
        {"grec_grand", Grand, U'\u039C', Grand, U'?'},
        {"cyrillique_haute", Haute, U'\u0416', Haute, U'?'},
        {"oe_ronde_standard", Ronde, U'\u0153', Standard, U'\u0153'},
        {"coeur_grand_standard", Grand, U'\u2665', Standard, U'\u2665'},
        {"coeur_blanc_grand", Grand, U'\u2661', Grand, U'?'},
        {"coeur_blanc_standard", Standard, U'\u2661', Standard, U'\u2665'},
        {"coeur_lourd_petite", Petite, U'\u2764', Petite, U'\u2665'},
        {"sourire_grand_standard", Grand, U'\u263A', Standard, U'\u263A'},
        {"etoile_machine", Machine, U'\u2605', Machine, U'\u2605'},
        {"pas_de_replacement_ligne", Standard, U'\u000B', Standard, U'?'},
        {"pas_de_replacement_espace_ideo", Machine, U'\u3000', Machine, U'?'},
        {"hangul_en_jamo_absent", Standard, U'\uAC00', Standard, U'?'},
        {"espace_fine", Large, U'\u2009', Large, U' '},
        {"moins_gras", Gras, U'\u2212', Standard, U'-'},
        {"prime_double", Etroite, U'\u2033', Etroite, U'"'},
        {"guillemet_simple", Petite, U'\u203A', Petite, U'>'},
        {"hors_unicode", Standard, char32_t{0x110000}, Standard, U'?'},
    };
    // Every font appears once, so the names built below are unique.
    const std::array<std::pair<Police, const char*>, NOMBRE_POLICES> noms = {{
        {Standard, "standard"},
        {Gras, "gras"},
        {Grand, "grand"},
        {Petite, "petite"},
        {Ronde, "ronde"},
        {Machine, "machine"},
        {Large, "large"},
        {Haute, "haute"},
        {Etroite, "etroite"},
    }};
    auto nom = [](const char* quoi, const char* police) { return std::string(quoi) + police; };
    for (auto [p, n] : noms) {
        // Gras cases expect Standard's stored glyph, which stocke emboldens.
        const Police propre = p == Gras ? Standard : p;
        // The fonts whose coverage holds U+263A; there an emoji falls back to that smile,
        // elsewhere to '?'.
        const bool a_sourire =
            p == Standard || p == Gras || p == Petite || p == Machine || p == Etroite;
        cas.push_back({nom("a_caron_", n), p, U'\u01CE', propre, U'a'});
        cas.push_back(
            {nom("emoticone_", n), p, U'\U0001F600', propre, a_sourire ? U'\u263A' : U'?'});
        cas.push_back({nom("coche_", n), p, U'\u2713', propre, U'?'});
        cas.push_back({nom("tabulation_", n), p, U'\t', propre, U' '});
        cas.push_back({nom("saut_de_ligne_", n), p, U'\n', propre, U' '});
        // Only Machine's table holds U+2605, and its own case is listed above.
        if (p != Machine) cas.push_back({nom("etoile_", n), p, U'\u2605', propre, U'?'});
    }
    return cas;
}

INSTANTIATE_TEST_SUITE_P(police, ChaineDeRecherche, testing::ValuesIn(recherches()),
                         [](const auto& info) { return info.param.nom; });

// A borrowed glyph keeps its source's cell: Grand's heart comes from Standard at width 6, Grand's
// own A is 9 wide.
TEST(Police, UnGlypheDuStandardGardeSaLargeurDansUnePoliceLarge) {
    EXPECT_EQ(chercher_glyphe(Police::Grand, U'\u2665').largeur, 6);
    EXPECT_EQ(chercher_glyphe(Police::Grand, U'A').largeur, 9);
}

// The em dash lights Standard's last column in some row, and emboldening spreads that pixel into
// the added column. The A's row 6 ends at column 4 in Standard and column 5 in Gras, so column 6
// stays blank.
TEST(Police, GrasUneColonneDePlusEtLeTiretCadratinDebordeDansLaColonneAjoutee) {
    const Glyphe standard = chercher_glyphe(Police::Standard, U'\u2014');
    const Glyphe gras = chercher_glyphe(Police::Gras, U'\u2014');
    ASSERT_EQ(gras.largeur, standard.largeur + 1);
    int ligne = -1;
    for (int r = 0; r < LIGNES_GLYPHE; ++r)
        if (allume(standard, r, standard.largeur - 1)) ligne = r;
    ASSERT_GE(ligne, 0) << "le tiret cadratin remplit sa dernière colonne";
    EXPECT_TRUE(allume(gras, ligne, gras.largeur - 1));
    EXPECT_FALSE(allume(chercher_glyphe(Police::Gras, U'A'), 6, 6));
}

struct Preparation {
    const char* nom;
    Police police;
    std::string texte;
    std::u32string attendu;
};

void PrintTo(const Preparation& p, std::ostream* os) {
    *os << p.nom;
}

class PreparationTexte : public testing::TestWithParam<Preparation> {};

// Takes UTF-8 and returns code points composed to NFC, with Hangul jamo joined, marks put in
// canonical order and invalid bytes as U+FFFD; only Grand maps to capitals.
TEST_P(PreparationTexte, NormaliseEtMetEnCapitales) {
    const auto& p = GetParam();
    EXPECT_EQ(preparer_texte(p.texte, p.police), p.attendu);
}

INSTANTIATE_TEST_SUITE_P(
    police, PreparationTexte,
    testing::Values(
        Preparation{"ascii_inchange", Police::Standard, "Bonjour !", U"Bonjour !"},
        Preparation{"vide", Police::Grand, "", U""},
        Preparation{"e_accent_compose", Police::Standard, "e\u0301t\u00E9", U"\u00E9t\u00E9"},
        Preparation{"marques_reordonnees", Police::Machine, "x\u0350\u0316", U"x\u0316\u0350"},
        Preparation{"hangul_compose", Police::Standard, "\u1100\u1161", U"\uAC00"},
        Preparation{"hangul_trois_jamos", Police::Standard, "\u1112\u1161\u11AB", U"\uD55C"},
        Preparation{"reunion_decompose", Police::Standard, "Re\u0301union", U"R\u00E9union"},
        Preparation{"reunion_compose", Police::Standard, "R\u00E9union", U"R\u00E9union"},
        Preparation{"reunion_decompose_grand", Police::Grand, "Re\u0301union", U"R\u00C9UNION"},
        Preparation{"grec_tonos_compose", Police::Standard, "\u03BF\u0301", U"\u03CC"},
        Preparation{"grec_grand_sigma_final", Police::Grand, "\u03BB\u03CC\u03B3\u03BF\u03C2",
                    U"\u039B\u038C\u0393\u039F\u03A3"},
        Preparation{"i_point_compose", Police::Standard, "I\u0307", U"\u0130"},
        Preparation{"grand_i_turcs", Police::Grand, "\u0130i\u0131", U"\u0130II"},
        Preparation{"deja_nfc_non_latin", Police::Standard, "\u03B1\u2665", U"\u03B1\u2665"},
        Preparation{"octet_invalide", Police::Standard, "a\xFF", U"a\uFFFD"},
        Preparation{"grand_capitales", Police::Grand, "hello", U"HELLO"},
        Preparation{"grand_eszett_garde", Police::Grand, "stra\u00DFe", U"STRA\u00DFE"},
        Preparation{"grand_y_trema", Police::Grand, "\u00FF", U"\u0178"},
        Preparation{"grand_micro_en_mu", Police::Grand, "\u00B5", U"\u039C"},
        Preparation{"grand_premier_du_developpement", Police::Grand, "\u01F0\uFB01", U"JF"},
        Preparation{"grand_accent_combine", Police::Grand, "e\u0301", U"\u00C9"},
        Preparation{"standard_sans_capitales", Police::Standard, "stra\u00DFe", U"stra\u00DFe"}),
    [](const auto& info) { return std::string(info.param.nom); });

// In every font, e + U+0301 becomes one code point whose stored accented glyph (É in Grand, é
// elsewhere) is drawn, not the bare letter's.
TEST(Police, LeEAccentCombineEstDessineAvecLeGlypheDeLaTable) {
    for (Police p : TOUTES) {
        const auto texte = preparer_texte("e\u0301", p);
        ASSERT_EQ(texte.size(), 1u);
        const char32_t attendu = p == Police::Grand ? U'\u00C9' : U'\u00E9';
        const Glyphe g = chercher_glyphe(p, texte[0]);
        EXPECT_EQ(g.code, attendu);
        EXPECT_NE(g.lignes, chercher_glyphe(p, p == Police::Grand ? U'E' : U'e').lignes);
    }
}

// Grand's capital of ÿ, Ÿ, lies in its own table, so no fallback is used.
TEST(Police, LeYTremaMajusculeEstDansLaTableDeGrand) {
    const auto texte = preparer_texte("\u00FF", Police::Grand);
    EXPECT_EQ(chercher_glyphe(Police::Grand, texte.at(0)).code, U'\u0178');
}

}  // namespace
}  // namespace moteur
