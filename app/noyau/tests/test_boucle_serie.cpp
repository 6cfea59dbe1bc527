// The series' loop fed with what the front sees, each case a sequence of observations and
// the instructions the loop answers, written in short:
//   observations: "0", "1", "2" badges seen at a poll; "ok", "ko" a send's outcome; "stop"
//   instructions: "A3" ask for badge 3, "P" several badges, "E3" send badge 3,
//                 "D3" badge 3 written (unplug it), "X3" its send failed, "T4" end, go on from 4
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "boucle_serie.hpp"

namespace {

using noyau::BoucleSerie;
using noyau::Consigne;

// Turns each instruction into its letter, preceded by a space, and the badge number for every kind
// but `Plusieurs`. Annoncer 1 then Envoyer 1 give " A1 E1".
std::string court(const std::vector<Consigne>& consignes) {
    std::string texte;
    for (const Consigne& c : consignes) {
        const char* lettre = "";
        switch (c.genre) {
            case Consigne::Genre::Annoncer:
                lettre = "A";
                break;
            case Consigne::Genre::Plusieurs:
                lettre = "P";
                break;
            case Consigne::Genre::Envoyer:
                lettre = "E";
                break;
            case Consigne::Genre::Programme:
                lettre = "D";
                break;
            case Consigne::Genre::Echec:
                lettre = "X";
                break;
            case Consigne::Genre::Terminer:
                lettre = "T";
                break;
        }
        texte += " ";
        texte += lettre;
        if (c.genre != Consigne::Genre::Plusieurs) texte += std::to_string(c.numero);
    }
    return texte;
}

// Feeds the observations; gives every instruction answered, the start's first.
std::string derouler(BoucleSerie& boucle, const std::string& observations) {
    // The instructions of `demarrer` come first. Then each word goes to `envoi_termine` ("ok"
    // true, "ko" false), to `arret_demande`, or, as a number, to `badges_vus`. `stoul` throws on
    // any other word.
    std::string texte = court(boucle.demarrer());
    std::istringstream mots(observations);
    for (std::string mot; mots >> mot;) {
        if (mot == "ok" || mot == "ko")
            texte += court(boucle.envoi_termine(mot == "ok"));
        else if (mot == "stop")
            texte += court(boucle.arret_demande());
        else
            texte += court(boucle.badges_vus(static_cast<unsigned>(std::stoul(mot))));
    }
    // Drops the leading space the first instruction brought; an answer of no instructions stays
    // empty.
    return texte.empty() ? texte : texte.substr(1);
}

// First case traced: the start gives A1 and "0 0" give nothing. "1" gives E1 and "ok" gives D1. "1
// 1" give nothing until "0" gives A2, then "1 ok" give E2 D2. "0 1 ok" give A3 E3 D3 and T4, since
// 3 was the last.
TEST(BoucleSerie, SequencesDObservations) {
    const struct {
        const char* nom;
        std::size_t depuis;
        std::optional<std::size_t> dernier;
        const char* observations;
        const char* consignes;
        std::size_t programmes;
        bool terminee;
    } cas[] = {
        {"trois_badges_l_un_apres_l_autre", 1, 3, "0 0 1 ok 1 1 0 1 ok 0 1 ok",
         "A1 E1 D1 A2 E2 D2 A3 E3 D3 T4", 3, true},
        {"le_suivant_attend_que_le_badge_soit_retire", 1, 2, "1 ok 1 1 2 1 0", "A1 E1 D1 A2", 1,
         false},
        {"deux_badges_dit_une_fois_puis_un_seul_est_ecrit", 1, 1, "2 2 2 1 ok", "A1 P E1 D1 T2", 1,
         true},
        {"deux_badges_redit_apres_un_retrait", 1, 1, "2 0 2", "A1 P P", 0, false},
        {"echec_garde_le_badge_jusqu_au_retrait_et_rebranchement", 1, 2, "1 ko 1 1 0 1 ok",
         "A1 E1 X1 A1 E1 D1", 1, false},
        {"arret_en_attente_du_badge", 1, 3, "0 0 stop 1", "A1 T1", 0, true},
        {"arret_en_attente_du_retrait", 1, 3, "1 ok 1 stop", "A1 E1 D1 T2", 1, true},
        {"arret_pendant_l_envoi_attend_sa_fin", 1, 3, "1 stop 0 ok 0 1", "A1 E1 D1 T2", 1, true},
        {"arret_pendant_un_envoi_qui_echoue", 1, 3, "1 stop ko", "A1 E1 X1 T1", 0, true},
        {"depuis_le_deuxieme", 2, 3, "1 ok 0 1 ok", "A2 E2 D2 A3 E3 D3 T4", 2, true},
        {"depuis_apres_le_dernier", 4, 3, "1", "T4", 0, true},
        {"sans_fin_jusqu_a_l_arret", 1, std::nullopt, "1 ok 0 1 ok 0 stop",
         "A1 E1 D1 A2 E2 D2 A3 T3", 2, true},
        {"rien_apres_la_fin", 1, 1, "1 ok stop 0 1 ok", "A1 E1 D1 T2", 1, true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // A fresh loop for each case, from the case's first rank up to its last rank, or with no
        // end when `dernier` is empty.
        BoucleSerie boucle(c.depuis, c.dernier);
        EXPECT_EQ(derouler(boucle, c.observations), c.consignes);
        EXPECT_EQ(boucle.programmes(), c.programmes);
        EXPECT_EQ(boucle.terminee(), c.terminee);
    }
}

// From rank 1 to 3 that is 3 badges and from 3 to 3 one. Starting past the last gives 0, and with
// no last rank the count is empty.
TEST(BoucleSerie, BadgesAProgrammerDepuisLeRangDonne) {
    EXPECT_EQ(BoucleSerie(1, 3).a_programmer(), 3u);
    EXPECT_EQ(BoucleSerie(3, 3).a_programmer(), 1u);
    EXPECT_EQ(BoucleSerie(4, 3).a_programmer(), 0u);
    EXPECT_EQ(BoucleSerie(2, std::nullopt).a_programmer(), std::nullopt);
}

}  // namespace
