// The launch token a later start hands to the open window, and the lines of their
// exchange: what each side writes, what it accepts, and how a window of a version before
// tokens is still understood.
#include <gtest/gtest.h>

#include <string>

#include "activation.hpp"

namespace noyau {
namespace {

// Valid means non-empty, at most `JETON_TAILLE_MAX` bytes, and made only of printable ASCII other
// than the space. The cases sit on each border: one character, exactly the maximum, one more.
TEST(JetonValide, ImprimableSansEspaceEtBorne) {
    struct Cas {
        const char* cas;
        std::string jeton;
        bool valide;
    };
    // The NUL case is built with an explicit length of 3, since a plain literal would end at the
    // NUL and test "a" instead. "é" is given as its two UTF-8 bytes.
    const Cas cas[] = {
        {"jeton Wayland", "a3f0c2d4-1b2e-4c8f-9e7a-0d5b6c7e8f90", true},
        {"identifiant X11", "gnome-shell-1234-hote-lumivane-2_TIME48213", true},
        {"un caractère", "x", true},
        {"à la longueur maximale", std::string(JETON_TAILLE_MAX, 'a'), true},
        {"vide", "", false},
        {"trop long d'un", std::string(JETON_TAILLE_MAX + 1, 'a'), false},
        {"espace", "a b", false},
        {"fin de ligne", "a\nb", false},
        {"tabulation", "a\tb", false},
        {"caractère de commande", "a\x1b[2Jb", false},
        {"octet DEL", "a\x7f", false},
        {"octet non ASCII", "jet\xc3\xa9", false},
        {"octet nul", std::string("a\0b", 3), false},
    };
    for (const auto& c : cas) EXPECT_EQ(jeton_valide(c.jeton), c.valide) << c.cas;
}

// The digits after the last "_TIME" are read until the first non-digit and must fit in 32 bits.
// 4294967295 is kept, while 4294967296 gives nothing, as do a missing marker and a marker without
// digits.
TEST(InstantDeLancement, LeDernierTimeDeLIdentifiant) {
    struct Cas {
        const char* cas;
        const char* identifiant;
        std::optional<std::uint32_t> instant;
    };
    const Cas cas[] = {
        {"à la fin", "lanceur-12-hote-appli-3_TIME48213", 48213},
        {"le dernier compte", "a_TIME1_TIME2", 2},
        {"suivi d'autre chose", "a_TIME77x", 77},
        {"le plus grand sur 32 bits", "a_TIME4294967295", 4294967295U},
        {"trop grand pour 32 bits", "a_TIME4294967296", std::nullopt},
        {"sans chiffres", "a_TIME", std::nullopt},
        {"sans _TIME", "a3f0c2d4-1b2e", std::nullopt},
        {"vide", "", std::nullopt},
    };
    for (const auto& c : cas) EXPECT_EQ(instant_de_lancement(c.identifiant), c.instant) << c.cas;
}

// The request is "activer" with the token after one space, or "activer" alone when the token is
// empty or invalid.
TEST(Demande, PorteLeJetonQuandIlEstValide) {
    EXPECT_EQ(demande_activation("abc-123"), "activer abc-123\n");
    EXPECT_EQ(demande_activation(""), "activer\n");
    // A token that would break the line, or lie about its length, is not sent at all.
    EXPECT_EQ(demande_activation("a b"), "activer\n");
    // Sent as it is, this token would put a second line "montrer" on the wire, which a window of a
    // version before tokens reads as a request.
    EXPECT_EQ(demande_activation("a\nmontrer"), "activer\n");
    EXPECT_EQ(demande_activation(std::string(JETON_TAILLE_MAX + 1, 'a')), "activer\n");
}

// "activer" lines read as `Activation`, and exactly "montrer\n" reads as `Ancienne`. The word must
// be followed by a space or the newline, and the line must end with one. A bad token still makes a
// request, with an empty token.
TEST(Demande, LaFenetreLitCeQueLesDeuxVersionsEcrivent) {
    using F = Demande::Forme;
    struct Cas {
        const char* cas;
        std::string ligne;
        std::optional<F> forme;  // nothing: not a request
        std::string jeton;
    };
    const Cas cas[] = {
        {"avec jeton", demande_activation("abc-123"), F::Activation, "abc-123"},
        {"sans jeton", demande_activation(""), F::Activation, ""},
        {"version avant les jetons", "montrer\n", F::Ancienne, ""},
        {"jeton invalide : montrée sans",
         "activer a\x01"
         "b\n",
         F::Activation, ""},
        {"jeton trop long : montrée sans",
         "activer " + std::string(JETON_TAILLE_MAX + 1, 'a') + "\n", F::Activation, ""},
        {"espace sans jeton", "activer \n", F::Activation, ""},
        {"sans fin de ligne", "activer abc", std::nullopt, ""},
        {"autre mot", "fermer\n", std::nullopt, ""},
        {"mot prolongé", "activerx\n", std::nullopt, ""},
        {"ancienne demande prolongée", "montrer abc\n", std::nullopt, ""},
        {"vide", "", std::nullopt, ""},
    };
    // `ASSERT_EQ` on presence comes first, so `*c.forme` and `lue->` are only read when both sides
    // hold a value.
    for (const auto& c : cas) {
        const auto lue = lire_demande(c.ligne);
        ASSERT_EQ(lue.has_value(), c.forme.has_value()) << c.cas;
        if (!lue) continue;
        EXPECT_EQ(lue->forme, *c.forme) << c.cas;
        EXPECT_EQ(lue->jeton, c.jeton) << c.cas;
    }
}

// For `Activation` the word names the outcome, followed by the display after one space, or by
// nothing when the display is empty. For `Ancienne` the word is "ok" whatever the outcome.
TEST(Reponse, LaFenetreDitSiElleEstPasseeDevant) {
    using F = Demande::Forme;
    EXPECT_EQ(reponse(F::Activation, Issue::Devant, ":0"), "devant :0\n");
    EXPECT_EQ(reponse(F::Activation, Issue::Derriere, "wayland-1"), "derriere wayland-1\n");
    EXPECT_EQ(reponse(F::Activation, Issue::Derriere, ""), "derriere\n");
    // A start of a version before tokens reads "ok" and the display, nothing else.
    EXPECT_EQ(reponse(F::Ancienne, Issue::Derriere, ":0"), "ok :0\n");
    EXPECT_EQ(reponse(F::Ancienne, Issue::Devant, ""), "ok\n");
}

// "ok" reads as `Devant`. The display keeps only printable ASCII: in ":0\x1b]2;x\x07" the ESC and
// BEL bytes go, leaving ":0]2;x".
TEST(Reponse, LeLancementSuivantLitLesDeuxVersions) {
    struct Cas {
        const char* cas;
        std::string ligne;
        std::optional<Issue> issue;  // nothing: not an answer
        std::string affichage;
    };
    const Cas cas[] = {
        {"devant", reponse(Demande::Forme::Activation, Issue::Devant, ":1"), Issue::Devant, ":1"},
        {"derrière", reponse(Demande::Forme::Activation, Issue::Derriere, "w-0"), Issue::Derriere,
         "w-0"},
        {"version avant les jetons", "ok :0\n", Issue::Devant, ":0"},
        {"version avant les jetons, sans affichage", "ok\n", Issue::Devant, ""},
        {"affichage gardé en ASCII imprimable", "devant :0\x1b]2;x\x07\n", Issue::Devant, ":0]2;x"},
        {"sans fin de ligne", "devant :0", std::nullopt, ""},
        {"autre mot", "non :0\n", std::nullopt, ""},
        {"vide", "", std::nullopt, ""},
    };
    for (const auto& c : cas) {
        const auto lue = lire_reponse(c.ligne);
        ASSERT_EQ(lue.has_value(), c.issue.has_value()) << c.cas;
        if (!lue) continue;
        EXPECT_EQ(lue->issue, *c.issue) << c.cas;
        EXPECT_EQ(lue->affichage, c.affichage) << c.cas;
    }
}

}  // namespace
}  // namespace noyau
