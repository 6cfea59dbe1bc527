#include "schema.hpp"

#include <QFile>
#include <QRegularExpression>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace coquille {
namespace {

constexpr const char* HOTE = "app";

// The type of each kind of file the page is made of, by its extension.
struct TypeFichier {
    const char* extension;
    const char* type;
};

constexpr TypeFichier TYPES[] = {
    {"html", "text/html"},
    {"css", "text/css"},
    {"js", "text/javascript"},
    {"png", "image/png"},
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
    // The page's own files: every file of ui/ is a resource under :/ui (the build lists the
    // folder), served under its name with the type of its extension.
    static const QRegularExpression fichier_page("^/[a-z][a-z0-9_-]*\\.([a-z]+)$");
    if (const auto trouve = fichier_page.match(chemin);
        trouve.hasMatch() && QFile::exists(":/ui" + chemin)) {
        for (const TypeFichier& type : TYPES)
            if (trouve.captured(1) == QLatin1String(type.extension)) return repondre(type.type);
    }
    // A language without a catalogue for the page is not found: the page stays in French.
    static const QRegularExpression catalogue("^/langues/[a-z]{2,3}(_[A-Z]{2})?\\.json$");
    if (catalogue.match(chemin).hasMatch() && QFile::exists(":/ui" + chemin))
        return repondre("application/json");
    requete->fail(QWebEngineUrlRequestJob::UrlNotFound);
}

}  // namespace coquille
