// The application's one window: a web view showing the embedded page in an
// off-the-record profile, with the bridge window.hote injected before the page's script.
#pragma once

#include <QString>
#include <QThreadPool>
#include <QWidget>
#include <expected>
#include <memory>

#include "commandes.hpp"
#include "hote_qt.hpp"
#include "session.hpp"

class QWebEngineProfile;
class QWebEnginePage;
class QWebEngineView;

namespace coquille {

class GestionnaireSchema;

class Fenetre : public QWidget {
    Q_OBJECT
  public:
    // Fails (with a text for developers) when the embedded page or Qt's channel script
    // is missing from the resources.
    [[nodiscard]] static std::expected<std::unique_ptr<Fenetre>, QString> construire(
        const noyau::TableCommandes& table, HoteQt& hote, noyau::SuiviBadge& badge,
        noyau::ArretSerie& serie, noyau::SessionEnAttente& session, QThreadPool& taches);
    ~Fenetre() override;

  private:
    Fenetre();

    QWebEngineProfile* profil_ = nullptr;
    GestionnaireSchema* schema_ = nullptr;
    QWebEnginePage* page_ = nullptr;
    QWebEngineView* vue_ = nullptr;
};

}  // namespace coquille
