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
#include <QThread>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include "hote.hpp"

namespace coquille {
namespace {

// NON-TRADUIT: the words two starts exchange, the same whatever the language or version
constexpr const char* DEMANDE = "montrer\n";
// The answer: this word, then a space and the window's display, then a new line.
constexpr const char* REPONSE = "ok";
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

// The display named in an answer, kept to printable ASCII: it is shown on a terminal.
QString affichage_de(const QByteArray& reste) {
    QString affichage;
    for (const char c : reste)
        if (c > ' ' && c < 127) affichage += QLatin1Char(c);
    return affichage;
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

Accueil montrer_la_premiere(const QString& chemin, Attente attente) {
    const QDeadlineTimer limite(DELAI_REPONSE);
    QLocalSocket prise;
    for (;;) {
        prise.connectToServer(chemin);
        if (prise.waitForConnected(static_cast<int>(limite.remainingTime()))) break;
        if (attente == Attente::Aucune || limite.hasExpired()) return {};
        prise.abort();
        QThread::msleep(50);
    }
    if (!meme_utilisateur(prise)) return {};
    prise.write(DEMANDE);
    if (!prise.waitForBytesWritten(static_cast<int>(limite.remainingTime())))
        return {Reponse::Muette, {}};
    const QByteArray ligne = lire_ligne(prise, limite);
    if (!ligne.endsWith('\n')) return {Reponse::Muette, {}};
    const QByteArray mots = ligne.chopped(1);
    if (mots == REPONSE) return {Reponse::Montree, {}};
    if (mots.startsWith(QByteArray(REPONSE) + ' '))
        return {Reponse::Montree, affichage_de(mots.mid(qsizetype(qstrlen(REPONSE)) + 1))};
    return {Reponse::Muette, {}};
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

InstanceUnique::InstanceUnique(std::function<void()> montrer, QString affichage, QObject* parent)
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
        connect(prise, &QLocalSocket::readyRead, prise, [this, prise] {
            if (!prise->canReadLine()) {
                // A peer that sends a long line without its end is not a later start.
                if (prise->bytesAvailable() > LIGNE_MAX) {
                    prise->abort();
                    prise->deleteLater();
                }
                return;
            }
            if (prise->readLine(LIGNE_MAX) != DEMANDE) {
                prise->abort();
                prise->deleteLater();
                return;
            }
            montrer_();
            prise->write(QByteArray(REPONSE) + ' ' + affichage_.toLocal8Bit() + '\n');
            prise->disconnectFromServer();
        });
    }
}

}  // namespace coquille
