// How a run of the tool ends: its exit status and, on failure, the one sentence it writes
// on standard error.
#pragma once

#include <string>
#include <utility>

namespace outil {

enum class Statut : int {
    Reussite = 0,
    Echec = 1,  // the work could not be done: badge, file, refusal of the engine
    Usage = 2,  // the command line itself is wrong
};

struct Refus {
    Statut statut;
    std::string phrase;
};

// The two refusals, by their status.
[[nodiscard]] inline Refus usage(std::string phrase) {
    return {Statut::Usage, std::move(phrase)};
}
[[nodiscard]] inline Refus echec(std::string phrase) {
    return {Statut::Echec, std::move(phrase)};
}

}  // namespace outil
