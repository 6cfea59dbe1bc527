#include "instance_unique.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <cstdint>

#include "hote.hpp"

namespace coquille {
namespace {

// NON-TRADUIT: the words two starts exchange, the same whatever the language or version
constexpr const char* DEMANDE = "montrer\n";
constexpr const char* REPONSE = "ok\n";

// FNV-1a: the same on every build, so that two versions of the application meet.
std::uint64_t empreinte(const std::string& octets) {
    std::uint64_t h = 14695981039346656037ULL;
    for (const unsigned char c : octets) h = (h ^ c) * 1099511628211ULL;
    return h;
}

// Another user could take the name first: only a peer of the same user is believed.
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
    return prise.readLine(64);
}

}  // namespace

QString nom_instance(const std::filesystem::path& dossier_donnees) {
    return QString("%1.%2.%3")
        .arg(noyau::IDENTIFIANT)
        .arg(::getuid())
        .arg(empreinte(dossier_donnees.native()), 16, 16, QLatin1Char('0'));
}

bool montrer_la_premiere(const QString& nom) {
    const QDeadlineTimer limite(DELAI_REPONSE);
    QLocalSocket prise;
    prise.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    prise.connectToServer(nom);
    if (!prise.waitForConnected(static_cast<int>(limite.remainingTime())) ||
        !meme_utilisateur(prise))
        return false;
    prise.write(DEMANDE);
    if (!prise.waitForBytesWritten(static_cast<int>(limite.remainingTime()))) return false;
    return lire_ligne(prise, limite) == REPONSE;
}

InstanceUnique::InstanceUnique(std::function<void()> montrer, QObject* parent)
    : QObject(parent), montrer_(std::move(montrer)), serveur_(new QLocalServer(this)) {
    serveur_->setSocketOptions(QLocalServer::AbstractNamespaceOption);
    connect(serveur_, &QLocalServer::newConnection, this, &InstanceUnique::accueillir);
}

bool InstanceUnique::ecouter(const QString& nom) {
    return serveur_->listen(nom);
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
                if (prise->bytesAvailable() > 64) {
                    prise->abort();
                    prise->deleteLater();
                }
                return;
            }
            if (prise->readLine(64) != DEMANDE) {
                prise->abort();
                prise->deleteLater();
                return;
            }
            montrer_();
            prise->write(REPONSE);
            prise->disconnectFromServer();
        });
    }
}

}  // namespace coquille
