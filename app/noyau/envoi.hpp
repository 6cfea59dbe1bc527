// The two commands that touch the badge, both run as tasks on the shell's pool:
// `envoyer` {programme, debug} writes the eight messages (or shows their reports in
// debug mode) and emits "progression" after each report; `etat_badge` {} tells whether
// exactly one badge is plugged in. Both record what happened in the journal.
#pragma once

#include <string>

#include "commandes.hpp"
#include "moteur/transport.hpp"
#include "phrases.hpp"  // the sentence of each badge failure

namespace noyau {

void ajouter_commandes_envoi(TableCommandes&);

// What `envoyer` does out of debug mode, for a programme already read: the send lock for
// this send only, the journal lines, the "progression" events, the sentence at the end.
[[nodiscard]] Resultat envoyer_programme(Contexte&, const moteur::Programme&);

// What `etat_badge` sees: how many badges are plugged in (0 when the search fails), the
// detection written to the journal when it changed.
[[nodiscard]] unsigned compter_badges(Contexte&);

}  // namespace noyau
