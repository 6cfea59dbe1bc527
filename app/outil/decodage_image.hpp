// Picture files read into RGBA frames: a GIF (still or animated, read with giflib) or a PNG
// (its default image, read with libpng). The frames of an animated GIF come out composited
// as a web browser shows them: each frame drawn over what the previous ones left, after
// their disposal. Nothing is thresholded here: that is seuillage.hpp's job.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

namespace outil {

// One picture of largeur × hauteur pixels, 4 bytes each (R, G, B, A, not premultiplied),
// row by row; duree_ms is how long an animation shows it (0 for a still picture).
struct ImageRvba {
    std::size_t largeur = 0;
    std::size_t hauteur = 0;
    std::vector<std::uint8_t> pixels;
    std::uint32_t duree_ms = 0;
};

enum class FormatImage { Aucun, Gif, Png };

// The format its first bytes announce ("GIF87a", "GIF89a", the PNG signature); Aucun for
// anything else, such as a text drawing of '#' and '.'.
[[nodiscard]] FormatImage format_image(std::string_view octets);

// The picture's frames, at least one. Fails (no value) when the bytes are not a complete
// picture of a known format, when a frame is empty, or when the frames would take more than
// PIXELS_MAX pixels in all: a file of a few kilobytes may announce 65535 × 65535 pixels.
inline constexpr std::size_t PIXELS_MAX = std::size_t{1} << 26;
struct ImageIllisible {};
[[nodiscard]] std::expected<std::vector<ImageRvba>, ImageIllisible> decoder_image(
    std::string_view octets);

}  // namespace outil
