// The build tree's catalogues, in the language a test asks for.
#pragma once

#include <cstdlib>

#include "traduction.hpp"

namespace noyau::essai {

inline void parler(const char* code) {
    ::setenv("LANGUAGE", code, 1);
    noyau::activer_langue(LUMIVANE_DOSSIER_CATALOGUES);
}

}  // namespace noyau::essai
