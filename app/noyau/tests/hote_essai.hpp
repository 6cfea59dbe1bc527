// A host for the command-layer tests: fresh temporary roaming and local folders, removed
// afterwards, a private runtime folder shared by every host of the test process (as all
// the processes of one user share theirs), and a recorder of the events sent to the page.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "hote.hpp"

namespace noyau::essai {

// The runtime folder of the test process: made at first use with mode 0700, removed at
// its end.
class DossierExecution {
  public:
    DossierExecution() {
        std::string modele =
            (std::filesystem::temp_directory_path() / "lumivane-execution-XXXXXX").string();
        if (::mkdtemp(modele.data()) == nullptr) throw std::runtime_error("mkdtemp");
        chemin_ = modele;
    }
    ~DossierExecution() {
        std::error_code erreur;
        std::filesystem::remove_all(chemin_, erreur);
    }
    DossierExecution(const DossierExecution&) = delete;
    DossierExecution& operator=(const DossierExecution&) = delete;
    static const std::filesystem::path& commun() {
        static const DossierExecution dossier;
        return dossier.chemin_;
    }

  private:
    std::filesystem::path chemin_;
};

class HoteEssai : public Hote {
  public:
    HoteEssai() {
        std::string modele = (std::filesystem::temp_directory_path() / "lumivane-XXXXXX").string();
        if (::mkdtemp(modele.data()) == nullptr) throw std::runtime_error("mkdtemp");
        racine_ = modele;
        itinerant_ = racine_ / "itinerant" / IDENTIFIANT;
        local_ = racine_ / "local" / IDENTIFIANT;
        execution_ = DossierExecution::commun();
    }
    ~HoteEssai() override {
        std::error_code erreur;
        std::filesystem::permissions(racine_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, erreur);
        std::filesystem::remove_all(racine_, erreur);
    }
    HoteEssai(const HoteEssai&) = delete;
    HoteEssai& operator=(const HoteEssai&) = delete;

    [[nodiscard]] std::optional<std::filesystem::path> dossier_itinerant() const override {
        return itinerant_;
    }
    [[nodiscard]] std::optional<std::filesystem::path> dossier_local() const override {
        return local_;
    }
    [[nodiscard]] std::optional<std::filesystem::path> dossier_execution() const override {
        return execution_;
    }
    void emettre(const std::string& evenement, const moteur::Json& charge) override {
        std::lock_guard verrou(mutex_);
        evenements_.emplace_back(evenement, charge);
    }

    // Folders the system cannot give (as when no home folder is known).
    void sans_dossiers() {
        itinerant_.reset();
        local_.reset();
    }
    // No private runtime folder (a cron job, a shell outside a login session).
    void sans_dossier_execution() { execution_.reset(); }
    [[nodiscard]] const std::filesystem::path& racine() const { return racine_; }
    [[nodiscard]] std::vector<std::pair<std::string, moteur::Json>> evenements() const {
        std::lock_guard verrou(mutex_);
        return evenements_;
    }

  private:
    std::filesystem::path racine_;
    std::optional<std::filesystem::path> itinerant_;
    std::optional<std::filesystem::path> local_;
    std::optional<std::filesystem::path> execution_;
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, moteur::Json>> evenements_;
};

}  // namespace noyau::essai
