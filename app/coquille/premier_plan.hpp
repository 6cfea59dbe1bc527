// Bringing a window to the front at the request of another program, with the launch token
// its desktop gave that program: on Wayland an xdg-activation token, on X11 a startup id.
// A desktop that prevents focus stealing gives the focus to a window that asks for it
// only with such a token; without one, or when the desktop still refuses, the window
// stays behind (and may be marked as asking for attention).
#pragma once

#include <QByteArray>
#include <QWidget>
#include <functional>

#include "activation.hpp"

namespace coquille {

// Shows, raises and activates the top-level `fenetre` with `jeton` (none when empty), then
// calls `fin` once: Devant as soon as the window has the focus, Derriere when it still has
// not after DELAI_ACTIVATION.
void passer_au_premier_plan(QWidget& fenetre, const QByteArray& jeton,
                            std::function<void(noyau::Issue)> fin);

}  // namespace coquille
