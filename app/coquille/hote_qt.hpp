// The application handle as the Qt shell gives it: the per-user folders (on Linux those
// of appli::dossier_donnees, as the command-line tool; elsewhere QStandardPaths's), and
// delivery to the page of events and of the answers of commands that ran on the task
// pool, through queued signals received on the interface thread.
#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <optional>

#include "hote.hpp"

namespace appli {

class HoteQt : public QObject, public Hote {
    Q_OBJECT
  public:
    // To be built after the application name is set, on the interface thread.
    HoteQt();

    [[nodiscard]] std::optional<std::filesystem::path> dossier_itinerant() const override;
    [[nodiscard]] std::optional<std::filesystem::path> dossier_local() const override;
    // Any thread.
    void emettre(const std::string& evenement, const badge::Json& charge) override;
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
[[nodiscard]] QString texte_json(const badge::Json& valeur);

}  // namespace appli
