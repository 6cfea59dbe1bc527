// The stand-in badge of the tests that send, in a test's own folder: its scenario, replaced
// whole at each change (plug, unplug, a failure) so that a search never reads half a file,
// with the journal of its calls beside it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace noyau::essai {

class BadgeEssai {
  public:
    // Points the stand-in library at the scenario of `dossier`.
    explicit BadgeEssai(std::filesystem::path dossier) : dossier_(std::move(dossier)) {
        ::setenv("LUMIVANE_FAUX_HIDAPI", (dossier_ / "scenario.txt").c_str(), 1);
    }

    // The scenario's instructions, after the one that keeps the journal.
    void scenario(const std::vector<std::string>& lignes) const {
        const std::filesystem::path provisoire = dossier_ / "scenario.tmp";
        {
            std::ofstream fichier(provisoire);
            fichier << "journal " << journal_usb().string() << "\n";
            for (const auto& ligne : lignes) fichier << ligne << "\n";
        }
        std::filesystem::rename(provisoire, dossier_ / "scenario.txt");
    }

    // One line per call the library received.
    [[nodiscard]] std::filesystem::path journal_usb() const { return dossier_ / "usb.log"; }

  private:
    std::filesystem::path dossier_;
};

}  // namespace noyau::essai
