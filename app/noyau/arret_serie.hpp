// The badge series under way in a front, if any, and the user's request to stop it. One
// object per front, owned by it and reached through the command context (Contexte::serie):
// the window's `arreter_serie` command and the tool's signals both ask through it, and the
// series waits on it between two searches for the badge, so that a stop ends the wait at
// once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace noyau {

class ArretSerie {
  public:
    // Marks a series as under way, with no stop asked yet; false when one already is.
    [[nodiscard]] bool commencer();
    void finir();
    // Asks the series under way to stop; false when none is.
    bool demander();
    [[nodiscard]] bool demande() const;
    // Waits up to `duree`, or until a stop is asked; true when one is.
    bool attendre(std::chrono::milliseconds duree);

  private:
    mutable std::mutex verrou_;
    std::condition_variable reveil_;
    bool en_cours_ = false;
    bool arret_ = false;
};

}  // namespace noyau
