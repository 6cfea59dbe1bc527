// What the commands share about the badge while the application runs: whether a send is
// under way, and the last detection written to the journal. One object, owned by the
// front that runs the commands and reached through the command context.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "hote.hpp"

namespace appli {

class SuiviBadge {
  public:
    // A send under way: taken by the code that writes to the badge, released when destroyed.
    class Envoi {
      public:
        Envoi(Envoi&& autre) noexcept : drapeau_(std::exchange(autre.drapeau_, nullptr)) {}
        Envoi(const Envoi&) = delete;
        Envoi& operator=(const Envoi&) = delete;
        Envoi& operator=(Envoi&&) = delete;
        ~Envoi() {
            if (drapeau_ != nullptr) drapeau_->store(false);
        }

      private:
        friend class SuiviBadge;
        explicit Envoi(std::atomic<bool>& drapeau) : drapeau_(&drapeau) {}
        std::atomic<bool>* drapeau_;
    };

    // The send for the caller, or nothing when another one is under way.
    [[nodiscard]] std::optional<Envoi> commencer_envoi();
    [[nodiscard]] bool envoi_en_cours() const { return envoi_en_cours_.load(); }

    // Writes "détection : <texte>" to the journal when the text differs from the last one
    // written through this object; searches running together write it once.
    void noter_detection(Hote& hote, const std::string& texte);

  private:
    std::atomic<bool> envoi_en_cours_{false};
    std::mutex verrou_detection_;
    std::string derniere_detection_;
};

}  // namespace appli
