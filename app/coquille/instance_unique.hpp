// One window per user and data folder. Two windows on the same session file would each
// save their whole programme, the last save winning over the other's edits; so a second
// start asks the first window to come forward and ends. Both meeting points are out of
// other accounts' reach:
// - the window's lock, an flock on FICHIER_VERROU_FENETRE (mode 0600) in the data folder,
//   held by the open window for its whole life: it tells whether a window of this user
//   and data folder is alive, even where the two cannot talk;
// - a local socket in the user's private runtime folder, named after the data folder, on
//   which the open window answers a later start with the display it is shown on.
// A window that holds the lock but does not answer within DELAI_REPONSE (hung, or with
// no runtime folder to listen in) keeps a second one from starting: the second start
// says so instead of opening a window that would write the same session.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>

#include "activation.hpp"
#include "fichiers.hpp"

class QLocalServer;

namespace coquille {

inline constexpr std::chrono::milliseconds DELAI_REPONSE{2000};
// How long the window waits for the desktop to give it the focus before it answers that
// it stayed behind.
inline constexpr std::chrono::milliseconds DELAI_ACTIVATION{1000};
inline constexpr const char* FICHIER_VERROU_FENETRE = "fenetre.verrou";

// The socket's path for this data folder in the user's private runtime folder; nothing
// without a runtime folder.
[[nodiscard]] std::optional<QString> chemin_instance(
    const std::optional<std::filesystem::path>& execution,
    const std::filesystem::path& dossier_donnees);

// The display this process shows its windows on: $DISPLAY under X11, $WAYLAND_DISPLAY (or
// wayland-0) under Wayland, else the platform's name. To be called once the application
// object exists.
[[nodiscard]] QString affichage_courant();

// What a later start learnt from the window listening on the socket.
enum class Reponse {
    Absente,   // nobody listens there (no socket, or one left by a window that ended)
    Muette,    // a listener that did not answer in time
    Montree,   // the window came forward (took the focus)
    Derriere,  // the window was shown, but the desktop did not let it take the focus
};
struct Accueil {
    Reponse reponse = Reponse::Absente;
    QString affichage;  // the display of the window that answered, when it said it
};

// Asks the window listening on that socket to come forward with the launch token `jeton`
// (none when empty or not valid), waiting at most DELAI_REPONSE + DELAI_ACTIVATION. A
// window of a version before tokens, which closes on this request, is asked again the way
// it knows. Waiting for a listener keeps asking while nobody listens yet, until the
// deadline: a window that has just taken its lock is about to listen.
enum class Attente { Aucune, Ecoute };
[[nodiscard]] Accueil montrer_la_premiere(const QString& chemin, Attente attente,
                                          const QByteArray& jeton);

// The launch token a start was given by its desktop, read from the two variables (taken
// before the application object exists, since Qt's X11 connection takes
// DESKTOP_STARTUP_ID for itself): Wayland's token on Wayland, the startup id on X11,
// whichever there is elsewhere.
[[nodiscard]] QByteArray jeton_de_lancement(const QByteArray& jeton_wayland,
                                            const QByteArray& identifiant_x11);

// Why the window's lock was not taken: Occupe, another window of this user and data folder
// holds it; Indisponible, no data folder, or its file cannot be made or opened.
using RefusVerrou = noyau::RefusVerrou;
// Takes the window's lock in the data folder (made when missing), without waiting: the
// descriptor that holds it, to keep as long as the window lives.
[[nodiscard]] std::expected<noyau::Descripteur, RefusVerrou> prendre_verrou_fenetre(
    const std::optional<std::filesystem::path>& dossier_donnees);

// Listens on the socket and calls `montrer` for each request of a later start by the same
// user, with the token it brought (empty when none, or not valid); `montrer` calls its
// second argument once it knows whether the window came forward, and the later start is
// then answered with that and `affichage`. A socket file that nobody listens on (left by
// a window that ended without removing it) is replaced. False when another process
// listens there: this window then runs without answering others.
class InstanceUnique : public QObject {
    Q_OBJECT
  public:
    using Montrer =
        std::function<void(const QByteArray& jeton, std::function<void(noyau::Issue)> fin)>;
    InstanceUnique(Montrer montrer, QString affichage, QObject* parent = nullptr);
    [[nodiscard]] bool ecouter(const QString& chemin);

  private:
    void accueillir();

    Montrer montrer_;
    QString affichage_;
    QLocalServer* serveur_;
};

}  // namespace coquille
