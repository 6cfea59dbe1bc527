/*
 * Converts between UTF-8 bytes and UTF-32 code points with ICU's UTF-8 macros, checks bytes for
 * well-formed UTF-8 and tells Unicode white space; both conversions always succeed, putting U+FFFD
 * in place of anything they cannot convert.
 */
#include "moteur/texte.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace moteur {

std::u32string decoder_utf8(std::string_view octets) {
    std::u32string resultat;
    resultat.reserve(octets.size());
    const auto* s = reinterpret_cast<const uint8_t*>(octets.data());
    const auto longueur = static_cast<int32_t>(octets.size());
    int32_t i = 0;
    while (i < longueur) {
        UChar32 c;
        // An ill-formed sequence yields U+FFFD and i still moves past it, so the loop always ends.
        U8_NEXT_OR_FFFD(s, i, longueur, c);
        resultat.push_back(static_cast<char32_t>(c));
    }
    return resultat;
}

std::string encoder_utf8(std::u32string_view texte) {
    std::string resultat;
    resultat.reserve(texte.size());
    for (char32_t c : texte) {
        uint8_t tampon[U8_MAX_LENGTH];
        int32_t n = 0;
        UBool erreur = false;
        U8_APPEND(tampon, n, U8_MAX_LENGTH, static_cast<UChar32>(c), erreur);
        // U8_APPEND reports surrogates and values above U+10FFFF as errors.
        if (erreur) {
            n = 0;
            U8_APPEND_UNSAFE(tampon, n, 0xFFFD);
        }
        resultat.append(reinterpret_cast<const char*>(tampon), static_cast<std::size_t>(n));
    }
    return resultat;
}

bool est_utf8_valide(std::string_view octets) {
    const auto* s = reinterpret_cast<const uint8_t*>(octets.data());
    const auto longueur = static_cast<int32_t>(octets.size());
    int32_t i = 0;
    while (i < longueur) {
        UChar32 c;
        U8_NEXT(s, i, longueur, c);
        // U8_NEXT gives a negative value for an ill-formed sequence.
        if (c < 0) return false;
    }
    return true;
}

bool est_espace_blanc(char32_t c) {
    // ASCII shortcut: space, and tab through carriage return (9 to 13).
    if (c < 0x80) return c == U' ' || (c >= U'\t' && c <= U'\r');
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

}  // namespace moteur
