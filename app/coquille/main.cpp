// Start-up: the shell, the shared badge state, the command table, the window; then the
// event loop until the window is closed, and the session the page had not saved yet.
// A second start with the same data folder brings the first window forward and ends
// with status 0. A failure to build the window ends with status 1.
#include <unistd.h>

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QQuickWindow>
#include <QThread>
#include <QThreadPool>
#include <QTranslator>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "arret.hpp"
#include "commandes.hpp"
#include "fenetre.hpp"
#include "hote_qt.hpp"
#include "instance_unique.hpp"
#include "jalons.hpp"
#include "premier_plan.hpp"
#include "schema.hpp"
#include "session.hpp"
#include "traduction.hpp"

namespace {

using noyau::_;

// One sentence for the user on standard error, on its own line.
void dire(std::string_view phrase) {
    std::fputs((std::string(phrase) + "\n").c_str(), stderr);
}

// Chromium refuses to run its sandbox as root.
void sans_bac_a_sable_si_root() {
    if (::geteuid() != 0) return;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    dire(_("Lancé en tant que root : le bac à sable de Chromium est désactivé."));
}

// The web engine of Qt 6.4 keeps the page out of the accessibility tree on Linux unless it
// is asked for: without this, a screen reader finds the document empty (later versions
// expose it anyway). Set by the user already: left as it is. Read by the web engine when it
// starts, after this.
void page_accessible() {
#ifdef __linux__
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
#endif
}

// Without a graphics device, OpenGL would be emulated on the processor (llvmpipe): slower
// to start, tens of megabytes more, and every frame of the window drawn twice. The scene
// graph then draws in software, and the web engine, seeing it, composites in software
// too. A graphics device (/dev/dri, or NVIDIA's own driver), or a QT_QUICK_BACKEND chosen
// by the user, keeps Qt's own choice.
void rendu_logiciel_sans_processeur_graphique() {
#ifdef __linux__
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) return;
    std::error_code erreur;
    const bool dri = !std::filesystem::is_empty("/dev/dri", erreur) && !erreur;
    if (dri || std::filesystem::exists("/dev/nvidiactl", erreur)) return;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
#endif
}

// While the window is being built, a fatal error of Qt (no display, no platform plugin)
// ends the process with status 1 instead of an abort.
void echec_de_construction(QtMsgType type, const QMessageLogContext&, const QString& texte) {
    std::fprintf(stderr, "%s\n", qPrintable(texte));
    if (type == QtFatalMsg) {
        dire(_("Impossible de démarrer Lumivane LED Badge."));
        std::_Exit(1);
    }
}

// Qt's own message for a missing display is English and speaks of reinstalling: say first,
// in the user's words, what is missing.
void signaler_absence_d_affichage() {
#ifdef __linux__
    const QByteArray plateforme = qgetenv("QT_QPA_PLATFORM");
    if (!plateforme.isEmpty() && !plateforme.startsWith("xcb") && !plateforme.startsWith("wayland"))
        return;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        dire(
            _("Aucun affichage graphique n'a été trouvé : Lumivane LED Badge a besoin d'une "
              "session de bureau (X11 ou Wayland). Pour programmer le badge sans fenêtre, "
              "utilisez lumivane-badge."));
#endif
}

// Qt's own texts (the file dialogs' buttons, labels and messages) in the language decided
// at start. English is Qt's own language: it needs no catalogue. Without Qt's catalogue
// for the language, they stay in English.
void traduire_qt(QCoreApplication& application, QTranslator& traducteur) {
    const QString code = QString::fromUtf8(noyau::langue_active().data(),
                                           static_cast<qsizetype>(noyau::langue_active().size()));
    if (code == QLatin1String("en")) return;
    if (traducteur.load(QLatin1String("qtbase_") + code,
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        application.installTranslator(&traducteur);
}

// Written at most this long after the window closed: a stalled disk must not keep a
// closing window (or a logout) waiting.
constexpr std::chrono::seconds DELAI_ECRITURE_FERMETURE{2};

}  // namespace

int main(int argc, char* argv[]) {
    coquille::jalon("main");
    // Before any thread: the language is set in the environment the web engine inherits.
    noyau::activer_langue(noyau::dossier_catalogues_du_programme());
    sans_bac_a_sable_si_root();
    page_accessible();
    coquille::enregistrer_schema();
    QCoreApplication::setApplicationName(noyau::IDENTIFIANT);  // no organisation name
    QCoreApplication::setApplicationVersion(noyau::VERSION);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    rendu_logiciel_sans_processeur_graphique();

    // The launch token the desktop gave this start, for the open window if there is one.
    // Read before the application object: Qt's X11 connection takes DESKTOP_STARTUP_ID
    // for the first window it shows.
    const QByteArray jeton_wayland = qgetenv("XDG_ACTIVATION_TOKEN");
    const QByteArray identifiant_x11 = qgetenv("DESKTOP_STARTUP_ID");

    const QtMessageHandler precedent = qInstallMessageHandler(echec_de_construction);
    signaler_absence_d_affichage();
    QApplication application(argc, argv);
    coquille::jalon("qapplication");
    noyau::garder_la_langue_des_messages();
    QTranslator traducteur_qt;
    traduire_qt(application, traducteur_qt);
    QGuiApplication::setApplicationDisplayName(noyau::NOM_PRODUIT);
    // The desktop entry com.lumivane.ledbadge.desktop: its name and icon for the window
    // under Wayland (on X11 the window class, the application name, already matches it).
    QGuiApplication::setDesktopFileName(noyau::IDENTIFIANT);
    QGuiApplication::setWindowIcon(QIcon(":/ui/icone.png"));

    coquille::HoteQt hote;
    const auto donnees = hote.dossier_itinerant();
    const auto instance = coquille::chemin_instance(hote.dossier_execution(), donnees.value_or(""));
    const QString affichage = coquille::affichage_courant();
    const QByteArray jeton = coquille::jeton_de_lancement(jeton_wayland, identifiant_x11);
    using coquille::Attente;
    using coquille::Reponse;
    auto accueil = instance ? coquille::montrer_la_premiere(*instance, Attente::Aucune, jeton)
                            : coquille::Accueil{};
    // A window of this user and data folder is alive as long as it holds this lock.
    auto verrou = coquille::prendre_verrou_fenetre(donnees);
    if (!verrou && verrou.error() == coquille::RefusVerrou::Occupe &&
        accueil.reponse == Reponse::Absente && instance)
        // Two starts at the same moment: the other one is about to listen.
        accueil = coquille::montrer_la_premiere(*instance, Attente::Ecoute, jeton);
    // The open window answered: it came forward, or the desktop kept it behind.
    const auto repondue = [](Reponse r) { return r == Reponse::Montree || r == Reponse::Derriere; };
    if (repondue(accueil.reponse)) {
        // The token was this start's to hand over: nothing it would start inherits it.
        qunsetenv("XDG_ACTIVATION_TOKEN");
        qunsetenv("DESKTOP_STARTUP_ID");
        const bool ici = accueil.affichage.isEmpty() || accueil.affichage == affichage;
        const std::string nom_affichage = accueil.affichage.toStdString();
        if (accueil.reponse == Reponse::Montree && ici)
            dire(_("Lumivane LED Badge est déjà ouvert : sa fenêtre passe au premier plan."));
        else if (accueil.reponse == Reponse::Montree)
            dire(noyau::remplir(
                _("Lumivane LED Badge est déjà ouvert sur l'affichage {affichage} : sa fenêtre "
                  "y passe au premier plan."),
                {{"affichage", nom_affichage}}));
        else if (ici)
            // The desktop keeps the focus where it is (no token, or one it did not accept).
            dire(
                _("Lumivane LED Badge est déjà ouvert, mais le bureau n'a pas laissé sa fenêtre "
                  "passer au premier plan : elle est parmi vos fenêtres ouvertes."));
        else
            dire(noyau::remplir(
                _("Lumivane LED Badge est déjà ouvert sur l'affichage {affichage}, mais le bureau "
                  "n'a pas laissé sa fenêtre y passer au premier plan."),
                {{"affichage", nom_affichage}}));
        return 0;
    }
    if (!verrou && verrou.error() == coquille::RefusVerrou::Occupe) {
        // A second window would write the same session as the one that does not answer.
        const std::string phrase =
            _("Lumivane LED Badge est déjà ouvert, mais sa fenêtre ne répond pas : fermez-la, "
              "puis relancez Lumivane LED Badge.");
        dire(phrase);
        QMessageBox::warning(nullptr, QString::fromUtf8(noyau::NOM_PRODUIT),
                             QString::fromStdString(phrase));
        return 1;
    }
    coquille::Fenetre* premiere = nullptr;
    coquille::InstanceUnique unique(
        [&premiere](const QByteArray& jeton_recu, std::function<void(noyau::Issue)> fin) {
            if (premiere == nullptr) return fin(noyau::Issue::Derriere);
            coquille::passer_au_premier_plan(*premiere, jeton_recu, std::move(fin));
        },
        affichage);
    if (instance && !unique.ecouter(*instance) && !verrou &&
        repondue(coquille::montrer_la_premiere(*instance, Attente::Aucune, jeton).reponse))
        // Without the lock (a data folder that cannot hold it), two starts at the same
        // moment: the one that could not listen asks the other.
        return 0;

    noyau::SuiviBadge badge;
    noyau::ArretSerie serie;
    noyau::SessionEnAttente session;
    const noyau::TableCommandes table = noyau::table_commandes();
    // Destroyed before the handle and the table: waits for the tasks. Its tasks mostly
    // wait for the USB worker, so a badge poll and a send never hold it all.
    QThreadPool taches;
    taches.setMaxThreadCount(std::max(4, QThread::idealThreadCount()));

    auto fenetre = coquille::Fenetre::construire(table, hote, badge, serie, session, taches);
    if (!fenetre) {
        dire(noyau::remplir(_("Impossible de construire la fenêtre : {raison}"),
                            {{"raison", fenetre.error().toStdString()}}));
        return 1;
    }
    premiere = fenetre->get();
    (*fenetre)->show();
    (*fenetre)->activateWindow();
    coquille::jalon("fenetre_montree");
    coquille::fermer_sur_signal();
    qInstallMessageHandler(precedent);
    const int statut = application.exec();
    // A series waiting for a badge would hold the pool, and so the end of the process, for
    // ever: it stops now (after its send, when one is under way).
    serie.demander();

    using noyau::IssueFermeture;
    switch (noyau::ecrire_session_en_attente(hote, session, DELAI_ECRITURE_FERMETURE)) {
        case IssueFermeture::RienAEcrire:
        case IssueFermeture::Ecrite:
            break;
        case IssueFermeture::Echec:
            dire(_("Vos dernières modifications n'ont pas pu être enregistrées."));
            break;
        case IssueFermeture::TropLongue:
            dire(
                _("L'enregistrement de vos dernières modifications ne s'est pas terminé "
                  "à temps."));
            // The write goes on in its own thread: end without waiting for it.
            std::fflush(stderr);
            std::_Exit(statut);
    }
    return statut;
}
