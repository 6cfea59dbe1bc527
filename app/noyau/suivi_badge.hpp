// What the commands share about the badge while the application runs: whether a send is
// under way (and the locks it holds), and the last detection written to the journal. One object,
// owned by the front that runs the commands and reached through the command context.
#pragma once

#include <atomic>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "fichiers.hpp"
#include "hote.hpp"

namespace noyau {

// The file whose lock every process of the user takes while it writes to the badge.
inline constexpr const char* FICHIER_VERROU_ENVOI = "envoi.verrou";

// Why a send cannot start now.
enum class RefusEnvoi {
    Occupe,      // another send is writing to the badge, in this process or in another
    Impossible,  // neither lock could be taken, so nothing tells whether another send runs
};

class SuiviBadge {
  public:
    // A send under way: taken by the code that writes to the badge, released when destroyed.
    class Envoi {
      public:
        Envoi(Envoi&& autre) noexcept
            : drapeau_(std::exchange(autre.drapeau_, nullptr)),
              verrou_fichier_(std::move(autre.verrou_fichier_)),
              verrou_nom_(std::move(autre.verrou_nom_)) {}
        Envoi(const Envoi&) = delete;
        Envoi& operator=(const Envoi&) = delete;
        Envoi& operator=(Envoi&&) = delete;
        ~Envoi();

      private:
        friend class SuiviBadge;
        Envoi(std::atomic<bool>& drapeau, Descripteur verrou_fichier, Descripteur verrou_nom)
            : drapeau_(&drapeau),
              verrou_fichier_(std::move(verrou_fichier)),
              verrou_nom_(std::move(verrou_nom)) {}
        std::atomic<bool>* drapeau_;
        // Closed with the Envoi, which releases the locks for the other processes.
        Descripteur verrou_fichier_;  // holds the lock of the lock file, or -1
        Descripteur verrou_nom_;      // socket bound to the user's send name, or -1
    };

    // The send for the caller, never waiting. Three locks guard the badge, all held until
    // the Envoi is destroyed:
    // - this object's flag, for the sends of this process;
    // - on Linux, the abstract socket name "\0com.lumivane.ledbadge/envoi/<uid>", bound by
    //   one process of the user at a time (the application or the command-line tool). It
    //   needs no folder, so a send is guarded even when the data folder is unusable;
    // - an exclusive lock on FICHIER_VERROU_ENVOI in the host's local folder, when the file
    //   can be opened, which also reaches processes of another network namespace that
    //   share the folder.
    // Occupe when any of them is held elsewhere; Impossible when neither the name nor the
    // file could be taken (a send is never let through unguarded).
    [[nodiscard]] std::expected<Envoi, RefusEnvoi> commencer_envoi(const Hote& hote);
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

}  // namespace noyau
