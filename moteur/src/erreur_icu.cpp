/*
 * Checks an ICU status, counting the default and fallback warnings as failures too; a debug build
 * prints the call's name and aborts, others just return false.
 */
#include "moteur/erreur_icu.hpp"

#include <cstdio>
#include <cstdlib>

namespace moteur {

bool icu_reussi(UErrorCode erreur, std::string_view appel) {
    const bool reussi = U_SUCCESS(erreur) && erreur != U_USING_DEFAULT_WARNING &&
                        erreur != U_USING_FALLBACK_WARNING;
#ifndef NDEBUG
    if (!reussi) {
        // NON-TRADUIT: a developer's diagnostic, just before the abort
        std::fprintf(stderr, "ICU : %.*s a échoué (%s)\n", static_cast<int>(appel.size()),
                     appel.data(), u_errorName(erreur));
        std::abort();
    }
#else
    static_cast<void>(appel);
#endif
    return reussi;
}

}  // namespace moteur
