// A series' template filled row after row, and every row measured before any badge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gabarit.hpp"
#include "liste.hpp"

namespace noyau {
namespace {

moteur::Message texte(std::string t) {
    moteur::Message m;
    m.contenu = moteur::Texte{std::move(t)};
    return m;
}

moteur::Message image() {
    moteur::Message m;
    m.contenu = moteur::Image{{"#{nom}#"}};
    return m;
}

moteur::Programme modele(std::vector<moteur::Message> messages) {
    return {"modèle", std::move(messages)};
}

Liste liste(const std::string& csv) {
    auto l = lire_liste(csv);
    EXPECT_TRUE(l.has_value());
    return l.value_or(Liste{});
}

std::string texte_de(const moteur::Programme& p, std::size_t k) {
    return std::get<moteur::Texte>(p.messages[k].contenu).texte;
}

TEST(Serie, ChaqueRangeeRemplitLesPlacesDeChaqueMessage) {
    const Liste l = liste("nom;societe\nAlice;ACME\nBob;Initech\n");
    // In "{{{societe}}}" the doubled braces stand for literal braces around the place "{societe}",
    // so Bob's row gives "{Initech}".
    const auto m = modele({texte("{nom}"), image(), texte("{{{societe}}} — {nom}, {societe}")});
    // Both places name columns of the list, so the template check passes before any row is filled.
    ASSERT_TRUE(verifier_modele(m, l.colonnes).has_value());
    // Row indices count data rows from 0, not counting the header, so index 1 is Bob's row.
    const auto bob = remplir_rangee(m, l, 1);
    EXPECT_EQ(texte_de(bob, 0), "Bob");
    EXPECT_EQ(texte_de(bob, 2), "{Initech} — Bob, Initech");
    // A picture is copied as it is, whatever it holds.
    EXPECT_EQ(bob.messages[1], m.messages[1]);
    EXPECT_EQ(bob.nom, m.nom);
    // The template itself is not changed.
    EXPECT_EQ(texte_de(m, 0), "{nom}");
}

TEST(Serie, UneValeurNEstJamaisRelueCommePlace) {
    const Liste l = liste("nom;x\n{x};secret\n");
    // Filling is a single pass: Alice's value "{x}" comes out as it is, though x is a column whose
    // value is "secret".
    EXPECT_EQ(texte_de(remplir_rangee(modele({texte("{nom}")}), l, 0), 0), "{x}");
}

TEST(Serie, PlacesDuModeleDansLOrdre) {
    // Each place is listed once, in order of first appearance across all messages: the second
    // "nom" is not repeated, "{{pas}}" is literal text, and the spaces inside "{ nom }" are
    // trimmed.
    const auto places =
        places_du_modele(modele({texte("{ nom } et {ville}"), texte("{nom}{{pas}} {societe}")}));
    ASSERT_TRUE(places.has_value());
    EXPECT_EQ(*places, (std::vector<std::string>{"nom", "ville", "societe"}));
}

TEST(Serie, ModeleRefuse) {
    using G = ErreurModele::Genre;
    const struct {
        const char* nom;
        std::string texte;
        G genre;
        std::string place;
    } cas[] = {
        {"colonne_inconnue", "Bonjour {prenom}", G::ColonneInconnue, "prenom"},
        {"accolade_ouverte_seule", "Bonjour {nom", G::AccoladeSeule, ""},
        {"accolade_fermante_seule", "Bonjour nom}", G::AccoladeSeule, ""},
        {"accolade_dans_une_place", "{no{m}", G::AccoladeSeule, ""},
    };
    for (const auto& c : cas) {
        // The faulty text is always the third message, behind a valid place and a plain text, so
        // every error must report message 3: messages are counted from 1.
        const auto m = modele({texte("{nom}"), texte("ok"), texte(c.texte)});
        // Only "nom" is a known column, so "{prenom}" is unknown while "{nom}" passes.
        const auto verifie = verifier_modele(m, {"nom"});
        ASSERT_FALSE(verifie.has_value()) << c.nom;
        EXPECT_EQ(verifie.error().genre, c.genre) << c.nom;
        EXPECT_EQ(verifie.error().message, 3u) << c.nom;
        EXPECT_EQ(verifie.error().place, c.place) << c.nom;
    }
}

// The name the loop gives a row when it asks for its badge.
TEST(Serie, LibelleDeLaRangee) {
    const Liste l = liste("prenom;nom\nAlice;Martin\n");
    // The label is the first non-empty text, filled, when that text holds a place. Otherwise it is
    // the row's first value: "Bienvenue" has no place, so Alice is used, not Martin.
    const struct {
        const char* nom;
        moteur::Programme modele;
        const char* libelle;
    } cas[] = {
        {"premier_texte_rempli", modele({texte("{prenom} {nom}"), texte("{nom}")}), "Alice Martin"},
        {"textes_vides_et_images_passes", modele({texte(""), image(), texte("Dr {nom}")}),
         "Dr Martin"},
        {"premier_texte_sans_place", modele({texte("Bienvenue"), texte("{nom}")}), "Alice"},
        {"aucun_texte", modele({image()}), "Alice"},
    };
    for (const auto& c : cas) EXPECT_EQ(libelle_rangee(c.modele, l, 0), c.libelle) << c.nom;
}

TEST(Serie, ChaqueRangeeMesureeAvantLePremierBadge) {
    const std::string longue(90, 'W');
    const Liste l = liste("nom;titre\nAlice;x\n" + longue + ";y\nBob;z\n");
    const auto trop = verifier_rangees(modele({texte("{nom} {titre}")}), l);
    ASSERT_FALSE(trop.has_value());
    EXPECT_EQ(trop.error().genre, ErreurRangee::Genre::MemoireDepassee);
    EXPECT_EQ(trop.error().ligne, 3u);
    EXPECT_EQ(trop.error().valeur, longue);
    EXPECT_GT(trop.error().total, trop.error().max);

    const Liste courte = liste("nom\nAlice\nBob\n");
    EXPECT_TRUE(verifier_rangees(modele({texte("{nom}")}), courte).has_value());

    // A single 1001-letter value is refused as too long a text, not as too much memory. The short
    // "A" row before it passes.
    const Liste texte_long = liste("nom\nA\n" + std::string(1001, 'a') + "\n");
    const auto trop_long = verifier_rangees(modele({texte("{nom}")}), texte_long);
    ASSERT_FALSE(trop_long.has_value());
    EXPECT_EQ(trop_long.error().genre, ErreurRangee::Genre::TexteTropLong);
    EXPECT_EQ(trop_long.error().ligne, 3u);

    const Liste vide = liste("nom;x\nAlice;1\n;2\n");
    const auto rien = verifier_rangees(modele({texte("{nom}")}), vide);
    ASSERT_FALSE(rien.has_value());
    EXPECT_EQ(rien.error().genre, ErreurRangee::Genre::RienAEnvoyer);
    EXPECT_EQ(rien.error().ligne, 3u);
}

// A refused row is told by the line of the file where it starts, as the reader's refusals
// are, and by its first value that is not empty: something to search for in the list. Blank
// lines, a header and cells holding line breaks make lines and rows differ.
TEST(Serie, LaRangeeRefuseeEstDiteParSaLigneDansLeFichier) {
    const Liste l = liste("nom;societe\n\nAlice;ACME\n\"Bruno\nPetit\";Initech\n;Globex\n");
    const auto rien = verifier_rangees(modele({texte("{nom}")}), l);
    ASSERT_FALSE(rien.has_value());
    EXPECT_EQ(rien.error().genre, ErreurRangee::Genre::RienAEnvoyer);
    EXPECT_EQ(rien.error().ligne, 6u);
    EXPECT_EQ(rien.error().premiere, "Globex");

    const Liste longue = liste("nom;societe\n\n\"Alice\nMartin\";" + std::string(90, 'W') + "\n");
    const auto trop = verifier_rangees(modele({texte("{societe}")}), longue);
    ASSERT_FALSE(trop.has_value());
    EXPECT_EQ(trop.error().ligne, 3u);
    EXPECT_EQ(trop.error().premiere, "Alice\nMartin");
    EXPECT_EQ(trop.error().valeur, std::string(90, 'W'));
}

}  // namespace
}  // namespace noyau
