#include "instance_unique.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "hote.hpp"

namespace coquille {
namespace {

// NON-TRADUIT: the request of the versions before tokens, which their windows answer
constexpr const char* DEMANDE_ANCIENNE = "montrer\n";
constexpr qint64 LIGNE_MAX = 256;

// FNV-1a: the same on every build, so that two versions of the application meet.
std::uint64_t empreinte(const std::string& octets) {
    std::uint64_t h = 14695981039346656037ULL;
    for (const unsigned char c : octets) h = (h ^ c) * 1099511628211ULL;
    return h;
}

// Only a peer of the same user is believed, wherever the socket lies.
bool meme_utilisateur(const QLocalSocket& prise) {
#ifdef __linux__
    ucred pair{};
    socklen_t taille = sizeof pair;
    return ::getsockopt(static_cast<int>(prise.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &pair,
                        &taille) == 0 &&
           pair.uid == ::getuid();
#else
    (void)prise;
    return true;
#endif
}

// One line, read before the deadline.
QByteArray lire_ligne(QLocalSocket& prise, const QDeadlineTimer& limite) {
    while (!prise.canReadLine()) {
        if (limite.hasExpired() || prise.state() != QLocalSocket::ConnectedState ||
            !prise.waitForReadyRead(static_cast<int>(limite.remainingTime())))
            return {};
    }
    return prise.readLine(LIGNE_MAX);
}

// One request on a new connection, and its answer line: empty when the window closed the
// connection without answering (a version that does not know the request).
std::expected<QByteArray, Reponse> demander(const QString& chemin, Attente attente,
                                            const QByteArray& demande,
                                            const QDeadlineTimer& limite) {
    QLocalSocket prise;
    for (;;) {
        prise.connectToServer(chemin);
        if (prise.waitForConnected(static_cast<int>(limite.remainingTime()))) break;
        if (attente == Attente::Aucune || limite.hasExpired())
            return std::unexpected(Reponse::Absente);
        prise.abort();
        QThread::msleep(50);
    }
    if (!meme_utilisateur(prise)) return std::unexpected(Reponse::Absente);
    prise.write(demande);
    if (!prise.waitForBytesWritten(static_cast<int>(limite.remainingTime())))
        return std::unexpected(Reponse::Muette);
    const QByteArray ligne = lire_ligne(prise, limite);
    if (ligne.endsWith('\n')) return ligne;
    if (ligne.isEmpty() && !limite.hasExpired() && prise.state() != QLocalSocket::ConnectedState)
        return QByteArray();
    return std::unexpected(Reponse::Muette);
}

std::string_view vue(const QByteArray& octets) {
    return {octets.constData(), static_cast<std::size_t>(octets.size())};
}

}  // namespace

std::optional<QString> chemin_instance(const std::optional<std::filesystem::path>& execution,
                                       const std::filesystem::path& dossier_donnees) {
    if (!execution || execution->empty()) return std::nullopt;
    const QString nom = QString("%1.%2")
                            .arg(noyau::IDENTIFIANT)
                            .arg(empreinte(dossier_donnees.native()), 16, 16, QLatin1Char('0'));
    return QFile::decodeName(execution->c_str()) + QLatin1Char('/') + nom;
}

QString affichage_courant() {
    const QString plateforme = QGuiApplication::platformName();
    if (plateforme.startsWith(QLatin1String("wayland"))) {
        const QString nom = qEnvironmentVariable("WAYLAND_DISPLAY");
        return nom.isEmpty() ? QStringLiteral("wayland-0") : nom;
    }
    if (plateforme == QLatin1String("xcb")) return qEnvironmentVariable("DISPLAY");
    return plateforme;
}

Accueil montrer_la_premiere(const QString& chemin, Attente attente, const QByteArray& jeton) {
    const QDeadlineTimer limite(DELAI_REPONSE + DELAI_ACTIVATION);
    const std::string demande = noyau::demande_activation(vue(jeton));
    auto ligne = demander(chemin, attente, QByteArray::fromStdString(demande), limite);
    if (ligne && ligne->isEmpty())
        // A window of a version before tokens closes on a request it does not know.
        ligne = demander(chemin, Attente::Aucune, DEMANDE_ANCIENNE, limite);
    if (!ligne) return {ligne.error(), {}};
    const auto lue = noyau::lire_reponse(vue(*ligne));
    if (!lue) return {Reponse::Muette, {}};
    return {lue->issue == noyau::Issue::Devant ? Reponse::Montree : Reponse::Derriere,
            QString::fromLatin1(lue->affichage.data(), qsizetype(lue->affichage.size()))};
}

QByteArray jeton_de_lancement(const QByteArray& jeton_wayland, const QByteArray& identifiant_x11) {
    const QString plateforme = QGuiApplication::platformName();
    if (plateforme.startsWith(QLatin1String("wayland"))) return jeton_wayland;
    if (plateforme == QLatin1String("xcb")) return identifiant_x11;
    return jeton_wayland.isEmpty() ? identifiant_x11 : jeton_wayland;
}

std::expected<noyau::Descripteur, RefusVerrou> prendre_verrou_fenetre(
    const std::optional<std::filesystem::path>& dossier_donnees) {
    if (!dossier_donnees || dossier_donnees->empty())
        return std::unexpected(RefusVerrou::Indisponible);
    std::error_code ignore;
    std::filesystem::create_directories(*dossier_donnees, ignore);
    const auto chemin = *dossier_donnees / FICHIER_VERROU_FENETRE;
    // Never removed, never followed through a link: the window's only lock.
    return noyau::verrouiller(chemin);
}

InstanceUnique::InstanceUnique(Montrer montrer, QString affichage, QObject* parent)
    : QObject(parent),
      montrer_(std::move(montrer)),
      affichage_(std::move(affichage)),
      serveur_(new QLocalServer(this)) {
    connect(serveur_, &QLocalServer::newConnection, this, &InstanceUnique::accueillir);
}

bool InstanceUnique::ecouter(const QString& chemin) {
    if (serveur_->listen(chemin)) return true;
    if (serveur_->serverError() != QAbstractSocket::AddressInUseError) return false;
    // A socket file is there: one that nobody listens on was left by a window that ended
    // (a crash, a power cut) and must not keep this one from answering.
    QLocalSocket essai;
    essai.connectToServer(chemin);
    if (essai.waitForConnected(static_cast<int>(DELAI_REPONSE.count()))) return false;
    QLocalServer::removeServer(chemin);
    return serveur_->listen(chemin);
}

void InstanceUnique::accueillir() {
    while (QLocalSocket* prise = serveur_->nextPendingConnection()) {
        connect(prise, &QLocalSocket::disconnected, prise, &QObject::deleteLater);
        if (!meme_utilisateur(*prise)) {
            prise->abort();
            prise->deleteLater();
            continue;
        }
        // One request per connection: its answer waits for the window's activation, and
        // anything the peer sends meanwhile is not read.
        auto demandee = std::make_shared<bool>(false);
        connect(prise, &QLocalSocket::readyRead, prise, [this, prise, demandee] {
            if (*demandee) return;
            if (!prise->canReadLine()) {
                // A peer that sends a long line without its end is not a later start.
                if (prise->bytesAvailable() > LIGNE_MAX) {
                    prise->abort();
                    prise->deleteLater();
                }
                return;
            }
            const QByteArray ligne = prise->readLine(LIGNE_MAX);
            const auto demande = noyau::lire_demande(vue(ligne));
            if (!demande) {
                prise->abort();
                prise->deleteLater();
                return;
            }
            *demandee = true;
            const QPointer<QLocalSocket> garde(prise);
            montrer_(QByteArray::fromStdString(demande->jeton),
                     [this, garde, forme = demande->forme](noyau::Issue issue) {
                         if (!garde) return;
                         garde->write(QByteArray::fromStdString(
                             noyau::reponse(forme, issue, affichage_.toStdString())));
                         garde->disconnectFromServer();
                     });
        });
    }
}

}  // namespace coquille
