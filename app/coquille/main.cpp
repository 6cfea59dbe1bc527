// Start-up: the shell, the shared badge state, the command table, the window; then the
// event loop until the window is closed. A failure to build the window ends with status 1.
#include <unistd.h>

#include <QApplication>
#include <QIcon>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "arret.hpp"
#include "commandes.hpp"
#include "fenetre.hpp"
#include "hote_qt.hpp"
#include "schema.hpp"

namespace {

// Chromium refuses to run its sandbox as root.
void sans_bac_a_sable_si_root() {
    if (::geteuid() != 0) return;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    std::fputs("Lancé en tant que root : le bac à sable de Chromium est désactivé.\n", stderr);
}

// While the window is being built, a fatal error of Qt (no display, no platform plugin)
// ends the process with status 1 instead of an abort.
void echec_de_construction(QtMsgType type, const QMessageLogContext&, const QString& texte) {
    std::fprintf(stderr, "%s\n", qPrintable(texte));
    if (type == QtFatalMsg) {
        std::fputs("Impossible de démarrer Lumivane LED Badge.\n", stderr);
        std::_Exit(1);
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    sans_bac_a_sable_si_root();
    appli::enregistrer_schema();
    QCoreApplication::setApplicationName(appli::IDENTIFIANT);  // no organisation name
    QCoreApplication::setApplicationVersion(appli::VERSION);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    const QtMessageHandler precedent = qInstallMessageHandler(echec_de_construction);
    QApplication application(argc, argv);
    QGuiApplication::setApplicationDisplayName(appli::NOM_PRODUIT);
    // The desktop entry com.lumivane.ledbadge.desktop: its name and icon for the window
    // under Wayland (on X11 the window class, the application name, already matches it).
    QGuiApplication::setDesktopFileName(appli::IDENTIFIANT);
    QGuiApplication::setWindowIcon(QIcon(":/ui/icone.png"));

    appli::SuiviBadge badge;
    const appli::TableCommandes table = appli::table_commandes();
    appli::HoteQt hote;
    // Destroyed before the handle and the table: waits for the tasks. Its tasks mostly
    // wait for the USB worker, so a badge poll and a send never hold it all.
    QThreadPool taches;
    taches.setMaxThreadCount(std::max(4, QThread::idealThreadCount()));

    auto fenetre = appli::Fenetre::construire(table, hote, badge, taches);
    if (!fenetre) {
        std::fprintf(stderr, "Impossible de construire la fenêtre : %s\n",
                     qPrintable(fenetre.error()));
        return 1;
    }
    (*fenetre)->show();
    (*fenetre)->activateWindow();
    appli::fermer_sur_signal();
    qInstallMessageHandler(precedent);
    return application.exec();
}
