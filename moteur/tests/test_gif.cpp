// The GIF of the preview, decoded back with giflib's reader: the same frames (read LED by
// LED on the pictures), the same timing, the loop, the sizes, the reduced rectangles.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "moteur/gif.hpp"

using namespace moteur;

namespace {

// Builds a text message in the standard police with no ordi, and the given effect and speed.
Message texte(std::string t, Effet effet, std::uint8_t vitesse) {
    Message m;
    m.contenu = Texte{std::move(t), Police::Standard, std::nullopt};
    m.effet = effet;
    m.vitesse = vitesse;
    return m;
}

// One decoded frame: a copy of the whole screen after drawing it, with its delay and the rectangle
// the frame covered.
struct Image {
    std::vector<std::uint8_t> pixels;  // the whole picture once this frame is drawn
    unsigned delai;                    // hundredths of a second
    int gauche, haut, largeur, hauteur;
};

// Screen size, loop flag, global palette and composed frames of one decoded file.
struct Decode {
    int largeur = 0, hauteur = 0;
    bool boucle_infinie = false;
    std::vector<GifColorType> palette;
    std::vector<Image> images;
};

// Borrows the bytes by reference, so the string must outlive the decoding. position counts the
// bytes already handed to giflib.
struct Lecteur {
    const std::string& octets;
    std::size_t position = 0;
};

// Input callback for DGifOpen. It copies at most n bytes from the current position and returns how
// many it copied: fewer near the end, and 0 once the bytes run out.
int lire(GifFileType* gif, GifByteType* vers, int n) {
    auto& lecteur = *static_cast<Lecteur*>(gif->UserData);
    const std::size_t reste = lecteur.octets.size() - lecteur.position;
    const std::size_t pris = std::min(reste, static_cast<std::size_t>(n));
    std::memcpy(vers, lecteur.octets.data() + lecteur.position, pris);
    lecteur.position += pris;
    return static_cast<int>(pris);
}

// Plays the file as a viewer does: each frame drawn over the picture so far, its
// transparent pixels leaving it as it was.
Decode decoder(const std::string& octets) {
    Lecteur lecteur{octets};
    int erreur = 0;
    GifFileType* gif = DGifOpen(&lecteur, lire, &erreur);
    EXPECT_NE(gif, nullptr) << GifErrorString(erreur);
    Decode d;
    // On open failure the empty Decode makes the callers' size checks fail instead of
    // dereferencing null.
    if (gif == nullptr) return d;
    EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
    d.largeur = gif->SWidth;
    d.hauteur = gif->SHeight;
    if (gif->SColorMap != nullptr)
        d.palette.assign(gif->SColorMap->Colors,
                         gif->SColorMap->Colors + gif->SColorMap->ColorCount);
    // The reader attaches the extensions before the first frame to it.
    const SavedImage* premiere = gif->ImageCount > 0 ? &gif->SavedImages[0] : nullptr;
    // Stops one block before the last, because the loop data is the block after the application
    // header.
    for (int e = 0; premiere != nullptr && e + 1 < premiere->ExtensionBlockCount; ++e) {
        const ExtensionBlock& b = premiere->ExtensionBlocks[e];
        if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
            std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0) {
            const ExtensionBlock& suite = premiere->ExtensionBlocks[e + 1];
            // In the well-known NETSCAPE2.0 looping block, the sub-block is 1 followed by a 16-bit
            // little-endian count, and a count of 0 means loop forever.
            d.boucle_infinie = suite.ByteCount == 3 && suite.Bytes[0] == 1 && suite.Bytes[1] == 0 &&
                               suite.Bytes[2] == 0;
        }
    }
    // Palette index 0 everywhere until the first frame is drawn over it.
    std::vector<std::uint8_t> ecran(std::size_t(d.largeur) * d.hauteur, 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        GraphicsControlBlock controle{};
        EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &controle), GIF_OK);
        const GifImageDesc& r = image.ImageDesc;
        for (int y = 0; y < r.Height; ++y)
            for (int x = 0; x < r.Width; ++x) {
                // RasterBits is row-major within the frame's rectangle, and each pixel lands at
                // its offset from Left and Top on the screen.
                const GifByteType p = image.RasterBits[y * r.Width + x];
                if (p != controle.TransparentColor)
                    ecran[std::size_t(r.Top + y) * d.largeur + std::size_t(r.Left + x)] = p;
            }
        // The whole screen is copied, so each Image stays as it was when later frames draw over
        // the screen.
        d.images.push_back({ecran, unsigned(controle.DelayTime), r.Left, r.Top, r.Width, r.Height});
    }
    DGifCloseFile(gif, &erreur);
    return d;
}

// The LEDs a picture shows: a LED is lit when the pixel at its centre has the lit colour.
Matrice lire_leds(const std::vector<std::uint8_t>& pixels, unsigned echelle) {
    // c is a cell's side in pixels at this scale, and each LED is read at its cell's centre. With
    // c = 16, LED (2, 1) is read at row 24, column 40.
    const unsigned c = CELLULE_GIF * echelle;
    Matrice leds(COLONNES_VISIBLES);
    for (std::size_t y = 0; y < LIGNES; ++y)
        for (std::size_t x = 0; x < COLONNES_VISIBLES; ++x)
            if (pixels[(y * c + c / 2) * largeur_gif(echelle) + x * c + c / 2] ==
                static_cast<std::uint8_t>(Teinte::Allumee))
                leds.allumer(x, y);
    return leds;
}

// The steps a viewer shows: equal frames that follow each other are one.
std::vector<Etape> fusionner(const std::vector<Etape>& etapes) {
    // Adjacent equal frames are folded and their durations added: (A, 100), (A, 50), (B, 30) gives
    // (A, 150), (B, 30).
    std::vector<Etape> plans;
    for (const Etape& e : etapes) {
        if (!plans.empty() && plans.back().trame == e.trame)
            plans.back().duree_ms += e.duree_ms;
        else
            plans.push_back(e);
    }
    return plans;
}

// The file must hold one frame per merged step. Each frame must show the step's LEDs, match
// peindre_trame pixel for pixel, and carry its delay in hundredths.
void verifier(const std::vector<Etape>& etapes, unsigned echelle, const std::string& nom) {
    const auto gif = ecrire_gif(etapes, echelle);
    ASSERT_TRUE(gif) << nom << " : " << gif.error().detail;
    const Decode d = decoder(*gif);
    const std::vector<Etape> plans = fusionner(etapes);
    std::vector<unsigned> durees;
    for (const Etape& e : plans) durees.push_back(e.duree_ms);
    // Delays are worked out from the merged durations, since merged runs are what the file is
    // expected to hold.
    const std::vector<unsigned> delais = delais_centiemes(durees);
    // ASSERT rather than EXPECT, so the indexing below never runs past the decoded frames.
    ASSERT_EQ(d.images.size(), plans.size()) << nom;
    for (std::size_t i = 0; i < plans.size(); ++i) {
        EXPECT_EQ(lire_leds(d.images[i].pixels, echelle), plans[i].trame) << nom << ", image " << i;
        EXPECT_EQ(d.images[i].pixels, peindre_trame(plans[i].trame, echelle))
            << nom << ", image " << i;
        EXPECT_EQ(d.images[i].delai, delais[i]) << nom << ", image " << i;
    }
}

}  // namespace

TEST(Gif, DelaisArrondisSurLeTotal) {
    const std::vector<unsigned> durees = {94, 94, 94, 46, 46, 46, 46};
    // The delays add up to 47 hundredths, which is the 466 ms total rounded.
    const std::vector<unsigned> delais = delais_centiemes(durees);
    // Running totals 94, 188, 282, 328, 374, 420, 466 ms → 9, 19, 28, 33, 37, 42, 47.
    EXPECT_EQ(delais, (std::vector<unsigned>{9, 10, 9, 5, 4, 5, 5}));
    // The sum of the three 94 ms frames alone would be 27 rounding each one: the running
    // total keeps it right.
}

// Goes through all 8 effects, with and without blinking and border, for 32 messages in all.
TEST(Gif, ChaqueEffetClignotementEtBordureDonneLesImagesEtLeTempsDeLApercu) {
    const Effet effets[] = {Effet::Gauche, Effet::Droite,    Effet::Haut,  Effet::Bas,
                            Effet::Fixe,   Effet::Animation, Effet::Neige, Effet::Centre};
    std::uint8_t vitesse = 1;
    for (const Effet effet : effets)
        for (const bool clignotement : {false, true})
            for (const bool bordure : {false, true}) {
                Message m = texte("Ok ♥", effet, vitesse);
                // Speed cycles 1 to 8, with 8 wrapping back to 1, so each speed is used in four
                // combinations.
                vitesse = vitesse % 8 + 1;
                m.clignotement = clignotement;
                m.bordure = bordure;
                const std::vector<Message> un = {m};
                const std::vector<Etape> etapes = lecture(un);
                ASSERT_FALSE(etapes.empty());
                verifier(etapes, 1,
                         std::string(nom_effet(effet)) + (clignotement ? " clignote" : "") +
                             (bordure ? " bordure" : ""));
            }
}

TEST(Gif, ProgrammeEntierAChaqueEchelle) {
    const std::vector<Message> messages = {texte("Salut", Effet::Haut, 3),
                                           texte("A", Effet::Neige, 8)};
    const std::vector<Etape> etapes = lecture(messages);
    // Every scale from ECHELLE_GIF_MIN to ECHELLE_GIF_MAX is written, decoded and checked.
    for (unsigned echelle = ECHELLE_GIF_MIN; echelle <= ECHELLE_GIF_MAX; ++echelle) {
        verifier(etapes, echelle, "échelle " + std::to_string(echelle));
        const Decode d = decoder(*ecrire_gif(etapes, echelle));
        // The screen grows linearly with scale: at scale 2 the expected size is 704 by 176.
        EXPECT_EQ(d.largeur, int(44 * 8 * echelle));
        EXPECT_EQ(d.hauteur, int(11 * 8 * echelle));
        EXPECT_TRUE(d.boucle_infinie);
        ASSERT_GE(d.palette.size(), 4u);
        // The first palette entries must match COULEURS_GIF in red, green and blue.
        for (std::size_t i = 0; i < COULEURS_GIF.size(); ++i) {
            EXPECT_EQ(d.palette[i].Red, COULEURS_GIF[i][0]);
            EXPECT_EQ(d.palette[i].Green, COULEURS_GIF[i][1]);
            EXPECT_EQ(d.palette[i].Blue, COULEURS_GIF[i][2]);
        }
    }
}

TEST(Gif, SeulLeRectangleQuiChangeEstEcrit) {
    // Page by page, one column comes in at each step: the rectangle is one LED wide.
    const std::vector<Message> un = {texte("I", Effet::Centre, 4)};
    const Decode d = decoder(*ecrire_gif(lecture(un), 1));
    ASSERT_GT(d.images.size(), 2u);
    // The first frame must cover the whole width, since nothing is drawn before it.
    EXPECT_EQ(d.images[0].largeur, d.largeur);
    std::size_t petits = 0;
    for (std::size_t i = 1; i < d.images.size(); ++i)
        if (d.images[i].largeur * d.images[i].hauteur < d.largeur * d.hauteur / 4) ++petits;
    EXPECT_GT(petits, 0u);
}

TEST(Gif, EchelleHorsLimitesEtLectureVideSontRefusees) {
    const std::vector<Message> un = {texte("A", Effet::Fixe, 4)};
    const std::vector<Etape> etapes = lecture(un);
    // A scale of 0 or 4 is refused, and so is an empty list of steps, even at scale 1.
    EXPECT_FALSE(ecrire_gif(etapes, 0));
    EXPECT_FALSE(ecrire_gif(etapes, 4));
    EXPECT_FALSE(ecrire_gif({}, 1));
}
