#include "annonces.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QtGlobal>

namespace coquille {

Politesse politesse_de(const QString& mot) {
    return mot == QLatin1String("assertive") ? Politesse::Pressante : Politesse::Polie;
}

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)

void annoncer(QWidget& source, const QString& texte, Politesse politesse) {
    if (texte.isEmpty()) return;
    QAccessibleAnnouncementEvent evenement(&source, texte);
    evenement.setPoliteness(politesse == Politesse::Pressante
                                ? QAccessible::AnnouncementPoliteness::Assertive
                                : QAccessible::AnnouncementPoliteness::Polite);
    QAccessible::updateAccessibility(&evenement);
}

#else

namespace {

constexpr auto NOM_ANNONCEUR = "annonceur";

// The annonceur is a notification to the accessibility tree: screen readers say a
// notification when it shows, as they do the desktop's.
QAccessibleInterface* fabrique(const QString& classe, QObject* objet) {
    if (classe != QLatin1String("QWidget") || objet == nullptr || !objet->isWidgetType() ||
        objet->objectName() != QLatin1String(NOM_ANNONCEUR))
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(objet), QAccessible::Notification);
}

}  // namespace

void annoncer(QWidget& source, const QString& texte, Politesse) {
    if (texte.isEmpty()) return;
    QWidget* fenetre = source.window();
    // One annonceur per window, made at its first announcement, destroyed with the window;
    // a single pixel under the web view, never seen.
    auto* annonceur =
        fenetre->findChild<QWidget*>(QLatin1String(NOM_ANNONCEUR), Qt::FindDirectChildrenOnly);
    if (annonceur == nullptr) {
        static const bool fabrique_installee = (QAccessible::installFactory(fabrique), true);
        (void)fabrique_installee;
        annonceur = new QWidget(fenetre);
        annonceur->setObjectName(QLatin1String(NOM_ANNONCEUR));
        annonceur->setGeometry(0, 0, 1, 1);
    }
    // Hidden, named, shown again: each sentence is a notification that appears, even when
    // it says the same words as the last one.
    annonceur->hide();
    annonceur->setAccessibleName(texte);
    annonceur->show();
    annonceur->lower();
}

#endif

}  // namespace coquille
