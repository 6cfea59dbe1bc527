#include "schema.hpp"

#include <QFile>
#include <QRegularExpression>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace coquille {
namespace {

constexpr const char* HOTE = "app";

struct FichierPage {
    const char* chemin;
    const char* type;
};

constexpr FichierPage FICHIERS[] = {
    {"/index.html", "text/html"},
    {"/style.css", "text/css"},
    {"/app.js", "text/javascript"},
    {"/icone.png", "image/png"},
};

}  // namespace

void enregistrer_schema() {
    QWebEngineUrlScheme schema(SCHEMA);
    schema.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Secure, so that the page is a secure context; no access to local files and no
    // cross-origin requests: the page only loads its own files and catalogues.
    schema.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(schema);
}

void GestionnaireSchema::requestStarted(QWebEngineUrlRequestJob* requete) {
    const QUrl adresse = requete->requestUrl();
    if (requete->requestMethod() != "GET" || adresse.host() != HOTE) {
        requete->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    QString chemin = adresse.path();
    if (chemin.isEmpty() || chemin == "/") chemin = "/index.html";
    const auto repondre = [requete, &chemin](const char* type) {
        auto* contenu = new QFile(":/ui" + chemin, requete);
        if (!contenu->open(QIODevice::ReadOnly)) {
            requete->fail(QWebEngineUrlRequestJob::RequestFailed);
            return;
        }
        requete->reply(type, contenu);
    };
    for (const FichierPage& fichier : FICHIERS) {
        if (chemin == QLatin1String(fichier.chemin)) return repondre(fichier.type);
    }
    // A language without a catalogue for the page is not found: the page stays in French.
    static const QRegularExpression catalogue("^/langues/[a-z]{2,3}(_[A-Z]{2})?\\.json$");
    if (catalogue.match(chemin).hasMatch() && QFile::exists(":/ui" + chemin))
        return repondre("application/json");
    requete->fail(QWebEngineUrlRequestJob::UrlNotFound);
}

}  // namespace coquille
