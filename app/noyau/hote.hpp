// What the command layer needs of the application around it: the per-user folders
// and a way to send events to the page. The Qt shell implements it; tests implement it
// with temporary folders and a recorder of events.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "moteur/modele.hpp"

namespace noyau {

inline constexpr const char* IDENTIFIANT = "com.lumivane.ledbadge";
// NON-TRADUIT: the product's name
inline constexpr const char* NOM_PRODUIT = "Lumivane LED Badge";
inline constexpr const char* VERSION = "1.0.0";

class Hote {
  public:
    virtual ~Hote() = default;
    // Per-user roaming data folder of the application (ending in the identifier), if any.
    [[nodiscard]] virtual std::optional<std::filesystem::path> dossier_itinerant() const = 0;
    // Per-user local data folder of the application (ending in the identifier), if any.
    [[nodiscard]] virtual std::optional<std::filesystem::path> dossier_local() const = 0;
    // The user's private runtime folder (noyau::dossier_execution on Linux), where only
    // the user can create names: the send lock lies there. Nothing when there is none.
    [[nodiscard]] virtual std::optional<std::filesystem::path> dossier_execution() const = 0;
    // Sends a named event to the page; callable from any thread; failures are ignored.
    virtual void emettre(const std::string& evenement, const moteur::Json& charge) = 0;
};

}  // namespace noyau
