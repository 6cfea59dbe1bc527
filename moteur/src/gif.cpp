/*
 * Draws the badge's LED matrix as palette pixels and writes a sequence of steps as an animated
 * GIF, built in memory and looping forever. Each LED's cell is a tile chosen by which of the nine
 * LEDs around it are lit; the 512 possible tiles are drawn on first use and copied into the
 * picture. ecrire_gif merges consecutive equal steps and turns their durations into centiseconds
 * without drift. The first frame is written whole; each later one covers only the changed
 * rectangle, with unchanged pixels transparent over the frame left in place.
 */
#include "moteur/gif.hpp"

#include <gif_lib.h>

#include <cstring>
#include <memory>
#include <optional>

namespace moteur {
namespace {

constexpr auto BADGE = static_cast<std::uint8_t>(Teinte::Badge);
constexpr auto ETEINTE = static_cast<std::uint8_t>(Teinte::Eteinte);
constexpr auto ALLUMEE = static_cast<std::uint8_t>(Teinte::Allumee);
constexpr auto HALO = static_cast<std::uint8_t>(Teinte::Halo);
constexpr auto TRANSPARENTE = static_cast<std::uint8_t>(Teinte::Transparente);

// The pixels of one LED's cell, which depend on the LED and its eight neighbours: the LED's
// disc (lit or not), the halo of any lit one among the nine around it, the badge elsewhere.
// The radii are the preview's: a disc of 6/16 of the cell, a halo 1.7 times wider.
class Tuiles {
  public:
    // A cell's side in pixels is CELLULE_GIF times the scale.
    explicit Tuiles(unsigned echelle) : cote_(CELLULE_GIF * echelle) {}

    // `voisins`: bit 3 × (dy + 1) + (dx + 1) for the LED at (dx, dy) from this one, lit.
    const std::vector<std::uint8_t>& tuile(unsigned voisins) {
        // Each of the 512 masks is drawn once, on its first request, and kept for the life of the
        // Tuiles.
        auto& tuile = tuiles_[voisins];
        if (!tuile) tuile = dessiner(voisins);
        return *tuile;
    }
    [[nodiscard]] unsigned cote() const { return cote_; }

  private:
    [[nodiscard]] std::vector<std::uint8_t> dessiner(unsigned voisins) const {
        const double c = cote_;
        // For a 16-pixel side, the disc has radius 6 and the halo 10.2. The halo reaches into
        // neighbouring cells, which is why a cell's pixels depend on its neighbours.
        const double rayon = c * 6.0 / 16.0;
        const double halo = 1.7 * rayon;
        std::vector<std::uint8_t> pixels(std::size_t(cote_) * cote_, BADGE);
        for (unsigned py = 0; py < cote_; ++py) {
            for (unsigned px = 0; px < cote_; ++px) {
                // The pixel's centre relative to the cell's centre: for side 16, pixel 0 is at
                // −7.5.
                const double x = px + 0.5 - c / 2;
                const double y = py + 0.5 - c / 2;
                std::uint8_t& pixel = pixels[std::size_t(py) * cote_ + px];
                if (x * x + y * y <= rayon * rayon) {
                    // Bit 4 is the LED itself (dx = dy = 0); its disc takes precedence over any
                    // halo.
                    pixel = (voisins >> 4 & 1u) ? ALLUMEE : ETEINTE;
                    continue;
                }
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        if (!(voisins >> (3 * (dy + 1) + (dx + 1)) & 1u)) continue;
                        // The distance is measured to the centre of the neighbour at (dx, dy),
                        // which lies one side away per step.
                        const double ex = x - dx * c;
                        const double ey = y - dy * c;
                        if (ex * ex + ey * ey <= halo * halo) pixel = HALO;
                    }
                }
            }
        }
        return pixels;
    }

    unsigned cote_;
    std::array<std::optional<std::vector<std::uint8_t>>, 512> tuiles_{};
};

void peindre(const Matrice& trame, Tuiles& tuiles, std::vector<std::uint8_t>& pixels) {
    const unsigned cote = tuiles.cote();
    const std::size_t largeur = COLONNES_VISIBLES * cote;
    pixels.resize(largeur * LIGNES * cote);
    // Negative coordinates count as unlit without calling allume.
    const auto allume = [&trame](long x, long y) {
        return x >= 0 && y >= 0 &&
               trame.allume(static_cast<std::size_t>(x), static_cast<std::size_t>(y));
    };
    for (long ly = 0; ly < long(LIGNES); ++ly) {
        for (long lx = 0; lx < long(COLONNES_VISIBLES); ++lx) {
            unsigned voisins = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (allume(lx + dx, ly + dy)) voisins |= 1u << (3 * (dy + 1) + (dx + 1));
            const auto& tuile = tuiles.tuile(voisins);
            // The tile is copied one row at a time into the picture, whose rows are
            // COLONNES_VISIBLES cells wide.
            for (unsigned py = 0; py < cote; ++py)
                std::memcpy(
                    &pixels[(std::size_t(ly) * cote + py) * largeur + std::size_t(lx) * cote],
                    &tuile[std::size_t(py) * cote], cote);
        }
    }
}

// giflib's file, closed on every path out.
struct FermerGif {
    void operator()(GifFileType* gif) const { EGifCloseFile(gif, nullptr); }
};
using Gif = std::unique_ptr<GifFileType, FermerGif>;

// giflib's output function: it appends the bytes to the string given to EGifOpen and reports all
// of them written.
int ajouter(GifFileType* gif, const GifByteType* octets, int nombre) {
    static_cast<std::string*>(gif->UserData)
        ->append(reinterpret_cast<const char*>(octets), static_cast<std::size_t>(nombre));
    return nombre;
}

// A step merged with the equal ones that follow it.
struct Plan {
    // Points into the caller's steps, so a plan must not outlive the call to ecrire_gif.
    const Matrice* trame;
    unsigned duree_ms;
};

}  // namespace

std::vector<std::uint8_t> peindre_trame(const Matrice& trame, unsigned echelle) {
    Tuiles tuiles(echelle);
    std::vector<std::uint8_t> pixels;
    peindre(trame, tuiles, pixels);
    return pixels;
}

std::vector<unsigned> delais_centiemes(std::span<const unsigned> durees_ms) {
    std::vector<unsigned> delais;
    delais.reserve(durees_ms.size());
    // Rounds the running total to the nearest centisecond and takes the difference from the
    // previous rounded total, so rounding errors never add up. For 15, 15, 15 ms the totals give
    // 2, 3, 5 and the delays 2, 1, 2.
    unsigned long long total = 0;
    unsigned long long arrondi = 0;
    for (const unsigned duree : durees_ms) {
        total += duree;
        const unsigned long long suivant = (total + 5) / 10;
        delais.push_back(static_cast<unsigned>(suivant - arrondi));
        arrondi = suivant;
    }
    return delais;
}

std::expected<std::string, ErreurGif> ecrire_gif(std::span<const Etape> etapes, unsigned echelle) {
    if (echelle < ECHELLE_GIF_MIN || echelle > ECHELLE_GIF_MAX)
        // NON-TRADUIT: details for developers, never shown to the user
        return std::unexpected(ErreurGif{"échelle hors de 1..3"});
    // NON-TRADUIT: details for developers, never shown to the user
    if (etapes.empty()) return std::unexpected(ErreurGif{"aucune étape"});

    std::vector<Plan> plans;
    for (const Etape& etape : etapes) {
        // Adjacent steps with equal matrices become one frame lasting their sum; equal steps that
        // are not adjacent stay separate.
        if (!plans.empty() && *plans.back().trame == etape.trame)
            plans.back().duree_ms += etape.duree_ms;
        else
            plans.push_back({&etape.trame, etape.duree_ms});
    }
    std::vector<unsigned> durees;
    durees.reserve(plans.size());
    for (const Plan& plan : plans) durees.push_back(plan.duree_ms);
    const std::vector<unsigned> delais = delais_centiemes(durees);

    std::string octets;
    int code = 0;
    // The GIF is written into `octets` through ajouter; until the end, the unique_ptr closes the
    // file on each early return.
    Gif gif(EGifOpen(&octets, ajouter, &code));
    if (!gif) return std::unexpected(ErreurGif{GifErrorString(code)});
    const auto echec = [&gif]() { return std::unexpected(ErreurGif{GifErrorString(gif->Error)}); };

    const int largeur = static_cast<int>(largeur_gif(echelle));
    const int hauteur = static_cast<int>(hauteur_gif(echelle));
    std::array<GifColorType, 8> couleurs{};
    for (std::size_t i = 0; i < COULEURS_GIF.size(); ++i)
        couleurs[i] = {COULEURS_GIF[i][0], COULEURS_GIF[i][1], COULEURS_GIF[i][2]};
    std::unique_ptr<ColorMapObject, decltype(&GifFreeMapObject)> palette(
        GifMakeMapObject(static_cast<int>(couleurs.size()), couleurs.data()), GifFreeMapObject);
    if (!palette) return std::unexpected(ErreurGif{"palette"});

    // GIF89a is needed for the looping extension and for the graphic control blocks.
    EGifSetGifVersion(gif.get(), true);
    // Colour resolution of 8 bits, the badge colour as background, and the palette as global
    // colour table.
    if (EGifPutScreenDesc(gif.get(), largeur, hauteur, 8, BADGE, palette.get()) == GIF_ERROR)
        return echec();
    // Loops forever: the application extension every viewer reads, a count of 0.
    static constexpr char NETSCAPE[] = "NETSCAPE2.0";
    // Sub-block 1, then the loop count as a little-endian 16-bit 0.
    static constexpr GifByteType BOUCLE[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif.get(), APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif.get(), 11, NETSCAPE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif.get(), 3, BOUCLE) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif.get()) == GIF_ERROR)
        return echec();

    Tuiles tuiles(echelle);
    std::vector<std::uint8_t> precedent;
    std::vector<std::uint8_t> courant;
    std::vector<std::uint8_t> ligne(static_cast<std::size_t>(largeur));
    const auto w = static_cast<std::size_t>(largeur);
    for (std::size_t k = 0; k < plans.size(); ++k) {
        peindre(*plans[k].trame, tuiles, courant);
        // The rectangle that changed since the previous frame; the whole picture first.
        std::size_t x0 = 0, y0 = 0, x1 = w, y1 = static_cast<std::size_t>(hauteur);
        const bool premier = k == 0;
        if (!premier) {
            // The rectangle starts empty (x0 past x1) and grows to take in each differing pixel;
            // it is half-open, [x0, x1) × [y0, y1).
            x0 = w, y0 = y1, x1 = 0, y1 = 0;
            for (std::size_t y = 0; y < static_cast<std::size_t>(hauteur); ++y) {
                for (std::size_t x = 0; x < w; ++x) {
                    if (courant[y * w + x] == precedent[y * w + x]) continue;
                    x0 = std::min(x0, x), x1 = std::max(x1, x + 1);
                    y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
                }
            }
            // Equal frames are merged, but two frames whose LEDs differ always differ in
            // pixels; a guard all the same.
            if (x1 <= x0) x0 = 0, y0 = 0, x1 = 1, y1 = 1;
        }
        GraphicsControlBlock controle{};
        // Nothing is disposed, so this frame shows through the transparent pixels of the next one.
        controle.DisposalMode = DISPOSE_DO_NOT;
        controle.UserInputFlag = false;
        controle.DelayTime = static_cast<int>(delais[k]);
        // TRANSPARENTE is never drawn by the tiles, so in later frames it marks only pixels left
        // unchanged.
        controle.TransparentColor = premier ? NO_TRANSPARENT_COLOR : TRANSPARENTE;
        GifByteType extension[4];
        const auto taille = EGifGCBToExtension(&controle, extension);
        if (EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, static_cast<int>(taille),
                             extension) == GIF_ERROR)
            return echec();
        if (EGifPutImageDesc(gif.get(), static_cast<int>(x0), static_cast<int>(y0),
                             static_cast<int>(x1 - x0), static_cast<int>(y1 - y0), false,
                             nullptr) == GIF_ERROR)
            return echec();
        for (std::size_t y = y0; y < y1; ++y) {
            for (std::size_t x = x0; x < x1; ++x) {
                const std::uint8_t pixel = courant[y * w + x];
                ligne[x - x0] = !premier && pixel == precedent[y * w + x] ? TRANSPARENTE : pixel;
            }
            if (EGifPutLine(gif.get(), ligne.data(), static_cast<int>(x1 - x0)) == GIF_ERROR)
                return echec();
        }
        // The frame just written becomes the reference; the old buffer is reused, and peindre
        // resizes it.
        std::swap(precedent, courant);
    }
    int fin = 0;
    // The file is released first so the deleter does not close it a second time; the close writes
    // the GIF trailer, so `octets` is complete only after it.
    if (EGifCloseFile(gif.release(), &fin) == GIF_ERROR)
        return std::unexpected(ErreurGif{GifErrorString(fin)});
    return octets;
}

}  // namespace moteur
