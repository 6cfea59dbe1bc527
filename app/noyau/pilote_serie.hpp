// A badge series run by the window, through three commands:
//
//   - `verifier_serie` {programme, chemin} (immediate): the list read and checked against
//     the template as the series would before its first badge. Answers {colonnes,
//     rangees (each row's values), places (the template's), libelles (what names each
//     row), refus (the sentence that keeps the series from starting, or null)};
//   - `serie` {programme, chemin, depuis} (task): checks everything again, then runs the
//     loop of BoucleSerie from row `depuis` (from 1): searches for the badge at most every
//     POLL_SERIE, sends each row's programme as `envoyer` does (its lock for one send, its
//     "progression" events and journal lines) and emits "serie" {genre, rang, phrase} for
//     what the user has to do. Answers {programmes, a_programmer, suivant, phrase};
//   - `arreter_serie` {} (immediate): asks the series under way to stop: at once while it
//     waits for a badge, once the send has ended during a send. Answers whether one ran.
//
// One series at a time in a process; the template is never changed.
#pragma once

#include <chrono>

#include "commandes.hpp"

namespace noyau {

// The longest wait between two searches for the badge.
inline constexpr std::chrono::milliseconds POLL_SERIE{250};

}  // namespace noyau
