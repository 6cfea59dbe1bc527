// What the commands share about the badge while the application runs: whether a send is
// under way, and the last detection written to the journal. One object, owned by the
// front that runs the commands and reached through the command context.
#pragma once

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "hote.hpp"

namespace appli {

// The file whose lock every process of the user takes while it writes to the badge.
inline constexpr const char* FICHIER_VERROU_ENVOI = "envoi.verrou";

class SuiviBadge {
  public:
    // A send under way: taken by the code that writes to the badge, released when destroyed.
    class Envoi {
      public:
        Envoi(Envoi&& autre) noexcept
            : drapeau_(std::exchange(autre.drapeau_, nullptr)),
              verrou_(std::exchange(autre.verrou_, -1)) {}
        Envoi(const Envoi&) = delete;
        Envoi& operator=(const Envoi&) = delete;
        Envoi& operator=(Envoi&&) = delete;
        ~Envoi();

      private:
        friend class SuiviBadge;
        Envoi(std::atomic<bool>& drapeau, int verrou) : drapeau_(&drapeau), verrou_(verrou) {}
        std::atomic<bool>* drapeau_;
        int verrou_;  // descriptor holding the lock of the lock file, or -1
    };

    // The send for the caller, or nothing when another one is under way: in this process
    // (this object's flag), or in any process of the same user, the application or the
    // command-line tool (an exclusive lock on FICHIER_VERROU_ENVOI in the host's local
    // folder, held until the Envoi is destroyed). Never waits. When the lock file cannot
    // be opened (no local folder, a folder that cannot be written), only the flag applies:
    // a send is not refused for want of a lock file.
    [[nodiscard]] std::optional<Envoi> commencer_envoi(const Hote& hote);
    [[nodiscard]] bool envoi_en_cours() const { return envoi_en_cours_.load(); }

    // Writes "détection : <texte>" to the journal when the text differs from the last one
    // written through this object; searches running together write it once.
    void noter_detection(Hote& hote, const std::string& texte);

  private:
    std::atomic<bool> envoi_en_cours_{false};
    std::mutex verrou_detection_;
    std::string derniere_detection_;
};

// Where the send lock of this host lies; nothing when the host gives no local folder.
[[nodiscard]] std::optional<std::filesystem::path> chemin_verrou_envoi(const Hote& hote);

}  // namespace appli
