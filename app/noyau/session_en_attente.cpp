/*
 * Keeps the page's latest unwritten programme behind a mutex and, at close, writes it with
 * sauver_session on a thread of its own that the caller waits for at most a given time. The
 * retenir_session command feeds it on each change; prendre empties it, so a second close finds
 * nothing to write.
 */
#include "session_en_attente.hpp"

#include <future>
#include <memory>
#include <thread>
#include <utility>

#include "stockage.hpp"

namespace noyau {

void SessionEnAttente::retenir(moteur::Programme programme) {
    std::lock_guard garde(mutex_);
    programme_ = std::move(programme);
}

void SessionEnAttente::oublier() {
    std::lock_guard garde(mutex_);
    programme_.reset();
}

std::optional<moteur::Programme> SessionEnAttente::prendre() {
    std::lock_guard garde(mutex_);
    // Returns what was held and leaves nothing pending in one locked step.
    return std::exchange(programme_, std::nullopt);
}

IssueFermeture ecrire_session_en_attente(const Hote& hote, SessionEnAttente& session,
                                         std::chrono::milliseconds delai) {
    auto programme = session.prendre();
    if (!programme) return IssueFermeture::RienAEcrire;
    // The thread owns what it writes; the host outlives it because a late write ends
    // the process without running any destructor.
    auto fait = std::make_shared<std::promise<bool>>();
    std::future<bool> issue = fait->get_future();
    std::thread ecriture([&hote, fait, p = std::move(*programme)] {
        fait->set_value(sauver_session(hote, p).has_value());
    });
    if (issue.wait_for(delai) != std::future_status::ready) {
        // A still-joinable std::thread destroyed on return would call std::terminate.
        ecriture.detach();
        return IssueFermeture::TropLongue;
    }
    // The value is already set, so only the lambda's return is left to wait for.
    ecriture.join();
    return issue.get() ? IssueFermeture::Ecrite : IssueFermeture::Echec;
}

void ajouter_commandes_session(TableCommandes& table) {
    table.ajouter("retenir_session",
                  commande(
                      Execution::Immediate,
                      [](Contexte& c, const moteur::Programme& programme) -> Resultat {
                          if (c.session != nullptr) c.session->retenir(programme);
                          return Json(nullptr);
                      },
                      argument::programme));
}

}  // namespace noyau
