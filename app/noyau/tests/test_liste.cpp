// The list of a badge series as spreadsheets export it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "liste.hpp"

namespace noyau {
namespace {

using Lignes = std::vector<std::vector<std::string>>;

// Keeps only each row's values, dropping their line numbers, so rows compare with plain tables.
std::vector<std::vector<std::string>> valeurs(const Liste& liste) {
    std::vector<std::vector<std::string>> v;
    for (const auto& l : liste.lignes) v.push_back(l.valeurs);
    return v;
}

TEST(Liste, LuesCommeLesTableursLesEcrivent) {
    // The separator is found from the header alone. A comma in the data of a tab file does not
    // change it, a separator inside quotes does not count, and a one-column file reports ';'.
    const struct {
        const char* nom;
        std::string texte;
        std::vector<std::string> colonnes;
        Lignes lignes;
        char separateur;
    } cas[] = {
        {"point_virgule",
         "nom;societe\nAlice;ACME\nBob;Initech\n",
         {"nom", "societe"},
         {{"Alice", "ACME"}, {"Bob", "Initech"}},
         ';'},
        {"virgule", "nom,societe\nAlice,ACME", {"nom", "societe"}, {{"Alice", "ACME"}}, ','},
        {"tabulation",
         "nom\tville\nAlice\tLyon, France\n",
         {"nom", "ville"},
         {{"Alice", "Lyon, France"}},
         '\t'},
        {"une_colonne", "nom\nAlice\nBob", {"nom"}, {{"Alice"}, {"Bob"}}, ';'},
        {"crlf_et_bom",
         "\xEF\xBB\xBFnom;age\r\nAlice;30\r\n",
         {"nom", "age"},
         {{"Alice", "30"}},
         ';'},
        {"guillemets",
         "nom;devise\n\"Martin; Alice\";\"dit \"\"bonjour\"\"\"\n",
         {"nom", "devise"},
         {{"Martin; Alice", "dit \"bonjour\""}},
         ';'},
        {"saut_de_ligne_entre_guillemets",
         "nom;mot\n\"Alice\r\nMartin\";x\n",
         {"nom", "mot"},
         {{"Alice\nMartin", "x"}},
         ';'},
        {"separateur_entre_guillemets_dans_l_entete",
         "\"a;b\",c\n1,2\n",
         {"a;b", "c"},
         {{"1", "2"}},
         ','},
        {"lignes_vides_sautees",
         "\nnom;x\n\n\nAlice;1\n;\n  ;  \n",
         {"nom", "x"},
         {{"Alice", "1"}},
         ';'},
        {"champ_vide_garde", "nom;x\nAlice;\n", {"nom", "x"}, {{"Alice", ""}}, ';'},
        {"noms_de_colonnes_sans_espaces",
         " nom ; société \nA;B\n",
         {"nom", "société"},
         {{"A", "B"}},
         ';'},
        {"entete_seule", "nom;x\n", {"nom", "x"}, {}, ';'},
        {"lignes_vides_avant_l_entete",
         "\r\n\nnom,ville\nAlice,Lyon\n",
         {"nom", "ville"},
         {{"Alice", "Lyon"}},
         ','},
    };
    // A BOM is dropped, and CRLF becomes LF, even inside quotes. Rows that are blank, or hold only
    // separators and spaces, are skipped. Column names are trimmed, and an empty field stays as an
    // empty value.
    for (const auto& c : cas) {
        const auto liste = lire_liste(c.texte);
        ASSERT_TRUE(liste.has_value()) << c.nom;
        EXPECT_EQ(liste->colonnes, c.colonnes) << c.nom;
        EXPECT_EQ(valeurs(*liste), c.lignes) << c.nom;
        EXPECT_EQ(liste->separateur, c.separateur) << c.nom;
    }
}

TEST(Liste, LigneDeDepartDeChaqueRangee) {
    const auto liste = lire_liste("nom;x\n\n\"A\nB\";1\nC;2\n");
    ASSERT_TRUE(liste.has_value());
    ASSERT_EQ(liste->lignes.size(), 2u);
    EXPECT_EQ(liste->lignes[0].ligne, 3u);
    EXPECT_EQ(liste->lignes[1].ligne, 5u);
}

// ASCII text as UTF-16 without a byte-order mark, little- or big-endian.
std::string utf16(std::string_view ascii, bool gros_boutiste) {
    // Each ASCII character becomes two bytes with a zero high byte: 'n' is 'n','\0' little-endian
    // and '\0','n' big-endian.
    std::string octets;
    for (const char c : ascii) {
        if (gros_boutiste) octets += '\0';
        octets += c;
        if (!gros_boutiste) octets += '\0';
    }
    return octets;
}

TEST(Liste, RefuseeAvecSaLigne) {
    using G = ErreurListe::Genre;
    const struct {
        const char* nom;
        std::string texte;
        G genre;
        std::size_t ligne;
        std::string detail;
    } cas[] = {
        {"vide", "", G::Vide, 1, ""},
        {"lignes_vides_seules", "\n\r\n\n", G::Vide, 1, ""},
        {"bom_seul", "\xEF\xBB\xBF", G::Vide, 1, ""},
        {"utf8_invalide", "nom\nAlice\nCaf\xE9\n", G::Utf8Invalide, 3, ""},
        {"guillemet_non_ferme", "nom;x\nA;1\n\"B;2\nC;3\n", G::GuillemetNonFerme, 3, ""},
        {"guillemet_dans_un_champ", "nom;x\nA\"B;1\n", G::GuillemetMalPlace, 2, ""},
        {"texte_apres_guillemet", "nom;x\n\"A\"B;1\n", G::GuillemetMalPlace, 2, ""},
        {"rangee_trop_longue", "nom;x\nA;1\nB;2;3\n", G::NombreDeChamps, 3, "3/2"},
        {"rangee_trop_courte", "nom;x;y\nA;1\n", G::NombreDeChamps, 2, "2/3"},
        {"colonne_sans_nom", "nom;;x\n", G::ColonneSansNom, 1, ""},
        {"colonne_en_double", "nom;x;nom\n", G::ColonneEnDouble, 1, "nom"},
        // UTF-16 is valid UTF-8 byte by byte when it holds only ASCII: its NUL bytes tell it.
        {"utf16_sans_bom", utf16("nom;x\nA;1\n", false), G::Utf16, 1, ""},
        {"utf16_be_sans_bom", utf16("nom;x\nA;1\n", true), G::Utf16, 1, ""},
        {"utf16_avec_bom", "\xFF\xFE" + utf16("nom\nA\n", false), G::Utf16, 1, ""},
        {"utf16_be_avec_bom", "\xFE\xFF" + utf16("nom\nA\n", true), G::Utf16, 1, ""},
        {"octet_nul_apres_l_entete", std::string("nom;x\nA;\0\n", 10), G::Utf16, 1, ""},
    };
    for (const auto& c : cas) {
        const auto liste = lire_liste(c.texte);
        ASSERT_FALSE(liste.has_value()) << c.nom;
        EXPECT_EQ(liste.error().genre, c.genre) << c.nom;
        EXPECT_EQ(liste.error().ligne, c.ligne) << c.nom;
        EXPECT_EQ(liste.error().detail, c.detail) << c.nom;
    }
}

}  // namespace
}  // namespace noyau
