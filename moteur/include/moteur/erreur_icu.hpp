// ICU's errors, never swallowed. The programs carry ICU's libicuuc without its data library
// (see src/donnees_icu_vides.c): the calls they make find their data in libicuuc, and a call
// that fails means a bug, a change that needs data nobody ships, or memory that ran out.
#pragma once

#include <unicode/utypes.h>

#include <string_view>

namespace moteur {

// True when `erreur`, as the ICU call named `appel` left it, says the call succeeded. A
// failure, and the warnings that say ICU fell back on default or parent data (data it did
// not find), are failures; other warnings (a string left unterminated) are not.
// On a failure, a build with assertions (the tests, the fuzzers) names the call and the error
// on standard error and aborts, so that no test can pass over it; a release build gives false
// and the caller keeps its own fallback.
[[nodiscard]] bool icu_reussi(UErrorCode erreur, std::string_view appel);

}  // namespace moteur
