// The send's progress bar on standard error: reports written out of the total and the
// percentage, redrawn in place on one line. Drawn only when the descriptor is a terminal,
// so that scripts and log files get nothing of it.
#pragma once

#include <string>

namespace outil {

// "Envoi au badge [#######---…]   6/14 rapports  43 %" in the user's language (30 marks,
// percentage rounded half up, as the window's figures are).
[[nodiscard]] std::string texte_barre(unsigned envoyes, unsigned total);

class BarreProgression {
  public:
    explicit BarreProgression(int descripteur);
    // Redraws the line; callable from the USB worker while the caller waits for it.
    void montrer(unsigned envoyes, unsigned total);
    // Ends the line, when one was drawn, so that what follows starts on its own line.
    void terminer();

  private:
    int descripteur_;
    bool terminal_;
    bool dessinee_ = false;
};

}  // namespace outil
