/*
 * Turns GIF or PNG bytes into RGBA frames; decoder_image picks the decoder from format_image's
 * check of the first bytes. giflib reads a GIF from memory through a Lecture cursor, and every
 * frame is painted over one shared canvas whose state after disposal carries into the next frame.
 * libpng's simplified reader puts a PNG into one buffer. Both refuse empty pictures and those over
 * PIXELS_MAX pixels before the RGBA buffers are allocated.
 */
#include "decodage_image.hpp"

#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace outil {
namespace {

// Written as characters, not a string: gettext's extractor refuses a source whose strings
// are not UTF-8.
constexpr char OCTETS_PNG[] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
constexpr std::string_view SIGNATURE_PNG(OCTETS_PNG, sizeof OCTETS_PNG);

// giflib reads from memory through this cursor.
struct Lecture {
    std::string_view octets;
    std::size_t position = 0;
};

// Gives giflib at most taille bytes from the cursor and advances it; near the end it returns
// fewer, 0 once everything is read, and a negative request copies nothing.
int lire_gif(GifFileType* gif, GifByteType* destination, int taille) {
    auto* lecture = static_cast<Lecture*>(gif->UserData);
    const std::size_t reste = lecture->octets.size() - lecture->position;
    const std::size_t n = std::min(reste, static_cast<std::size_t>(std::max(taille, 0)));
    std::memcpy(destination, lecture->octets.data() + lecture->position, n);
    lecture->position += n;
    return static_cast<int>(n);
}

struct FermerGif {
    void operator()(GifFileType* gif) const {
        int erreur = 0;
        DGifCloseFile(gif, &erreur);
    }
};

// A frame's duration as browsers play it: a delay of 10 ms or less is shown for 100 ms.
std::uint32_t duree_gif(int centiemes) {
    // Example: a delay of 5 hundredths gives 50 ms; 0 or 1 gives 100 ms.
    return centiemes <= 1 ? 100u : static_cast<std::uint32_t>(centiemes) * 10u;
}

std::expected<std::vector<ImageRvba>, ImageIllisible> decoder_gif(std::string_view octets) {
    Lecture lecture{octets};
    int erreur = 0;
    std::unique_ptr<GifFileType, FermerGif> gif(DGifOpen(&lecture, lire_gif, &erreur));
    // DGifSlurp reads every frame into memory at once; a picture with no frame is refused like a
    // damaged one.
    if (!gif || DGifSlurp(gif.get()) != GIF_OK || gif->ImageCount < 1)
        return std::unexpected(ImageIllisible{});
    const auto largeur = static_cast<std::size_t>(gif->SWidth);
    const auto hauteur = static_cast<std::size_t>(gif->SHeight);
    // The bound counts every frame at the screen's size, since each one becomes a full copy of the
    // canvas: 256 × 256 × 1024 frames is exactly PIXELS_MAX and passes, one frame more fails.
    if (largeur == 0 || hauteur == 0 ||
        largeur * hauteur * static_cast<std::size_t>(gif->ImageCount) > PIXELS_MAX)
        return std::unexpected(ImageIllisible{});

    // The canvas starts transparent; each frame is drawn over it, its transparent index
    // leaving what is there, then disposed of as its control block says.
    std::vector<std::uint8_t> toile(largeur * hauteur * 4, 0);
    std::vector<ImageRvba> images;
    images.reserve(static_cast<std::size_t>(gif->ImageCount));
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        // Starts as no disposal, no delay and no transparent index, which a frame with no control
        // block keeps.
        GraphicsControlBlock controle{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        DGifSavedExtensionToGCB(gif.get(), i, &controle);
        const ColorMapObject* palette =
            image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
        if (palette == nullptr || image.RasterBits == nullptr)
            return std::unexpected(ImageIllisible{});
        // Only DISPOSE_PREVIOUS needs the canvas as it was before this frame; it is restored after
        // the frame is recorded.
        const std::vector<std::uint8_t> avant =
            controle.DisposalMode == DISPOSE_PREVIOUS ? toile : std::vector<std::uint8_t>();

        const long gauche = image.ImageDesc.Left;
        const long haut = image.ImageDesc.Top;
        const long l = image.ImageDesc.Width;
        const long h = image.ImageDesc.Height;
        for (long y = 0; y < h; ++y) {
            const long ty = haut + y;
            if (ty < 0 || ty >= static_cast<long>(hauteur)) continue;
            for (long x = 0; x < l; ++x) {
                const long tx = gauche + x;
                if (tx < 0 || tx >= static_cast<long>(largeur)) continue;
                // RasterBits covers only the frame's own rectangle, l pixels wide, so it is
                // indexed by frame coordinates while the canvas uses the shifted tx and ty; parts
                // of the frame outside the screen are skipped.
                const int indice = image.RasterBits[y * l + x];
                // An index past the palette is drawn as a transparent point.
                if (indice == controle.TransparentColor || indice >= palette->ColorCount) continue;
                const GifColorType& couleur = palette->Colors[indice];
                std::uint8_t* p =
                    &toile[(static_cast<std::size_t>(ty) * largeur + static_cast<std::size_t>(tx)) *
                           4];
                p[0] = couleur.Red;
                p[1] = couleur.Green;
                p[2] = couleur.Blue;
                p[3] = 255;
            }
        }
        // Each frame records a copy of the whole canvas after drawing and before disposal, so
        // later changes to toile do not alter it.
        images.push_back({largeur, hauteur, toile, duree_gif(controle.DelayTime)});

        if (controle.DisposalMode == DISPOSE_BACKGROUND) {
            for (long y = std::max(0L, haut); y < std::min<long>(haut + h, long(hauteur)); ++y)
                for (long x = std::max(0L, gauche); x < std::min<long>(gauche + l, long(largeur));
                     ++x)
                    std::memset(&toile[(static_cast<std::size_t>(y) * largeur +
                                        static_cast<std::size_t>(x)) *
                                       4],
                                0, 4);
        } else if (controle.DisposalMode == DISPOSE_PREVIOUS) {
            toile = avant;
        }
    }
    // A single frame is a still picture, duration 0, whatever delay it carried.
    if (images.size() == 1) images.front().duree_ms = 0;
    return images;
}

std::expected<std::vector<ImageRvba>, ImageIllisible> decoder_png(std::string_view octets) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, octets.data(), octets.size()) == 0)
        return std::unexpected(ImageIllisible{});
    // Set after the header is read and before finish_read, so libpng converts any colour type into
    // 8-bit RGBA in the buffer sized below; a row stride of 0 lets libpng use the width's own row
    // size.
    image.format = PNG_FORMAT_RGBA;
    const std::size_t largeur = image.width;
    const std::size_t hauteur = image.height;
    if (largeur == 0 || hauteur == 0 || largeur * hauteur > PIXELS_MAX) {
        png_image_free(&image);
        return std::unexpected(ImageIllisible{});
    }
    ImageRvba resultat{largeur, hauteur, std::vector<std::uint8_t>(largeur * hauteur * 4), 0};
    if (png_image_finish_read(&image, nullptr, resultat.pixels.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return std::unexpected(ImageIllisible{});
    }
    return std::vector<ImageRvba>{std::move(resultat)};
}

}  // namespace

FormatImage format_image(std::string_view octets) {
    // Only the first bytes count: a file that starts like a GIF but is cut short still goes to
    // decoder_gif and fails there.
    if (octets.starts_with("GIF87a") || octets.starts_with("GIF89a")) return FormatImage::Gif;
    if (octets.starts_with(SIGNATURE_PNG)) return FormatImage::Png;
    return FormatImage::Aucun;
}

std::expected<std::vector<ImageRvba>, ImageIllisible> decoder_image(std::string_view octets) {
    switch (format_image(octets)) {
        case FormatImage::Gif:
            return decoder_gif(octets);
        case FormatImage::Png:
            return decoder_png(octets);
        case FormatImage::Aucun:
            break;
    }
    return std::unexpected(ImageIllisible{});
}

}  // namespace outil
