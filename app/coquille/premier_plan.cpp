#include "premier_plan.hpp"

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <memory>
#include <utility>

#ifdef LUMIVANE_X11
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>
#endif

#include "instance_unique.hpp"

namespace coquille {
namespace {

#ifdef LUMIVANE_X11
xcb_atom_t atome(xcb_connection_t* connexion, const char* nom) {
    const auto demande =
        xcb_intern_atom(connexion, 0, static_cast<uint16_t>(std::strlen(nom)), nom);
    xcb_intern_atom_reply_t* reponse = xcb_intern_atom_reply(connexion, demande, nullptr);
    if (reponse == nullptr) return XCB_ATOM_NONE;
    const xcb_atom_t resultat = reponse->atom;
    std::free(reponse);
    return resultat;
}

// The end of a launch, as the startup notification protocol says it: "remove: ID=…" sent
// to the root window in pieces of 20 bytes, the first of type _NET_STARTUP_INFO_BEGIN. The
// launcher then stops showing the launch as under way.
void finir_le_lancement(xcb_connection_t* connexion, xcb_window_t racine, xcb_window_t fenetre,
                        const QByteArray& identifiant) {
    std::string message = "remove: ID=";
    for (const char c : identifiant) {
        if (c == '"' || c == '\\') message += '\\';
        message += c;
    }
    message += '\0';
    const xcb_atom_t debut = atome(connexion, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t suite = atome(connexion, "_NET_STARTUP_INFO");
    for (std::size_t position = 0; position < message.size(); position += 20) {
        xcb_client_message_event_t evenement{};
        evenement.response_type = XCB_CLIENT_MESSAGE;
        evenement.format = 8;
        evenement.window = fenetre;
        evenement.type = position == 0 ? debut : suite;
        message.copy(reinterpret_cast<char*>(evenement.data.data8), 20, position);
        xcb_send_event(connexion, 0, racine, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char*>(&evenement));
    }
}

// On X11: the startup id on the window (a window manager activates a mapped window whose
// _NET_STARTUP_ID changes, as of that launch), then a request for the focus dated by the
// launch (the time of the user's action, which focus-stealing prevention compares with
// the user's last action elsewhere), then the end of the launch.
void activer_x11(QWindow& fenetre, const QByteArray& identifiant) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) return;
    xcb_connection_t* connexion = x11->connection();
    const auto id = static_cast<xcb_window_t>(fenetre.winId());
    xcb_get_geometry_reply_t* geometrie =
        xcb_get_geometry_reply(connexion, xcb_get_geometry(connexion, id), nullptr);
    if (geometrie == nullptr) return;
    const xcb_window_t racine = geometrie->root;
    std::free(geometrie);

    xcb_change_property(connexion, XCB_PROP_MODE_REPLACE, id, atome(connexion, "_NET_STARTUP_ID"),
                        atome(connexion, "UTF8_STRING"), 8,
                        static_cast<uint32_t>(identifiant.size()), identifiant.constData());
    if (const auto instant = noyau::instant_de_lancement(
            {identifiant.constData(), static_cast<std::size_t>(identifiant.size())})) {
        xcb_client_message_event_t evenement{};
        evenement.response_type = XCB_CLIENT_MESSAGE;
        evenement.format = 32;
        evenement.window = id;
        evenement.type = atome(connexion, "_NET_ACTIVE_WINDOW");
        evenement.data.data32[0] = 1;  // asked by an application
        evenement.data.data32[1] = *instant;
        xcb_send_event(connexion, 0, racine,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&evenement));
    }
    finir_le_lancement(connexion, racine, id, identifiant);
    xcb_flush(connexion);
}
#endif

bool active(const QWidget& fenetre) {
    const QWindow* poignee = fenetre.windowHandle();
    return poignee != nullptr && poignee->isActive();
}

}  // namespace

void passer_au_premier_plan(QWidget& fenetre, const QByteArray& jeton,
                            std::function<void(noyau::Issue)> fin) {
    fenetre.setWindowState(fenetre.windowState() & ~Qt::WindowMinimized);
    fenetre.show();
    fenetre.raise();
    const QString plateforme = QGuiApplication::platformName();
    const bool wayland = plateforme.startsWith(QLatin1String("wayland"));
    // Qt's Wayland window activates with the token it finds there, and removes it; where
    // the compositor cannot activate, it is removed here, so that nothing started later
    // inherits it.
    if (wayland && !jeton.isEmpty()) qputenv("XDG_ACTIVATION_TOKEN", jeton);
    fenetre.activateWindow();
    if (wayland) qunsetenv("XDG_ACTIVATION_TOKEN");
#ifdef LUMIVANE_X11
    if (plateforme == QLatin1String("xcb") && !jeton.isEmpty() && fenetre.windowHandle() != nullptr)
        activer_x11(*fenetre.windowHandle(), jeton);
#endif

    if (active(fenetre)) {
        fin(noyau::Issue::Devant);
        return;
    }
    auto* attente = new QTimer(&fenetre);
    attente->setSingleShot(true);
    auto rappel = std::make_shared<std::function<void(noyau::Issue)>>(std::move(fin));
    const auto conclure = [attente, rappel](noyau::Issue issue) {
        if (!*rappel) return;
        const auto appeler = std::exchange(*rappel, nullptr);
        attente->deleteLater();
        appeler(issue);
    };
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, attente, [&fenetre, conclure] {
        if (active(fenetre)) conclure(noyau::Issue::Devant);
    });
    QObject::connect(attente, &QTimer::timeout, attente, [&fenetre, conclure] {
        conclure(active(fenetre) ? noyau::Issue::Devant : noyau::Issue::Derriere);
    });
    attente->start(DELAI_ACTIVATION);
}

}  // namespace coquille
