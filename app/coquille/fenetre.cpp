#include "fenetre.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include "jalons.hpp"
#include "pont.hpp"
#include "schema.hpp"
#include "traduction.hpp"

namespace coquille {
namespace {

constexpr QSize TAILLE_INITIALE{1180, 800};
constexpr QSize TAILLE_MINIMALE{980, 700};

// The page may only show itself: any navigation elsewhere is refused.
class PageAppli : public QWebEnginePage {
  public:
    using QWebEnginePage::QWebEnginePage;

  protected:
    bool acceptNavigationRequest(const QUrl& adresse, NavigationType, bool) override {
        return adresse.scheme() == QLatin1String(SCHEMA) && adresse.host() == "app";
    }
};

// Why the window cannot be built: a resource of the program is missing.
QString ressource_absente(const QString& chemin) {
    return QString::fromStdString(noyau::remplir(noyau::_("ressource absente : {ressource}"),
                                                 {{"ressource", chemin.toStdString()}}));
}

std::expected<QString, QString> lire_ressource(const QString& chemin) {
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly)) return std::unexpected(ressource_absente(chemin));
    return QString::fromUtf8(fichier.readAll());
}

// To a screen reader the window is a window (a frame named by its title), not the anonymous
// filler Qt makes of a plain widget.
QAccessibleInterface* fabrique_fenetre(const QString& classe, QObject* objet) {
    if (classe != QLatin1String("coquille::Fenetre") || objet == nullptr || !objet->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(objet), QAccessible::Window);
}

}  // namespace

Fenetre::Fenetre() {
    static const bool fabrique_installee = (QAccessible::installFactory(fabrique_fenetre), true);
    (void)fabrique_installee;
}

Fenetre::~Fenetre() {
    // The page must go before its profile, and the profile before its scheme handler.
    delete vue_;
    delete page_;
    delete profil_;
    delete schema_;
}

std::expected<std::unique_ptr<Fenetre>, QString> Fenetre::construire(
    const noyau::TableCommandes& table, HoteQt& hote, noyau::SuiviBadge& badge,
    noyau::ArretSerie& serie, noyau::SessionEnAttente& session, QThreadPool& taches) {
    // The page's other files are served from the same folder of resources, which the build
    // makes from ui/ as a whole.
    if (const char* page = ":/ui/index.html"; !QFile::exists(page))
        return std::unexpected(ressource_absente(page));
    const auto canal_js = lire_ressource(":/qtwebchannel/qwebchannel.js");
    if (!canal_js) return std::unexpected(canal_js.error());
    const auto pont_js = lire_ressource(":/coquille/pont.js");
    if (!pont_js) return std::unexpected(pont_js.error());

    std::unique_ptr<Fenetre> fenetre(new Fenetre);
    fenetre->setObjectName("main");
    fenetre->setWindowTitle(noyau::NOM_PRODUIT);
    fenetre->setWindowIcon(QIcon(":/ui/icone.png"));
    fenetre->setMinimumSize(TAILLE_MINIMALE);
    if (const QScreen* ecran = QGuiApplication::primaryScreen())
        fenetre->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, TAILLE_INITIALE,
                                                 ecran->availableGeometry()));
    else
        fenetre->resize(TAILLE_INITIALE);

    // Off the record (no storage name): the web engine writes nothing to disk.
    fenetre->profil_ = new QWebEngineProfile;
    fenetre->schema_ = new GestionnaireSchema;
    fenetre->profil_->installUrlSchemeHandler(SCHEMA, fenetre->schema_);
    jalon("profil");

    fenetre->page_ = new PageAppli(fenetre->profil_);
    QWebEngineScript hote_script;
    hote_script.setName("hote");
    hote_script.setSourceCode(*canal_js + "\n" + *pont_js);
    hote_script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    hote_script.setWorldId(QWebEngineScript::MainWorld);
    hote_script.setRunsOnSubFrames(false);
    fenetre->page_->scripts().insert(hote_script);

    auto* canal = new QWebChannel(fenetre->page_);
    canal->registerObject(
        "pont", new Pont(table, hote, badge, serie, session, taches, fenetre.get(), canal));
    fenetre->page_->setWebChannel(canal, QWebEngineScript::MainWorld);

    fenetre->vue_ = new QWebEngineView(fenetre.get());
    fenetre->vue_->setPage(fenetre->page_);
    auto* disposition = new QVBoxLayout(fenetre.get());
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->addWidget(fenetre->vue_);

    QObject::connect(fenetre->page_, &QWebEnginePage::loadFinished, [] { jalon("page_chargee"); });
    fenetre->page_->load(QUrl(ADRESSE_PAGE));
    jalon("page_demandee");
    return fenetre;
}

}  // namespace coquille
