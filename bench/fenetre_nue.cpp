// A bare web view showing an empty page, same window size and web engine as the
// application: the yardstick for the application's memory use.
#include <unistd.h>

#include <QApplication>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

int main(int argc, char* argv[]) {
    if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    auto* profil = new QWebEngineProfile;  // off the record, as the application's
    int statut = 0;
    {
        QWebEngineView vue;
        auto* page = new QWebEnginePage(profil, &vue);
        vue.setPage(page);
        vue.resize(1180, 800);
        vue.setUrl(QUrl("about:blank"));
        vue.show();
        statut = application.exec();
    }
    delete profil;
    return statut;
}
