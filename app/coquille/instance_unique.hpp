// One window per user and data folder. Two windows on the same session file would each
// save their whole programme, the last save winning over the other's edits; so a second
// start asks the first window to come forward and ends. The first window answers on a
// local socket of the abstract namespace named after the user and the data folder; a
// first window that does not answer within DELAI_REPONSE (hung, or gone) lets the
// second one start as usual.
#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>

class QLocalServer;

namespace coquille {

inline constexpr std::chrono::milliseconds DELAI_REPONSE{2000};

// The socket name for this user and data folder.
[[nodiscard]] QString nom_instance(const std::filesystem::path& dossier_donnees);

// Asks the window already open under that name, if any, to come forward. True when it
// answered that it did: the caller then ends with status 0.
[[nodiscard]] bool montrer_la_premiere(const QString& nom);

// Listens under that name and calls `montrer` for each request of a later start by the
// same user. False when the name is taken (a first window that did not answer): this
// window then runs without answering others.
class InstanceUnique : public QObject {
    Q_OBJECT
  public:
    InstanceUnique(std::function<void()> montrer, QObject* parent = nullptr);
    [[nodiscard]] bool ecouter(const QString& nom);

  private:
    void accueillir();

    std::function<void()> montrer_;
    QLocalServer* serveur_;
};

}  // namespace coquille
