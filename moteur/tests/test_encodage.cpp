/*
 * Tests the badge encoder by building drawings whose every byte of slot, block and row can be told
 * apart, encoding them and checking the reports one by one. Report 1 is the bytes of "Hello".
 * Report 2 holds one mode byte per slot and one four-byte descriptor per slot, giving its running
 * start and block count. The remaining reports carry the data stream row after row. The tests also
 * cover the TropLong and Vide refusals, the mode byte's bit layout, block counting by
 * compter_blocs and the hexadecimal dump of texte_rapports.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "moteur/encodage.hpp"
#include "moteur/rendu.hpp"

namespace moteur {
namespace {

using Messages = Emplacements;

// The dump's titles as the French catalogue words them: "Rapport  1 :".
std::string titre(std::size_t numero) {
    // Single-digit numbers get an extra space so that titles line up; 10 gives "Rapport 10 :".
    return "Rapport " + std::string(numero < 10 ? " " : "") + std::to_string(numero) + " :";
}

// A distinct byte for each slot, block and row, so that a misplaced byte shows.
std::uint8_t octet_attendu(std::size_t emplacement, std::size_t bloc, std::size_t r) {
    // Example: slot 0, block 0, row 0 gives 30; slot 1, block 2, row 3 gives 2 × 29 + 14 + 9 + 1 =
    // 82. Values above 255 wrap modulo 256 through the cast.
    return static_cast<std::uint8_t>((emplacement + 1) * 29 + bloc * 7 + r * 3 + 1);
}

// A drawing exactly 8 × blocs columns wide whose blocks hold octet_attendu: with the
// scrolling effect "gauche" it is sent as drawn.
Message dessin(std::size_t emplacement, std::size_t blocs) {
    if (blocs == 0) return Message{};  // empty text: nothing to send
    Image image;
    for (std::size_t r = 0; r < LIGNES; ++r) {
        std::string ligne;
        for (std::size_t k = 0; k < blocs; ++k) {
            const auto octet = octet_attendu(emplacement, k, r);
            // Bit 7 comes first, so byte 30 (00011110) is drawn "...####.".
            for (int bit = 7; bit >= 0; --bit) ligne += (octet >> bit & 1) ? '#' : '.';
        }
        image.lignes.push_back(ligne);
    }
    return Message{.contenu = image};
}

// Slot i gets blocs[i] blocks; a zero count leaves it an empty message.
Messages dessins(const std::array<unsigned, 8>& blocs) {
    Messages messages;
    for (std::size_t i = 0; i < 8; ++i) messages[i] = dessin(i, blocs[i]);
    return messages;
}

// Every encoding starts with this report: the five bytes of "Hello", then zeros.
Rapport rapport_bonjour() {
    Rapport r{};
    r[0] = 'H';
    r[1] = 'e';
    r[2] = 'l';
    r[3] = 'l';
    r[4] = 'o';
    return r;
}

// One stream case: the block count of each slot, then the size and pause expected of each report
// after the first two.
struct CasFlux {
    const char* nom;
    std::array<unsigned, 8> blocs;
    std::vector<std::size_t> morceaux;  // bytes of each data report, in order
    std::vector<std::uint32_t> pauses;  // of the data reports
};

// A data report never spans two rows, and a report also ends at each multiple of 256 stream bytes.
// A report that starts on such a multiple waits 400 ms; any other report waits 60 ms. With total
// 50, rows 0 to 4 end at 250, row 5 is cut at 256 into 6 + 44, and row 10 is cut at 512 into 12 +
// 38. With total 64, rows fall on 256 and nothing is cut.
const CasFlux FLUX[] = {
    {"total 64, aucune rangee coupee",
     {20, 4, 0, 8, 16, 1, 7, 8},
     std::vector<std::size_t>(12, 64),
     {400, 60, 60, 60, 400, 60, 60, 60, 400, 60, 60, 60}},
    {"total 50, rangees 5 et 10 coupees",
     {10, 0, 5, 7, 8, 6, 9, 5},
     {50, 50, 50, 50, 50, 6, 44, 50, 50, 50, 50, 12, 38, 50},
     {400, 60, 60, 60, 60, 60, 400, 60, 60, 60, 60, 60, 400, 60}},
    {"total 43, rangees 5 et 11 coupees",
     {1, 2, 3, 4, 5, 6, 7, 15},
     {43, 43, 43, 43, 43, 41, 2, 43, 43, 43, 43, 43, 39, 4},
     {400, 60, 60, 60, 60, 60, 400, 60, 60, 60, 60, 60, 60, 400}},
    {"total 1",
     {0, 0, 0, 0, 0, 1, 0, 0},
     std::vector<std::size_t>(12, 1),
     {400, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60}},
};

TEST(Encodage, FluxDeDonneesReconstruitDepuisLesRapports) {
    for (const auto& c : FLUX) {
        SCOPED_TRACE(c.nom);
        const unsigned total = std::accumulate(c.blocs.begin(), c.blocs.end(), 0u);
        const auto resultat = encoder(dessins(c.blocs));
        ASSERT_TRUE(resultat.has_value());
        const Encodage& e = *resultat;

        EXPECT_EQ(e.total, total);
        for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(e.blocs[i], c.blocs[i]) << i;
        // Two fixed reports precede the data reports.
        ASSERT_EQ(e.rapports.size(), 2 + c.morceaux.size());
        // The "Hello" report goes at once and the header after 60 ms.
        std::vector<std::uint32_t> pauses = {0, 60};
        pauses.insert(pauses.end(), c.pauses.begin(), c.pauses.end());
        EXPECT_EQ(e.delais, pauses);
        EXPECT_EQ(e.rapports[0], rapport_bonjour());

        // Report 2: the descriptors with their running starts.
        const Rapport& entete = e.rapports[1];
        unsigned debut = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(entete[1 + i], 0x30) << i;  // gauche, vitesse 4
            // Descriptor i fills bytes 10 + 4i to 13 + 4i with 0x08, start, 0, count; the last one
            // ends at byte 41, so bytes 42 onward stay zero.
            EXPECT_EQ(entete[10 + 4 * i], 0x08) << i;
            EXPECT_EQ(entete[11 + 4 * i], debut) << i;
            EXPECT_EQ(entete[12 + 4 * i], 0) << i;
            EXPECT_EQ(entete[13 + 4 * i], c.blocs[i]) << i;
            debut += c.blocs[i];
        }
        EXPECT_EQ(entete[0], 0);
        EXPECT_EQ(entete[9], 0);
        for (std::size_t b = 42; b < 64; ++b) EXPECT_EQ(entete[b], 0) << b;

        // The data stream: each report holds its piece from offset 0, then zeros.
        std::vector<std::uint8_t> flux;
        // Concatenating the pieces must rebuild the stream exactly, with no byte lost or repeated
        // at a cut.
        for (std::size_t j = 0; j < c.morceaux.size(); ++j) {
            const Rapport& rapport = e.rapports[2 + j];
            flux.insert(flux.end(), rapport.begin(), rapport.begin() + c.morceaux[j]);
            for (std::size_t b = c.morceaux[j]; b < 64; ++b) {
                ASSERT_EQ(rapport[b], 0) << "rapport " << j + 3 << " octet " << b;
            }
        }
        // Twelve rows of total bytes each.
        ASSERT_EQ(flux.size(), 12u * total);
        debut = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            for (std::size_t k = 0; k < c.blocs[i]; ++k) {
                for (std::size_t r = 0; r < LIGNES; ++r) {
                    // Row-major layout: row r of block k of slot i sits at r × total + start of
                    // slot i + k. For example, with total 50, slot 2 starts at 10, so its block 1
                    // on row 3 is at byte 161.
                    EXPECT_EQ(flux[r * total + debut + k], octet_attendu(i, k, r))
                        << "emplacement " << i + 1 << " bloc " << k << " rangee " << r;
                }
            }
            debut += c.blocs[i];
        }
        // The row after the drawing's rows, from 11 × total on, must be all zero.
        for (std::size_t b = 11 * total; b < flux.size(); ++b) EXPECT_EQ(flux[b], 0) << b;
    }
}

TEST(Encodage, ExempleDeReference) {
    Messages messages;
    messages[0] = Message{.effet = Effet::Gauche, .vitesse = 4};
    messages[1] = Message{.effet = Effet::Fixe, .vitesse = 1};
    messages[2] =
        Message{.effet = Effet::Neige, .vitesse = 8, .clignotement = true, .bordure = true};
    OctetsEmplacements octets;
    // encoder_octets takes each slot's bytes directly, 11 per block, block after block: slot 1's
    // 22 bytes make 2 blocks and slot 3's 11 bytes make 1.
    for (std::uint8_t b = 0; b < 22; ++b) octets[0].push_back(static_cast<std::uint8_t>(0xA0 + b));
    for (std::uint8_t b = 0; b < 11; ++b) octets[2].push_back(static_cast<std::uint8_t>(0x10 + b));

    const auto resultat = encoder_octets(messages, octets);
    ASSERT_TRUE(resultat.has_value());
    const Encodage& e = *resultat;
    EXPECT_EQ(e.total, 3u);
    EXPECT_EQ(e.blocs, (std::array<std::uint8_t, 8>{2, 0, 1, 0, 0, 0, 0, 0}));
    ASSERT_EQ(e.rapports.size(), 14u);
    // Total 3 means 36 stream bytes, short of 256, so there are 12 one-row reports and only the
    // first waits 400 ms.
    EXPECT_EQ(e.delais,
              (std::vector<std::uint32_t>{0, 60, 400, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60}));

    // Mode bytes: gauche at speed 4 is 0x30, fixe at speed 1 is 0x04, and everything set is 0xFE;
    // the untouched slots keep 0x30. The descriptors are 0x08 0 0 2, 0x08 2 0 0 and 0x08 2 0 1,
    // then 0x08 3 0 0 for each later empty slot.
    const Rapport entete = {0x00, 0x30, 0x04, 0xFE, 0x30, 0x30, 0x30, 0x30, 0x30, 0x00, 0x08,
                            0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x08, 0x02, 0x00, 0x01,
                            0x08, 0x03, 0x00, 0x00, 0x08, 0x03, 0x00, 0x00, 0x08, 0x03, 0x00,
                            0x00, 0x08, 0x03, 0x00, 0x00, 0x08, 0x03, 0x00, 0x00};
    EXPECT_EQ(e.rapports[1], entete);

    // Row r: row r of slot 1's two blocks, then row r of slot 3's block.
    for (std::size_t r = 0; r < 12; ++r) {
        Rapport attendu{};
        // Slot 1's block 0 holds 0xA0 to 0xAA and its block 1 holds 0xAB to 0xB5, so row r takes
        // 0xA0 + r, then 0xA0 + 11 + r, then slot 3's 0x10 + r; row 11 stays empty.
        if (r < 11) {
            attendu[0] = static_cast<std::uint8_t>(0xA0 + r);
            attendu[1] = static_cast<std::uint8_t>(0xA0 + 11 + r);
            attendu[2] = static_cast<std::uint8_t>(0x10 + r);
        }
        EXPECT_EQ(e.rapports[2 + r], attendu) << "rangee " << r;
    }

    // The dump shows each report as its title, then four lines of 16 hexadecimal bytes indented by
    // four spaces.
    EXPECT_EQ(texte_rapports(std::span(e.rapports).first(1), titre),
              "Rapport  1 :\n"
              "    48 65 6C 6C 6F 00 00 00 00 00 00 00 00 00 00 00\n"
              "    00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
              "    00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
              "    00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n");
}

TEST(Encodage, TropLongAuDelaDe64Blocs) {
    // Slot 1's 9 blocks bring the total to 65, one past the limit of 64.
    const auto resultat = encoder(dessins({9, 8, 8, 8, 8, 8, 8, 8}));
    ASSERT_FALSE(resultat.has_value());
    EXPECT_EQ(resultat.error().genre, ErreurEncodage::Genre::TropLong);
    EXPECT_EQ(resultat.error().total, 65u);
    EXPECT_EQ(resultat.error().max, 64u);

    // One slot alone beyond what a byte counts.
    Messages messages;
    // 300 blocks do not fit a descriptor's one-byte count; the error still reports the full 300.
    messages[3] = dessin(3, 300);
    const auto long_ = encoder(messages);
    ASSERT_FALSE(long_.has_value());
    EXPECT_EQ(long_.error().genre, ErreurEncodage::Genre::TropLong);
    EXPECT_EQ(long_.error().total, 300u);
}

TEST(Encodage, VideQuandRienNEstAEnvoyer) {
    struct Cas {
        const char* nom;
        Messages messages;
    };
    Messages inactifs;
    Messages vides;
    for (std::size_t i = 0; i < 8; ++i) {
        Message m = dessin(i, 2);
        // An inactive slot counts no block even with a drawing, whatever its effect, speed and
        // border.
        m.actif = false;
        m.effet = static_cast<Effet>(i);
        m.vitesse = static_cast<std::uint8_t>(i * 30);
        m.bordure = i % 2 == 0;
        inactifs[i] = m;
        Message v{.effet = static_cast<Effet>(7 - i), .vitesse = 8, .clignotement = true};
        // Drawings with no '#' cell, or with no line at all, yield no block.
        if (i % 2 == 0) v.contenu = Image{.lignes = {"....", ". x", ""}};
        if (i == 7) v.contenu = Image{};
        vides[i] = v;
    }
    // Both sets are refused as Vide, and compter_blocs also finds no block in either.
    for (const auto& c : {Cas{"tous inactifs", inactifs}, Cas{"tous vides", vides}}) {
        const auto resultat = encoder(c.messages);
        ASSERT_FALSE(resultat.has_value()) << c.nom;
        EXPECT_EQ(resultat.error().genre, ErreurEncodage::Genre::Vide) << c.nom;
        EXPECT_EQ(compter_blocs(c.messages).total, 0u) << c.nom;
    }
}

TEST(Encodage, MessageInactifGardeSonOctetDeMode) {
    Messages messages = dessins({2, 0, 3, 0, 0, 0, 0, 0});
    messages[1] = dessin(1, 4);
    // Deactivating slot 2 keeps its mode byte in the header but drops its four blocks from the
    // stream, so the total is 2 + 3 rather than 9.
    messages[1].actif = false;
    messages[1].effet = Effet::Droite;
    messages[1].vitesse = 6;
    messages[1].clignotement = true;
    const auto resultat = encoder(messages);
    ASSERT_TRUE(resultat.has_value());
    const Rapport& entete = resultat->rapports[1];
    EXPECT_EQ(entete[2], 0x59);  // vitesse 6, blinking, droite
    EXPECT_EQ(entete[14], 0x08);
    EXPECT_EQ(entete[15], 2);  // slot 2 starts after slot 1's two blocks
    EXPECT_EQ(entete[17], 0);  // and has none
    EXPECT_EQ(entete[19], 2);  // slot 3 starts where it would without slot 2
    EXPECT_EQ(entete[21], 3);
    EXPECT_EQ(resultat->total, 5u);
}

TEST(Encodage, OctetDeMode) {
    struct Cas {
        const char* nom;
        Message message;
        std::uint8_t attendu;
    };
    // Bit layout traced from these cases: border is 0x80, blinking is 0x08, and speed is (v − 1)
    // << 4 with v clamped to 1..8. The effect sits in the low three bits (droite 1, centre 7), so
    // 0xFE = 0x80 + 0x70 + 0x08 + 6.
    const Cas cas[] = {
        {"bordure seule", {.vitesse = 1, .bordure = true}, 0x80},
        {"clignotement seul", {.vitesse = 1, .clignotement = true}, 0x08},
        {"vitesse 1", {.vitesse = 1}, 0x00},
        {"vitesse 4", {.vitesse = 4}, 0x30},
        {"vitesse 8", {.vitesse = 8}, 0x70},
        {"vitesse 0 comptee 1", {.vitesse = 0}, 0x00},
        {"vitesse 9 comptee 8", {.vitesse = 9}, 0x70},
        {"vitesse 200 comptee 8", {.vitesse = 200}, 0x70},
        {"droite", {.effet = Effet::Droite, .vitesse = 1}, 0x01},
        {"centre", {.effet = Effet::Centre, .vitesse = 1}, 0x07},
        {"tout",
         {.effet = Effet::Neige, .vitesse = 8, .clignotement = true, .bordure = true},
         0xFE},
    };
    Messages messages;
    for (const auto& c : cas) {
        EXPECT_EQ(octet_mode(c.message), c.attendu) << c.nom;
    }
    // The same bytes reach report 2, for slots with nothing to send as well.
    for (std::size_t i = 0; i < 8; ++i) messages[i] = cas[i].message;
    // Slot 6 gets one block so that the encoding is not refused as Vide; the other seven slots
    // have nothing to send.
    messages[5].contenu = dessin(5, 1).contenu;
    const auto resultat = encoder(messages);
    ASSERT_TRUE(resultat.has_value());
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(resultat->rapports[1][1 + i], cas[i].attendu) << cas[i].nom;
    }
}

TEST(Capacite, ComptesSansLimiteEtCommeLEncodeur) {
    const std::array<std::array<unsigned, 8>, 4> programmes = {{
        {9, 9, 9, 9, 9, 9, 8, 8},
        {20, 4, 0, 8, 16, 1, 7, 8},
        {0, 0, 0, 0, 0, 0, 0, 1},
        {0, 0, 0, 0, 0, 0, 0, 0},
    }};
    // compter_blocs counts past the limit: the first programme totals 70 and still reports max 64,
    // while encoder refuses it. Wherever encoder succeeds, its per-slot counts match.
    for (const auto& blocs : programmes) {
        const Messages messages = dessins(blocs);
        const Capacite capacite = compter_blocs(messages);
        EXPECT_EQ(capacite.blocs, blocs);
        EXPECT_EQ(capacite.total, std::accumulate(blocs.begin(), blocs.end(), 0u));
        EXPECT_EQ(capacite.max, 64u);
        if (const auto e = encoder(messages)) {
            for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(e->blocs[i], capacite.blocs[i]);
        }
    }
    EXPECT_EQ(compter_blocs(dessins({9, 9, 9, 9, 9, 9, 8, 8})).total, 70u);
}

TEST(Capacite, BlocsVenantDuRendu) {
    Messages messages;
    // A paged drawing narrower than the screen is centred on one 48-column page.
    messages[0] = Message{.contenu = Image{.lignes = {"..#"}}, .effet = Effet::Fixe};
    messages[1] = Message{.contenu = Texte{.texte = "Bonjour"}};
    messages[2] = Message{.contenu = Texte{.texte = "   "}};  // three blank glyphs
    messages[3] = Message{.contenu = Texte{.texte = "Bonjour"}, .actif = false};
    messages[4] = Message{.contenu = Texte{.texte = "   "}, .effet = Effet::Haut};
    // 100 columns make 13 blocks: 100 / 8 rounded up.
    messages[5] =
        Message{.contenu = Image{.lignes = {std::string(100, '#')}}, .effet = Effet::Centre};
    const Capacite capacite = compter_blocs(messages);
    // The blank text counts 3 blocks with the default effect but none with Haut, and the inactive
    // slot counts none.
    EXPECT_EQ(capacite.blocs, (std::array<unsigned, 8>{6, 6, 3, 0, 0, 13, 0, 0}));
    EXPECT_EQ(capacite.total, 28u);
    const auto e = encoder(messages);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->total, 28u);
    EXPECT_EQ(e->blocs, (std::array<std::uint8_t, 8>{6, 6, 3, 0, 0, 13, 0, 0}));
}

TEST(TexteRapports, TitresEtLignes) {
    std::vector<Rapport> rapports(10);
    rapports[1][0] = 0xAB;
    // Byte 16 opens a report's second dump line.
    rapports[1][16] = 0x0C;
    rapports[9][63] = 0xFF;
    const std::string texte = texte_rapports(rapports, titre);
    // Each of the ten reports takes a title line and four lines of 16 bytes: 50 lines in all.
    EXPECT_EQ(std::count(texte.begin(), texte.end(), '\n'), 50);
    EXPECT_NE(texte.find("Rapport  2 :\n    AB 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
                         "    0C 00 "),
              std::string::npos);
    const std::string fin =
        "Rapport 10 :\n"
        "    00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
        "    00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
        "    00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
        "    00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 FF\n";
    ASSERT_GE(texte.size(), fin.size());
    EXPECT_EQ(texte.substr(texte.size() - fin.size()), fin);
    // No report gives no text, not even a newline.
    EXPECT_EQ(texte_rapports({}, titre), "");
}

}  // namespace
}  // namespace moteur
