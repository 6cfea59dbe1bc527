// The command layer's host in the command-line tool: the same per-user folders as the
// window ($XDG_DATA_HOME/com.lumivane.ledbadge on Linux, for programmes and journal
// alike), and events handed to a listener instead of a page.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "hote.hpp"

namespace outil {

// $XDG_DATA_HOME/<identifier> when XDG_DATA_HOME is an absolute path, else
// <home>/.local/share/<identifier>, the home folder being $HOME or, without it, the
// user database's; nothing when no home folder is known.
[[nodiscard]] std::optional<std::filesystem::path> dossier_donnees();

class HoteOutil final : public appli::Hote {
  public:
    using Ecouteur = std::function<void(const std::string& evenement, const badge::Json& charge)>;

    HoteOutil() : dossier_(dossier_donnees()) {}

    [[nodiscard]] std::optional<std::filesystem::path> dossier_itinerant() const override {
        return dossier_;
    }
    [[nodiscard]] std::optional<std::filesystem::path> dossier_local() const override {
        return dossier_;
    }
    // Called on the thread that emits (the USB worker for "progression").
    void ecouter(Ecouteur ecouteur) { ecouteur_ = std::move(ecouteur); }
    void emettre(const std::string& evenement, const badge::Json& charge) override {
        if (ecouteur_) ecouteur_(evenement, charge);
    }

  private:
    std::optional<std::filesystem::path> dossier_;
    Ecouteur ecouteur_;
};

}  // namespace outil
