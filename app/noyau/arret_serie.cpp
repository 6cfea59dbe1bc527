/*
 * Holds a series' running flag and stop flag under one mutex: commencer and finir bracket a
 * series, demander sets the stop only while one runs and wakes every waiter, and attendre sleeps
 * until that stop is asked or the delay ends.
 */
#include "arret_serie.hpp"

namespace noyau {

bool ArretSerie::commencer() {
    const std::lock_guard garde(verrou_);
    if (en_cours_) return false;
    en_cours_ = true;
    arret_ = false;
    return true;
}

void ArretSerie::finir() {
    const std::lock_guard garde(verrou_);
    en_cours_ = false;
    arret_ = false;
}

bool ArretSerie::demander() {
    {
        const std::lock_guard garde(verrou_);
        if (!en_cours_) return false;
        arret_ = true;
    }
    reveil_.notify_all();
    return true;
}

bool ArretSerie::demande() const {
    const std::lock_guard garde(verrou_);
    return arret_;
}

bool ArretSerie::attendre(std::chrono::milliseconds duree) {
    std::unique_lock garde(verrou_);
    return reveil_.wait_for(garde, duree, [this] { return arret_; });
}

}  // namespace noyau
