#include "stockage.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <system_error>
#include <utility>

#include "fichiers.hpp"
#include "moteur/texte.hpp"

namespace noyau {

namespace fs = std::filesystem;
using std::unexpected;

namespace {

// One entry name of a folder: no separator, no NUL, neither "." nor "..".
bool est_nom_d_entree(std::string_view nom) {
    if (nom.empty() || nom == "." || nom == ".." || nom.find('\0') != std::string_view::npos)
        return false;
    const fs::path chemin = chemin_utf8(nom);
    return !chemin.has_root_path() && chemin == chemin.filename();
}

// The file a name of the list designates: the entry listed under that name when there is
// one (a copy a file manager made, a file written through the save dialog), else the file
// a save under that name writes, so that every file the application wrote is found.
// A name holding U+FFFD (or not UTF-8) that names no entry designates nothing: it is a
// name whose bytes could not be shown, and U+FFFD maps to "_", which would reach another
// file ("caf\uFFFD" for "caf\xE9.json" would open or delete "caf_.json").
std::optional<fs::path> fichier_de_la_liste(const fs::path& dossier, std::string_view nom) {
    if (est_nom_d_entree(nom)) {
        fs::path exact = chemin_programme(dossier, nom);
        std::error_code erreur;
        if (fs::exists(fs::symlink_status(exact, erreur))) return exact;
    }
    if (!moteur::est_utf8_valide(nom) || nom.find("\uFFFD") != std::string_view::npos)
        return std::nullopt;
    return chemin_programme(dossier, nom_de_fichier(nom));
}

// A path a dialog can give: absolute, and whole (a NUL byte would cut it in the system).
bool est_chemin_de_dialogue(const fs::path& chemin) {
    return chemin.is_absolute() && chemin.native().find('\0') == fs::path::string_type::npos;
}

std::expected<std::string, ErreurStockage> lire_octets(const fs::path& chemin) {
    auto octets = lire_fichier(chemin, TAILLE_MAX_FICHIER);
    if (octets) return std::move(*octets);
    return unexpected(octets.error() == ErreurLecture::Absent ? ErreurStockage::Introuvable
                                                              : ErreurStockage::FichierIllisible);
}

moteur::Json en_json(const std::vector<std::string>& noms) {
    moteur::Json tableau = moteur::Json::array();
    for (const auto& nom : noms) tableau.push_back(nom);
    return tableau;
}

// A programme file as the commands answer it: read, normalised, in its JSON form.
std::expected<moteur::Json, ErreurStockage> programme_en_json(const fs::path& chemin) {
    const auto programme = lire_programme(chemin);
    if (!programme) return unexpected(programme.error());
    return moteur::vers_json(*programme);
}

}  // namespace

// ---------------------------------------------------------------- the folder

std::expected<fs::path, ErreurStockage> dossier_programmes(const Hote& hote) {
    const auto racine = hote.dossier_itinerant();
    if (!racine || racine->empty()) return unexpected(ErreurStockage::DossierIntrouvable);
    fs::path dossier = chemin_dossier_programmes(*racine);
    std::error_code erreur;
    fs::create_directories(dossier, erreur);
    if (erreur || !fs::is_directory(dossier, erreur))
        return unexpected(ErreurStockage::CreationDossier);
    return dossier;
}

std::expected<std::vector<std::string>, ErreurStockage> lister_dossier(const fs::path& dossier) {
    DIR* flux = ::opendir(dossier.c_str());
    if (flux == nullptr) return unexpected(ErreurStockage::LectureDossier);
    const int fd = ::dirfd(flux);
    std::vector<std::pair<std::string, std::string>> entrees;  // (lower-case form, name)
    while (const dirent* entree = ::readdir(flux)) {
        const std::string_view nom_brut = entree->d_name;
        const auto point = nom_brut.rfind('.');
        if (point == std::string_view::npos || nom_brut.substr(point) != EXTENSION_PROGRAMME)
            continue;
        // ".json" alone has no name to show, and no programme name maps to it.
        if (point == 0) continue;
        std::string nom(nom_brut.substr(0, point));
        // Shown with U+FFFD, such a name could be neither opened nor deleted.
        if (!moteur::est_utf8_valide(nom) || nom == NOM_SESSION) continue;
        // Only what can be opened as a programme: a regular file, or a link to one.
        struct stat etat{};
        if (::fstatat(fd, entree->d_name, &etat, 0) != 0 || !S_ISREG(etat.st_mode)) continue;
        std::string cle = minuscules(nom);
        entrees.emplace_back(std::move(cle), std::move(nom));
    }
    ::closedir(flux);
    std::stable_sort(entrees.begin(), entrees.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> noms;
    noms.reserve(entrees.size());
    for (auto& [cle, nom] : entrees) noms.push_back(std::move(nom));
    return noms;
}

// ---------------------------------------------------------------- programme files

std::expected<moteur::Programme, ErreurStockage> lire_programme(const fs::path& chemin) {
    const auto octets = lire_octets(chemin);
    if (!octets) return unexpected(octets.error());
    return lire_programme_octets(*octets);
}

std::expected<moteur::Programme, ErreurStockage> lire_programme_octets(std::string_view octets) {
    // Files are at most TAILLE_MAX_FICHIER bytes long, well within what ICU counts.
    if (octets.size() > TAILLE_MAX_FICHIER || !moteur::est_utf8_valide(octets))
        return unexpected(ErreurStockage::FichierIllisible);
    auto programme = moteur::lire_programme_texte(octets);
    if (!programme) return unexpected(ErreurStockage::PasUnProgramme);
    moteur::normaliser(*programme);
    return std::move(*programme);
}

std::expected<void, ErreurStockage> ecrire_programme(const fs::path& chemin,
                                                     const moteur::Programme& programme) {
    if (!remplacer_fichier(chemin, moteur::ecrire_fichier(programme)))
        return unexpected(ErreurStockage::Enregistrement);
    return {};
}

// ---------------------------------------------------------------- programmes by name

std::expected<moteur::Json, ErreurStockage> lister_programmes(const Hote& hote) {
    const auto dossier = dossier_programmes(hote);
    if (!dossier) return unexpected(dossier.error());
    const auto noms = lister_dossier(*dossier);
    if (!noms) return unexpected(noms.error());
    return en_json(*noms);
}

std::expected<moteur::Json, ErreurStockage> charger_programme(const Hote& hote,
                                                              std::string_view nom) {
    const auto dossier = dossier_programmes(hote);
    if (!dossier) return unexpected(dossier.error());
    const auto fichier = fichier_de_la_liste(*dossier, nom);
    if (!fichier) return unexpected(ErreurStockage::Introuvable);
    return programme_en_json(*fichier);
}

std::expected<moteur::Json, ErreurStockage> enregistrer_programme(
    const Hote& hote, const moteur::Programme& programme) {
    const std::string nom = nom_de_fichier(programme.nom);
    // Stored there, the programme would be hidden from the list and overwritten by the
    // next session save.
    if (nom == NOM_SESSION) return unexpected(ErreurStockage::NomReserve);
    const auto dossier = dossier_programmes(hote);
    if (!dossier) return unexpected(dossier.error());
    nettoyer_temporaires(*dossier);
    const auto ecrit = ecrire_programme(chemin_programme(*dossier, nom), programme);
    if (!ecrit) return unexpected(ecrit.error());
    return moteur::Json(nom);
}

std::expected<moteur::Json, ErreurStockage> supprimer_programme(const Hote& hote,
                                                                std::string_view nom) {
    const auto dossier = dossier_programmes(hote);
    if (!dossier) return unexpected(dossier.error());
    const auto fichier = fichier_de_la_liste(*dossier, nom);
    if (!fichier || ::unlink(fichier->c_str()) != 0) return unexpected(ErreurStockage::Suppression);
    return moteur::Json(nullptr);
}

moteur::Json fichier_programme(const Hote& hote, std::string_view nom) {
    std::string fichier = nom_de_fichier(nom);
    bool existe = false;
    const auto racine = hote.dossier_itinerant();
    if (racine && !racine->empty() && fichier != NOM_SESSION) {
        // Any entry a save would meet counts, a dangling link or a folder included.
        const fs::path chemin = chemin_programme(chemin_dossier_programmes(*racine), fichier);
        std::error_code erreur;
        existe = fs::exists(fs::symlink_status(chemin, erreur));
    }
    return {{"fichier", std::move(fichier)}, {"existe", existe}};
}

// ---------------------------------------------------------------- import and export

std::expected<moteur::Json, ErreurStockage> importer_fichier(const fs::path& chemin) {
    if (!est_chemin_de_dialogue(chemin)) return unexpected(ErreurStockage::FichierIllisible);
    return programme_en_json(chemin);
}

std::expected<moteur::Json, ErreurStockage> exporter_fichier(const fs::path& chemin,
                                                             const moteur::Programme& programme) {
    if (!est_chemin_de_dialogue(chemin)) return unexpected(ErreurStockage::Enregistrement);
    const auto ecrit = ecrire_programme(chemin, programme);
    if (!ecrit) return unexpected(ecrit.error());
    return moteur::Json(nullptr);
}

}  // namespace noyau
