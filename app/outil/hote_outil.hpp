// The command layer's host in the command-line tool: the same per-user folder as the
// window (noyau::dossier_donnees, for programmes, journal and send lock alike), and
// events handed to a listener instead of a page.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "dossiers.hpp"
#include "hote.hpp"

namespace outil {

class HoteOutil final : public noyau::Hote {
  public:
    using Ecouteur = std::function<void(const std::string& evenement, const moteur::Json& charge)>;

    HoteOutil() : dossier_(noyau::dossier_donnees()) {}

    [[nodiscard]] std::optional<std::filesystem::path> dossier_itinerant() const override {
        return dossier_;
    }
    [[nodiscard]] std::optional<std::filesystem::path> dossier_local() const override {
        return dossier_;
    }
    [[nodiscard]] std::optional<std::filesystem::path> dossier_execution() const override {
        return noyau::dossier_execution();
    }
    // Called on the thread that emits (the USB worker for "progression").
    void ecouter(Ecouteur ecouteur) { ecouteur_ = std::move(ecouteur); }
    void emettre(const std::string& evenement, const moteur::Json& charge) override {
        if (ecouteur_) ecouteur_(evenement, charge);
    }

  private:
    std::optional<std::filesystem::path> dossier_;
    Ecouteur ecouteur_;
};

}  // namespace outil
