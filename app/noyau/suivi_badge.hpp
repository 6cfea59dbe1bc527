// What the commands share about the badge while the application runs: whether a send is
// under way, and the last detection written to the journal. One object, owned by the
// front that runs the commands and reached through the command context.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "hote.hpp"

namespace noyau {

// The file whose lock every process of the user takes while it writes to the badge.
inline constexpr const char* FICHIER_VERROU_ENVOI = "envoi.verrou";

// Why a send cannot start now.
enum class RefusEnvoi {
    Occupe,      // another send is writing to the badge, in this process or in another
    Impossible,  // neither lock could be taken, so nothing tells whether another send runs
};

// The badge series under way in this process, if any, and the user's request to stop it:
// the series waits on it between two searches for the badge, so that a stop ends the wait
// at once.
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

class SuiviBadge {
  public:
    // A send under way: taken by the code that writes to the badge, released when destroyed.
    class Envoi {
      public:
        Envoi(Envoi&& autre) noexcept
            : drapeau_(std::exchange(autre.drapeau_, nullptr)),
              verrou_fichier_(std::exchange(autre.verrou_fichier_, -1)),
              verrou_nom_(std::exchange(autre.verrou_nom_, -1)) {}
        Envoi(const Envoi&) = delete;
        Envoi& operator=(const Envoi&) = delete;
        Envoi& operator=(Envoi&&) = delete;
        ~Envoi();

      private:
        friend class SuiviBadge;
        Envoi(std::atomic<bool>& drapeau, int verrou_fichier, int verrou_nom)
            : drapeau_(&drapeau), verrou_fichier_(verrou_fichier), verrou_nom_(verrou_nom) {}
        std::atomic<bool>* drapeau_;
        int verrou_fichier_;  // descriptor holding the lock of the lock file, or -1
        int verrou_nom_;      // socket bound to the user's send name, or -1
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

    [[nodiscard]] ArretSerie& serie() { return serie_; }

  private:
    std::atomic<bool> envoi_en_cours_{false};
    std::mutex verrou_detection_;
    std::string derniere_detection_;
    ArretSerie serie_;
};

// Where the send lock of this host lies; nothing when the host gives no local folder.
[[nodiscard]] std::optional<std::filesystem::path> chemin_verrou_envoi(const Hote& hote);

}  // namespace noyau
