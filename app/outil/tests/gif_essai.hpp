// GIF files written by the tests with giflib: frames given as letters, one per pixel, on a
// palette of black ('N'), white ('B') and red ('r'), '_' the transparent colour. Also the
// table of picture cases shared with the page (tests/cas/images.json).
#pragma once

#include <gif_lib.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace outil::essai {

struct ImageGif {
    int gauche = 0;
    int haut = 0;
    int delai_centiemes = 0;
    bool effacer = false;  // cleared to transparent once shown, else left as it is
    std::vector<std::string> pixels;
};

inline int ecrire_memoire(GifFileType* gif, const GifByteType* octets, int taille) {
    static_cast<std::string*>(gif->UserData)
        ->append(reinterpret_cast<const char*>(octets), static_cast<std::size_t>(taille));
    return taille;
}

inline std::string ecrire_gif(int largeur, int hauteur, const std::vector<ImageGif>& images) {
    std::string octets;
    int erreur = 0;
    GifFileType* gif = EGifOpen(&octets, ecrire_memoire, &erreur);
    if (gif == nullptr) throw std::runtime_error("EGifOpen");
    const GifColorType couleurs[4] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 255, 0}};
    ColorMapObject* palette = GifMakeMapObject(4, couleurs);
    EGifSetGifVersion(gif, true);
    bool bon = EGifPutScreenDesc(gif, largeur, hauteur, 2, 0, palette) == GIF_OK;
    for (const ImageGif& image : images) {
        GraphicsControlBlock controle{image.effacer ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT, false,
                                      image.delai_centiemes, 3};
        GifByteType extension[4];
        const std::size_t n = EGifGCBToExtension(&controle, extension);
        const int l = static_cast<int>(image.pixels.front().size());
        const int h = static_cast<int>(image.pixels.size());
        bon = bon && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n),
                                      extension) == GIF_OK;
        bon =
            bon && EGifPutImageDesc(gif, image.gauche, image.haut, l, h, false, nullptr) == GIF_OK;
        for (const std::string& rangee : image.pixels) {
            std::vector<GifPixelType> ligne;
            for (const char c : rangee)
                ligne.push_back(c == 'N' ? 0 : c == 'B' ? 1 : c == 'r' ? 2 : 3);
            bon = bon && EGifPutLine(gif, ligne.data(), l) == GIF_OK;
        }
    }
    GifFreeMapObject(palette);
    if (EGifCloseFile(gif, &erreur) != GIF_OK || !bon) throw std::runtime_error("EGif");
    return octets;
}

inline nlohmann::json cas_images() {
    std::ifstream fichier(LUMIVANE_CAS_IMAGES);
    return nlohmann::json::parse(fichier);
}

// The animation of the shared table, and its expected pages as the rows of the drawing.
inline std::string gif_du_tableau(const nlohmann::json& animation) {
    std::vector<ImageGif> images;
    for (const auto& image : animation["images"])
        images.push_back({image["gauche"], image["haut"], image["delai_centiemes"],
                          image["dessin"] == "effacer",
                          image["pixels"].get<std::vector<std::string>>()});
    return ecrire_gif(animation["largeur"], animation["hauteur"], images);
}

inline std::vector<std::string> pages_du_tableau(const nlohmann::json& animation) {
    std::vector<std::string> lignes(11);
    for (const auto& page : animation["pages"]) {
        std::vector<std::string> points(11, std::string(48, '.'));
        for (const auto& point : page)
            points[point[1].get<std::size_t>()][point[0].get<std::size_t>()] = '#';
        for (std::size_t y = 0; y < 11; ++y) lignes[y] += points[y];
    }
    return lignes;
}

}  // namespace outil::essai
