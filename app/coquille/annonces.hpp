// Sentences that the page asks a screen reader to say without moving the focus: the badge
// plugged in, a programme saved, a step of a series, a send's outcome, an error.
#pragma once

#include <QString>
#include <QWidget>

namespace coquille {

// Polite waits until the screen reader has finished what it says; pressing interrupts it.
enum class Politesse { Polie, Pressante };

// "assertive" is pressing, anything else polite (the words of the page's live regions).
[[nodiscard]] Politesse politesse_de(const QString& mot);

// Raises the announcement from `source`, one of the window's widgets. With Qt 6.8 and later
// at build time: Qt's announcement event, which its AT-SPI bridge sends as the event
// "object:announcement" with the politeness. Built with an older Qt (whatever Qt it then
// runs on): the sentence becomes the name of a small notification of the window, the
// "annonceur", shown again at each sentence: the bridge sends "object:state-changed:showing"
// of a notification, which screen readers say, and the change of its name.
void annoncer(QWidget& source, const QString& texte, Politesse politesse);

}  // namespace coquille
