// UTF-8 text as Unicode scalar values.
#pragma once

#include <string>
#include <string_view>

namespace moteur {

// Each ill-formed sequence becomes U+FFFD.
[[nodiscard]] std::u32string decoder_utf8(std::string_view);
[[nodiscard]] std::string encoder_utf8(std::u32string_view);
// Well-formed UTF-8: no ill-formed sequence, no encoded surrogate.
[[nodiscard]] bool est_utf8_valide(std::string_view);
// Unicode White_Space property.
[[nodiscard]] bool est_espace_blanc(char32_t);

}  // namespace moteur
