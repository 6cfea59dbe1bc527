// The page's own scheme: lumivane://app/<file> serves the files of the page (ui/) from
// the application's resources, and nothing else.
#pragma once

#include <QWebEngineUrlSchemeHandler>

namespace coquille {

inline constexpr const char* SCHEMA = "lumivane";
inline constexpr const char* ADRESSE_PAGE = "lumivane://app/index.html";

// Must be called before the QApplication is built.
void enregistrer_schema();

class GestionnaireSchema : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
  public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* requete) override;
};

}  // namespace coquille
