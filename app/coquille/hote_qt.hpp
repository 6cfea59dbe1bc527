// The application handle as the Qt shell gives it: the per-user folders (on Linux those
// of noyau::dossier_donnees, as the command-line tool; elsewhere QStandardPaths's), and
// delivery to the page of events and of the answers of commands that ran on the task
// pool, through queued signals received on the interface thread.
#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <optional>

#include "hote.hpp"

namespace coquille {

class HoteQt : public QObject, public noyau::Hote {
    Q_OBJECT
  public:
    // To be built after the application name is set, on the interface thread.
    HoteQt();

    [[nodiscard]] std::optional<std::filesystem::path> dossier_itinerant() const override;
    [[nodiscard]] std::optional<std::filesystem::path> dossier_local() const override;
    [[nodiscard]] std::optional<std::filesystem::path> dossier_execution() const override;
    // Any thread.
    void emettre(const std::string& evenement, const moteur::Json& charge) override;
    // Any thread: the outcome of invocation `id`, a JSON text or the rejection text.
    void repondre(int id, bool reussi, const QString& valeur);

  signals:
    void evenementEmis(const QString& evenement, const QString& charge);
    void reponsePrete(int id, bool reussi, const QString& valeur);

  private:
    std::optional<std::filesystem::path> itinerant_;
    std::optional<std::filesystem::path> local_;
};

// JSON text of a value; invalid UTF-8 in its strings is replaced, never thrown on.
[[nodiscard]] QString texte_json(const moteur::Json& valeur);

}  // namespace coquille
