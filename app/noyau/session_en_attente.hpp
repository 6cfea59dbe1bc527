// The working programme the page has not had written yet. The page hands over each change
// as it makes it (`retenir_session`) and writes the session 600 ms after the last one;
// when the window closes in between (the user closes it, the session ends, the terminal
// goes away), the shell writes what is held here. The page cannot be asked at that
// moment: at logout every process of the group, the web engine's included, is signalled
// at once.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>

#include "commandes.hpp"
#include "hote.hpp"
#include "moteur/modele.hpp"

namespace noyau {

class SessionEnAttente {
  public:
    // The page's latest working programme, not written yet.
    void retenir(moteur::Programme programme);
    // A session save wrote the page's latest programme: nothing is pending any more.
    void oublier();
    // What is pending, taken out (nothing pending afterwards).
    [[nodiscard]] std::optional<moteur::Programme> prendre();

  private:
    std::mutex mutex_;
    std::optional<moteur::Programme> programme_;
};

enum class IssueFermeture { RienAEcrire, Ecrite, Echec, TropLongue };

// Writes the pending session, if any, as `sauver_session` does, waiting at most `delai`:
// a closing window must never hang on a stalled disk. TropLongue when the write did not
// end in time; the write then goes on in a thread of its own, which the caller must not
// wait for (it leaves with std::_Exit).
[[nodiscard]] IssueFermeture ecrire_session_en_attente(const Hote& hote, SessionEnAttente& session,
                                                       std::chrono::milliseconds delai);

// `retenir_session` {programme}: held for the close, answered null. Without a pending
// session in the context (the command-line tool) it holds nothing.
void ajouter_commandes_session(TableCommandes&);

}  // namespace noyau
