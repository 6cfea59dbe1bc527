/*
 * Checks how messages become matrices, byte blocks and JSON. Scrolling effects draw the text on
 * one line, while Fixe, Haut, Bas and Animation split words into 48-column pages and report a word
 * cut across pages. In these cases each page centres its text in 44 columns, the odd column going
 * right, then adds four blank columns. blocs_message packs a matrix into blocks of 8 columns, 11
 * bytes each. Pictures given as rows of '#' take the same paths.
 */
#include <gtest/gtest.h>

#include "moteur/rendu.hpp"

using namespace moteur;

namespace {

Message texte(std::string t, Effet effet = Effet::Gauche, Police police = Police::Standard) {
    Message m;
    m.contenu = Texte{std::move(t), police, std::nullopt};
    m.effet = effet;
    return m;
}

Message image(std::vector<std::string> lignes, Effet effet = Effet::Gauche) {
    Message m;
    m.contenu = Image{std::move(lignes)};
    m.effet = effet;
    return m;
}

// A picture of `largeur` columns with one lit LED in its first and last columns.
std::vector<std::string> dessin_large(std::size_t largeur) {
    std::string ligne(largeur, '.');
    ligne.front() = '#';
    ligne.back() = '#';
    return {ligne};
}

// Expected page: the text drawn alone with blank columns added left and right, e.g. 1 + 41 + 6 =
// 48 for Bonjour.
Matrice page_centree(std::string_view t, Police police, std::size_t gauche, std::size_t droite) {
    Matrice m = dessiner_texte(t, police);
    m.entourer(gauche, droite);
    return m;
}

// True when every column in [debut, fin) is dark; an empty range is true.
bool colonnes_vides(const Matrice& m, std::size_t debut, std::size_t fin) {
    for (std::size_t x = debut; x < fin; ++x)
        if (m.colonne(x) != 0) return false;
    return true;
}

}  // namespace

// Seven 6-column glyphs less the column the j slides into give 41; 41 columns need six 8-column
// blocks of 11 bytes, 66 bytes.
TEST(Rendu, BonjourDefileSur41ColonnesAvecLeJRentre) {
    const Message m = texte("Bonjour");
    const Matrice ligne = mettre_en_page(m);
    EXPECT_EQ(ligne.largeur(), 41u);
    // The j slides one column left, into the blank column after the n; its hook stays one
    // column clear of the n, so the text is one column shorter than seven glyphs.
    EXPECT_EQ(dessiner_texte("Bon", Police::Standard).largeur(), 18u);
    EXPECT_EQ(dessiner_texte("Bonj", Police::Standard).largeur(), 23u);
    EXPECT_EQ(blocs_message(m).size(), 66u);
    EXPECT_EQ(chercher_mot_coupe(m), std::nullopt);
}

// 44 − 41 leaves 3: 1 on the left, 2 + 4 on the right. Column 1 already holds the B.
TEST(Rendu, BonjourFixeEstUnePageCentree) {
    const Matrice page = mettre_en_page(texte("Bonjour", Effet::Fixe));
    EXPECT_EQ(page.largeur(), 48u);
    EXPECT_EQ(page, page_centree("Bonjour", Police::Standard, 1, 6));
    EXPECT_TRUE(colonnes_vides(page, 0, 1));
    EXPECT_FALSE(colonnes_vides(page, 1, 2));
    EXPECT_EQ(chercher_mot_coupe(texte("Bonjour", Effet::Fixe)), std::nullopt);
}

// "anniver" at 42 columns fits a page and one more letter would pass 44, so the word is cut there.
// Margins: 44 − 36 = 8 gives 4 and 4 + 4, 44 − 30 = 14 gives 7 and 7 + 4; three pages make 144.
// Scrolling draws all 19 characters, 19 × 6 = 114, and cuts nothing.
TEST(Rendu, JoyeuxAnniversaireSurTroisPagesEtMotCoupe) {
    EXPECT_EQ(dessiner_texte("Joyeux", Police::Standard).largeur(), 36u);
    EXPECT_EQ(dessiner_texte("anniver", Police::Standard).largeur(), 42u);
    EXPECT_EQ(dessiner_texte("saire", Police::Standard).largeur(), 30u);

    const Message fixe = texte("Joyeux anniversaire", Effet::Fixe);
    Matrice attendu = page_centree("Joyeux", Police::Standard, 4, 8);
    attendu.ajouter_a_droite(page_centree("anniver", Police::Standard, 1, 5));
    attendu.ajouter_a_droite(page_centree("saire", Police::Standard, 7, 11));
    EXPECT_EQ(mettre_en_page(fixe), attendu);
    EXPECT_EQ(mettre_en_page(fixe).largeur(), 144u);
    EXPECT_EQ(chercher_mot_coupe(fixe), "anniversaire");

    const Message gauche = texte("Joyeux anniversaire");
    EXPECT_EQ(mettre_en_page(gauche).largeur(), 114u);
    EXPECT_EQ(chercher_mot_coupe(gauche), std::nullopt);
}

// Gras Bonjour (48) and Grand HELLO (45) exceed 44, so even a single word is cut: Bonjou (41) then
// r, HELL (36) then O. The reported word keeps the written case.
TEST(Rendu, GrasEtGrandCoupentLeMotTropLarge) {
    const Message gras = texte("Bonjour", Effet::Fixe, Police::Gras);
    EXPECT_EQ(dessiner_texte("Bonjour", Police::Gras).largeur(), 48u);
    // The emboldened j still slides one column left: Bonjou is 41 columns.
    Matrice attendu = page_centree("Bonjou", Police::Gras, 1, 6);
    attendu.ajouter_a_droite(page_centree("r", Police::Gras, 18, 23));
    EXPECT_EQ(mettre_en_page(gras), attendu);
    EXPECT_EQ(mettre_en_page(gras).largeur(), 96u);
    EXPECT_EQ(chercher_mot_coupe(gras), "Bonjour");

    const Message grand = texte("hello", Effet::Fixe, Police::Grand);
    EXPECT_EQ(dessiner_texte("hello", Police::Grand).largeur(), 45u);
    Matrice capitales = page_centree("HELL", Police::Grand, 4, 8);
    capitales.ajouter_a_droite(page_centree("O", Police::Grand, 17, 22));
    EXPECT_EQ(mettre_en_page(grand), capitales);
    EXPECT_EQ(chercher_mot_coupe(grand), "hello");  // as written, not in capitals
}

// Pages drop leading, trailing and repeated spaces; scrolling keeps each as a blank glyph, so "a
// b" is 5 × 6 = 30.
TEST(Rendu, LesEspacesEnTropDisparaissentEnPagesMaisPasEnDefilement) {
    EXPECT_EQ(mettre_en_page(texte("  Bon   jour  ", Effet::Haut)),
              mettre_en_page(texte("Bon jour", Effet::Haut)));
    EXPECT_EQ(mettre_en_page(texte("a   b")).largeur(), 30u);

    // A no-break space draws a blank when scrolling but separates words in pages.
    EXPECT_EQ(mettre_en_page(texte("a\u00A0b")).largeur(), 18u);
    EXPECT_EQ(mettre_en_page(texte("Joyeux\u00A0anniversaire", Effet::Fixe)),
              mettre_en_page(texte("Joyeux anniversaire", Effet::Fixe)));
}

TEST(Rendu, LesAccentsCombinesSeComposentAussiDansLesPages) {
    // Each é written as e + U+0301: the cut falls where it falls for the composed word.
    std::string compose, decompose;
    // Twelve é make 72 columns, more than one page, so the word is cut and both spellings must be
    // cut alike.
    for (int i = 0; i < 12; ++i) {
        compose += "\u00E9";
        decompose += "e\u0301";
    }
    for (Police police : {Police::Standard, Police::Grand, Police::Gras}) {
        EXPECT_EQ(mettre_en_page(texte("ab " + decompose + " cd", Effet::Fixe, police)),
                  mettre_en_page(texte("ab " + compose + " cd", Effet::Fixe, police)));
    }
    EXPECT_EQ(mettre_en_page(texte("Caf\u00E9 cr\u00E8me", Effet::Fixe)),
              mettre_en_page(texte("Cafe\u0301 cre\u0300me", Effet::Fixe)));
}

// Three spaces scroll as 18 columns, three blocks of 11 zero bytes, but vanish from pages, leaving
// nothing to send.
TEST(Rendu, TexteVideEtTexteDEspaces) {
    const Json vide = rendu_json(texte("", Effet::Fixe));
    EXPECT_EQ(vide.dump(),
              R"({"largeur":0,"lignes":["","","","","","","","","","",""],"mot_coupe":null})");
    EXPECT_TRUE(blocs_message(texte("")).empty());

    const Message espaces = texte("   ");
    EXPECT_EQ(mettre_en_page(espaces).largeur(), 18u);
    EXPECT_EQ(blocs_message(espaces), std::vector<std::uint8_t>(33, 0));
    EXPECT_EQ(mettre_en_page(texte("   ", Effet::Fixe)).largeur(), 0u);
    EXPECT_TRUE(blocs_message(texte("   ", Effet::Fixe)).empty());
}

// A 48-column page is 6 blocks of 11 bytes; a one-column Centre picture also yields 66.
TEST(Rendu, UnePageDeTexteFaitSixBlocs) {
    EXPECT_EQ(blocs_message(texte("Bonjour", Effet::Neige)).size(), 66u);
    EXPECT_EQ(blocs_message(texte("Joyeux anniversaire", Effet::Animation)).size(), 3 * 66u);
    EXPECT_EQ(blocs_message(image({"#"}, Effet::Centre)).size(), 66u);
}

TEST(Rendu, JEnDebutEtCirconflexe) {
    // Grand never overlaps here, 7 × 9 = 63, and Tĵ loses two columns, 12 − 2 = 10. A lone j page
    // has margins 19 and 19 + 4, since 44 − 6 = 38.
    EXPECT_EQ(dessiner_texte("j", Police::Standard).largeur(), 6u);
    // ĵ follows the same rule as j: here its hook would touch the n, so it stays whole,
    // while after a T it slides under the bar.
    EXPECT_EQ(dessiner_texte("Bonĵour", Police::Standard).largeur(), 42u);
    EXPECT_LT(dessiner_texte("Tĵ", Police::Standard).largeur(), 12u);
    EXPECT_EQ(dessiner_texte("Tĵ", Police::Standard).largeur(), 10u);
    EXPECT_EQ(dessiner_texte("Bonjour", Police::Grand).largeur(), 63u);
    // A j opening a page after a cut is drawn without overlap.
    EXPECT_EQ(mettre_en_page(texte("j", Effet::Fixe)), page_centree("j", Police::Standard, 19, 23));
}

struct CasDessin {
    const char* nom;
    std::vector<std::string> lignes;
    Effet effet;
    std::size_t largeur;
    std::size_t marge_gauche;  // blank columns added in front of the drawing
};

class RenduDessin : public testing::TestWithParam<CasDessin> {};

// The drawing must appear unchanged from column marge_gauche, with only dark columns before and
// after it.
TEST_P(RenduDessin, LargeurEtPlacement) {
    const CasDessin& cas = GetParam();
    const Message m = image(cas.lignes, cas.effet);
    const Matrice page = mettre_en_page(m);
    EXPECT_EQ(page.largeur(), cas.largeur);
    const Matrice dessin = dessiner_message(m);
    for (std::size_t x = 0; x < dessin.largeur(); ++x)
        EXPECT_EQ(page.colonne(x + cas.marge_gauche), dessin.colonne(x)) << "colonne " << x;
    EXPECT_TRUE(colonnes_vides(page, 0, cas.marge_gauche));
    EXPECT_TRUE(colonnes_vides(page, cas.marge_gauche + dessin.largeur(), page.largeur()));
}

// A 20-column Fixe picture sits after 12 blank columns in a 48-column page and an empty one after
// 22; 44 columns stay at 44, and Centre and Gauche keep these pictures at their own width.
INSTANTIATE_TEST_SUITE_P(
    Cas, RenduDessin,
    testing::Values(CasDessin{"vingt_fixe", dessin_large(20), Effet::Fixe, 48, 12},
                    CasDessin{"quarante_quatre_fixe", dessin_large(44), Effet::Fixe, 44, 0},
                    CasDessin{"cent_centre", dessin_large(100), Effet::Centre, 100, 0},
                    CasDessin{"vingt_gauche", dessin_large(20), Effet::Gauche, 20, 0},
                    CasDessin{"vide", {}, Effet::Fixe, 48, 22}),
    [](const auto& info) { return std::string(info.param.nom); });

// Only the first 11 rows are read, so twelve lit rows give 0x7FF, 11 bits. Width is the longest
// row, shorter rows are dark past their end, and width counts characters, not UTF-8 bytes: "é#x#"
// is 4 wide and only '#' lights. allume takes column, then row.
TEST(Rendu, DessinLitOnzeLignesEtCompteLesCaracteres) {
    std::vector<std::string> douze(12, "#");
    const Matrice m = dessiner_message(image(douze));
    EXPECT_EQ(m.colonne(0), 0x7FFu);  // the twelfth row is ignored

    const Matrice inegal = dessiner_message(image({"#########.", std::string(29, '.') + "#"}));
    EXPECT_EQ(inegal.largeur(), 30u);
    EXPECT_FALSE(inegal.allume(10, 0));
    EXPECT_TRUE(inegal.allume(29, 1));

    const Matrice accent = dessiner_message(image({"é#x#"}));
    EXPECT_EQ(accent.largeur(), 4u);
    EXPECT_EQ(vers_lignes(accent)[0], ".#.#");
}

// One byte per row per 8-column block, leftmost column in bit 0x80: 100 columns need 13 blocks,
// and column 9 row 2 is byte 11 + 2, bit 0x40. A picture with nothing lit, or an inactive message,
// yields no bytes, though the inactive one still renders to JSON.
TEST(Rendu, BlocsDesDessins) {
    EXPECT_EQ(blocs_message(image(dessin_large(100), Effet::Centre)).size(), 13 * 11u);
    EXPECT_TRUE(blocs_message(image({"....", "xx"})).empty());

    std::vector<std::string> lignes(3, "");
    lignes[2] = ".........#";  // column 9, row 2
    const auto octets = blocs_message(image(lignes));
    ASSERT_EQ(octets.size(), 22u);
    for (std::size_t i = 0; i < octets.size(); ++i)
        EXPECT_EQ(octets[i], i == 11 + 2 ? 0x40 : 0) << "octet " << i;

    Message inactif = image({"#"});
    inactif.actif = false;
    EXPECT_TRUE(blocs_message(inactif).empty());
    EXPECT_EQ(rendu_json(inactif)["largeur"], 1);
}

// Keys come out as largeur, lignes, mot_coupe, rows are padded to 11 with dark rows, and Bas
// reports the cut word.
TEST(Rendu, RenduJsonDansLOrdre) {
    const Json r = rendu_json(image({"#.", ".#"}));
    EXPECT_EQ(
        r.dump(),
        R"({"largeur":2,"lignes":["#.",".#","..","..","..","..","..","..","..","..",".."],"mot_coupe":null})");
    EXPECT_EQ(rendu_json(texte("Joyeux anniversaire", Effet::Bas))["mot_coupe"], "anniversaire");
}
