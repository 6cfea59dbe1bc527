/*
 * The file is opened once, at the first milestone, and kept open for the process's life; an unset
 * or empty variable leaves it null.
 */
#include "jalons.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace coquille {

void jalon(const char* nom) {
    static std::FILE* const fichier = [] {
        const char* chemin = std::getenv("LUMIVANE_JALONS");
        return chemin != nullptr && *chemin != '\0' ? std::fopen(chemin, "a") : nullptr;
    }();
    if (fichier == nullptr) return;
    const auto maintenant = std::chrono::system_clock::now().time_since_epoch();
    const double ms = std::chrono::duration<double, std::milli>(maintenant).count();
    std::fprintf(fichier, "%s\t%.3f\n", nom, ms);
    // Flushed at each line, since std::_Exit ends some runs without flushing.
    std::fflush(fichier);
}

}  // namespace coquille
