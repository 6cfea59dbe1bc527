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

}  // namespace noyau
