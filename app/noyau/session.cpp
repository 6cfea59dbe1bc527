#include "session.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <future>
#include <memory>
#include <thread>
#include <utility>

#include "fichiers.hpp"
#include "moteur/texte.hpp"
#include "noms_programmes.hpp"
#include "phrases.hpp"
#include "stockage.hpp"

namespace noyau {

namespace fs = std::filesystem;
using std::unexpected;

namespace {

// The session file of a programmes folder.
fs::path fichier_session(const fs::path& dossier) {
    return chemin_programme(dossier, NOM_SESSION);
}

// Enough names for every session put aside in one second, with room to spare.
constexpr int RANGS_MIS_DE_COTE = 1000;

// "_session (illisible AAAA-MM-JJ HH.MM.SS)" (a file name, without its extension), " <rang>"
// before the parenthesis from the second on.
std::string nom_mis_de_cote(std::time_t maintenant, int rang) {
    std::tm local{};
    char date[32] = "";
    if (::localtime_r(&maintenant, &local) != nullptr)
        (void)std::strftime(date, sizeof date, "%Y-%m-%d %H.%M.%S", &local);
    // NON-TRADUIT: a file name, the same whatever the language, so that every version finds it
    std::string nom = std::string(NOM_SESSION) + " (illisible " + date;
    if (rang > 1) nom += " " + std::to_string(rang);
    return nom + ")";
}

// A path as text for a sentence: UTF-8, any other byte shown as U+FFFD.
std::string chemin_affiche(const fs::path& chemin) {
    return moteur::encoder_utf8(moteur::decoder_utf8(chemin.native()));
}

}  // namespace

// ---------------------------------------------------------------- the session file

EtatSession mettre_session_de_cote(const fs::path& dossier, std::time_t maintenant) {
    const fs::path session = fichier_session(dossier);
    struct stat etat{};
    if (::lstat(session.c_str(), &etat) != 0 && errno == ENOENT) return {};
    auto programme = lire_programme(session);
    if (programme) return {EtatSession::Cas::Lisible, std::move(*programme), {}};
    for (int rang = 1; rang <= RANGS_MIS_DE_COTE; ++rang) {
        fs::path ailleurs = chemin_programme(dossier, nom_mis_de_cote(maintenant, rang));
        const int erreur = renommer_sans_remplacer(session, ailleurs);
        if (erreur == 0) {
            synchroniser_dossier(dossier);
            return {EtatSession::Cas::MiseDeCote, std::nullopt, std::move(ailleurs)};
        }
        // Gone since it was read: another window put it aside first.
        if (erreur == ENOENT) return {};
        if (erreur != EEXIST) break;
    }
    return {EtatSession::Cas::Bloquee, std::nullopt, session};
}

std::expected<moteur::Json, ErreurStockage> sauver_session(const Hote& hote,
                                                           const moteur::Programme& programme) {
    const auto dossier = dossier_programmes(hote);
    if (!dossier) return unexpected(dossier.error());
    nettoyer_temporaires(*dossier);
    // Normally the file this application wrote, read back in a moment; one a newer version
    // wrote meanwhile is put aside rather than lost.
    if (mettre_session_de_cote(*dossier).cas == EtatSession::Cas::Bloquee)
        return unexpected(ErreurStockage::Enregistrement);
    const auto ecrit = ecrire_programme(fichier_session(*dossier), programme);
    if (!ecrit) return unexpected(ecrit.error());
    return moteur::Json(nullptr);
}

std::expected<moteur::Json, std::string> charger_session(const Hote& hote) {
    const auto dossier = dossier_programmes(hote);
    if (!dossier) return moteur::Json(nullptr);
    const EtatSession session = mettre_session_de_cote(*dossier);
    if (session.cas == EtatSession::Cas::Absente) return moteur::Json(nullptr);
    if (session.cas == EtatSession::Cas::Lisible) return moteur::vers_json(*session.programme);
    const std::string chemin = chemin_affiche(session.chemin);
    if (session.cas == EtatSession::Cas::MiseDeCote)
        return unexpected(phrase_session_mise_de_cote(chemin));
    return unexpected(phrase_session_bloquee(chemin));
}

std::expected<std::optional<moteur::Programme>, ErreurStockage> lire_session(const Hote& hote) {
    const auto racine = hote.dossier_itinerant();
    if (!racine || racine->empty()) return unexpected(ErreurStockage::DossierIntrouvable);
    auto session = lire_programme(fichier_session(chemin_dossier_programmes(*racine)));
    if (!session && session.error() == ErreurStockage::Introuvable) return std::nullopt;
    if (!session) return unexpected(session.error());
    return std::move(*session);
}

// ---------------------------------------------------------------- the pending programme

void SessionEnAttente::retenir(moteur::Programme programme) {
    std::lock_guard garde(mutex_);
    programme_ = std::move(programme);
}

void SessionEnAttente::oublier() {
    std::lock_guard garde(mutex_);
    programme_.reset();
}

std::optional<moteur::Programme> SessionEnAttente::prendre() {
    std::lock_guard garde(mutex_);
    return std::exchange(programme_, std::nullopt);
}

IssueFermeture ecrire_session_en_attente(const Hote& hote, SessionEnAttente& session,
                                         std::chrono::milliseconds delai) {
    auto programme = session.prendre();
    if (!programme) return IssueFermeture::RienAEcrire;
    // The thread owns what it writes; the host outlives it because a late write ends
    // the process without running any destructor.
    auto fait = std::make_shared<std::promise<bool>>();
    std::future<bool> issue = fait->get_future();
    std::thread ecriture([&hote, fait, p = std::move(*programme)] {
        fait->set_value(sauver_session(hote, p).has_value());
    });
    if (issue.wait_for(delai) != std::future_status::ready) {
        ecriture.detach();
        return IssueFermeture::TropLongue;
    }
    ecriture.join();
    return issue.get() ? IssueFermeture::Ecrite : IssueFermeture::Echec;
}

}  // namespace noyau
