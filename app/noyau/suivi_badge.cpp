#include "suivi_badge.hpp"

#include "journal.hpp"

namespace appli {

std::optional<SuiviBadge::Envoi> SuiviBadge::commencer_envoi() {
    if (envoi_en_cours_.exchange(true)) return std::nullopt;
    return Envoi(envoi_en_cours_);
}

void SuiviBadge::noter_detection(Hote& hote, const std::string& texte) {
    std::lock_guard garde(verrou_detection_);
    if (texte == derniere_detection_) return;
    journaliser(hote, "détection : " + texte);
    derniere_detection_ = texte;
}

}  // namespace appli
