// A bare web view showing an empty page, same window size and web engine as the
// application: the yardstick for the application's start-up and memory. It marks the
// same milestones as the application (LUMIVANE_JALONS).
#include <unistd.h>

#include <QApplication>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "jalons.hpp"

int main(int argc, char* argv[]) {
    coquille::jalon("main");
    if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    coquille::jalon("qapplication");
    auto* profil = new QWebEngineProfile;  // off the record, as the application's
    coquille::jalon("profil");
    int statut = 0;
    {
        QWebEngineView vue;
        auto* page = new QWebEnginePage(profil, &vue);
        vue.setPage(page);
        vue.resize(1180, 800);
        QObject::connect(page, &QWebEnginePage::loadFinished,
                         [] { coquille::jalon("page_chargee"); });
        vue.setUrl(QUrl("about:blank"));
        coquille::jalon("page_demandee");
        vue.show();
        coquille::jalon("fenetre_montree");
        statut = application.exec();
    }
    delete profil;
    return statut;
}
