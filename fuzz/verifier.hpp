// The checks of the fuzz targets: a broken invariant names itself on the error stream and
// aborts, which libFuzzer reports as a crash, saving the input that caused it.
#pragma once

#include <unicode/utf8.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#define VERIFIER(condition)                                                            \
    do {                                                                               \
        if (!(condition)) {                                                            \
            std::fprintf(stderr, "invariant rompu (%s:%d) : %s\n", __FILE__, __LINE__, \
                         #condition);                                                  \
            std::abort();                                                              \
        }                                                                              \
    } while (0)

namespace fuzz {

// Well-formed UTF-8, read with ICU's U8_NEXT. The engine's reader (moteur::est_utf8_valide)
// uses the same macro, so this checks what the targets write and accept against ICU's rule,
// not the engine's reading against a second implementation.
inline bool utf8_valide(std::string_view octets) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(octets.data());
    const auto longueur = static_cast<std::int32_t>(octets.size());
    for (std::int32_t i = 0; i < longueur;) {
        UChar32 c;
        U8_NEXT(s, i, longueur, c);
        if (c < 0) return false;
    }
    return true;
}

}  // namespace fuzz
