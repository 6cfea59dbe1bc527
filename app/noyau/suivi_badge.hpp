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

// The file whose lock every process of the user takes while it writes to the badge, in
// the data folder.
inline constexpr const char* FICHIER_VERROU_ENVOI = "envoi.verrou";
// The same lock in the user's private runtime folder: one for the user, whatever folders
// each process was given, since the badge is one device.
inline constexpr const char* FICHIER_VERROU_ENVOI_UTILISATEUR =
    "com.lumivane.ledbadge.envoi.verrou";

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
              verrou_utilisateur_(std::move(autre.verrou_utilisateur_)) {}
        Envoi(const Envoi&) = delete;
        Envoi& operator=(const Envoi&) = delete;
        Envoi& operator=(Envoi&&) = delete;
        ~Envoi();

      private:
        friend class SuiviBadge;
        Envoi(std::atomic<bool>& drapeau, Descripteur verrou_fichier,
              Descripteur verrou_utilisateur)
            : drapeau_(&drapeau),
              verrou_fichier_(std::move(verrou_fichier)),
              verrou_utilisateur_(std::move(verrou_utilisateur)) {}
        std::atomic<bool>* drapeau_;
        // Closed with the Envoi, which releases the locks for the other processes.
        Descripteur verrou_fichier_;      // holds the lock of the data folder's file, or -1
        Descripteur verrou_utilisateur_;  // holds the lock of the runtime folder's file, or -1
    };

    // The send for the caller, never waiting. Three locks guard the badge, all held until
    // the Envoi is destroyed:
    // - this object's flag, for the sends of this process;
    // - an exclusive lock on FICHIER_VERROU_ENVOI_UTILISATEUR in the user's private runtime
    //   folder, when the host gives one: taken by one process of the user at a time (the
    //   application or the command-line tool), whatever their data folders. Only the user
    //   can create a name there, so no other account can hold it in the user's place;
    // - an exclusive lock on FICHIER_VERROU_ENVOI in the host's local folder, when the file
    //   can be opened, which also reaches processes of another network namespace that
    //   share the folder, and guards the sends that have no runtime folder.
    // Occupe when any of them is held elsewhere; Impossible when neither file could be
    // locked (a send is never let through unguarded).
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
// Where the user's send lock lies; nothing when the host gives no private runtime folder.
[[nodiscard]] std::optional<std::filesystem::path> chemin_verrou_envoi_utilisateur(
    const Hote& hote);

}  // namespace noyau
