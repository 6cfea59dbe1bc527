// The engine's preview frames. Each effect's rule is compared frame by frame with the page's
// by tests/page/sequences-moteur.test.mjs; here, what only the engine does: the order and
// timing of a list of messages played in a loop, and which messages play.
#include <gtest/gtest.h>

#include "moteur/sequence.hpp"

using namespace moteur;

namespace {

Message texte(std::string t, Effet effet, std::uint8_t vitesse = 4) {
    Message m;
    m.contenu = Texte{std::move(t), Police::Standard, std::nullopt};
    m.effet = effet;
    m.vitesse = vitesse;
    return m;
}

Message image(std::vector<std::string> lignes, Effet effet) {
    Message m;
    m.contenu = Image{std::move(lignes)};
    m.effet = effet;
    return m;
}

}  // namespace

TEST(Sequence, HachageDonneLesValeursDeLaPage) {
    // The page's own values (tests/page/apercu.test.mjs).
    EXPECT_EQ(hachage(0), 3232319850u);
    EXPECT_EQ(hachage(1), 663891101u);
    EXPECT_EQ(hachage(997), 664565029u);
}

TEST(Sequence, IntervalleRameneLaVitesseDansUnAHuit) {
    const std::pair<std::uint8_t, unsigned> cas[] = {{0, 94}, {1, 94}, {4, 73}, {8, 46}, {200, 46}};
    for (const auto& [vitesse, attendu] : cas)
        EXPECT_EQ(intervalle_ms(texte("A", Effet::Fixe, vitesse)), attendu) << int(vitesse);
}

TEST(Sequence, DefilementMontreLeRenduColonneParColonne) {
    const Message m = image({"#.#", ".#."}, Effet::Gauche);
    const Matrice rendu = mettre_en_page(m);
    const Sequence s(m, rendu);
    ASSERT_EQ(s.nombre(), 8u + 44u);  // three columns, one block of 8
    EXPECT_EQ(s.trame(0), Matrice(44));
    // At frame 44 the render's first column reaches the left edge.
    Matrice attendu(44);
    attendu.allumer(0, 0);
    attendu.allumer(2, 0);
    attendu.allumer(1, 1);
    EXPECT_EQ(s.trame(44), attendu);
}

TEST(Sequence, LectureJoueChaqueMessageSaufSaDerniereImage) {
    Message eteint = texte("Éteint", Effet::Fixe);
    eteint.actif = false;
    const Message vide = texte("", Effet::Fixe);
    const Message noir = image({"...", "..."}, Effet::Fixe);
    const Message a = texte("A", Effet::Animation, 8);
    const Message b = texte("B", Effet::Fixe, 1);
    const std::vector<Message> messages = {eteint, a, vide, noir, b};
    const std::vector<Etape> etapes = lecture(messages);
    // A: 7 steps of one page, B: 52; each gives its last frame to the next message.
    ASSERT_EQ(etapes.size(), 6u + 51u);
    const Matrice rendu_a = mettre_en_page(a);
    const Matrice rendu_b = mettre_en_page(b);
    const Sequence sa(a, rendu_a);
    const Sequence sb(b, rendu_b);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(etapes[i], (Etape{sa.trame(i), 46})) << i;
    for (std::size_t i = 0; i < 51; ++i) EXPECT_EQ(etapes[6 + i], (Etape{sb.trame(i), 94})) << i;
}

TEST(Sequence, LectureSansMessageJoueEstVide) {
    Message eteint = texte("Éteint", Effet::Fixe);
    eteint.actif = false;
    const std::vector<Message> messages = {eteint, texte("", Effet::Gauche)};
    EXPECT_TRUE(lecture(messages).empty());
    // A text of spaces plays, dark as it is, as in the page.
    const std::vector<Message> espaces = {texte("   ", Effet::Fixe)};
    EXPECT_EQ(lecture(espaces).size(), 51u);
}
