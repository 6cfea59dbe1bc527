#include "stockage.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>
#include <system_error>
#include <utility>

#include "fichiers.hpp"
#include "moteur/texte.hpp"
#include "phrases.hpp"
#include "session_en_attente.hpp"

namespace noyau {

namespace fs = std::filesystem;
using std::unexpected;

namespace {

// A path from UTF-8 text (names and paths coming from the page).
fs::path chemin_utf8(std::string_view texte) {
    return fs::path(std::u8string(texte.begin(), texte.end()));
}

// The session file of a programmes folder.
fs::path fichier_session(const fs::path& dossier) {
    return chemin_programme(dossier, NOM_SESSION);
}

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

// ---------------------------------------------------------------- names and paths

fs::path chemin_dossier_programmes(const fs::path& racine) {
    return racine / DOSSIER_PROGRAMMES;
}

fs::path chemin_programme(const fs::path& dossier, std::string_view nom) {
    return dossier / chemin_utf8(std::string(nom) + std::string(EXTENSION_PROGRAMME));
}

std::string nom_de_fichier(std::string_view nom) {
    std::u32string caracteres = moteur::decoder_utf8(nom);
    for (char32_t& c : caracteres) {
        const auto point = static_cast<UChar32>(c);
        const bool garde = u_hasBinaryProperty(point, UCHAR_ALPHABETIC) ||
                           u_getIntPropertyValue(point, UCHAR_NUMERIC_TYPE) != U_NT_NONE ||
                           c == U'-' || c == U' ';
        if (!garde) c = U'_';
    }
    const auto debut = caracteres.find_first_not_of(U' ');
    // NON-TRADUIT: a file name, the same whatever the language: saves under it meet
    if (debut == std::u32string::npos) return "Sans nom";
    const auto fin = caracteres.find_last_not_of(U' ');
    return moteur::encoder_utf8(std::u32string_view(caracteres).substr(debut, fin - debut + 1));
}

std::string minuscules(std::string_view texte) {
    UErrorCode etat = U_ZERO_ERROR;
    int32_t longueur = 0;
    std::u16string source(texte.size(), u'\0');
    u_strFromUTF8WithSub(source.data(), static_cast<int32_t>(source.size()), &longueur,
                         texte.data(), static_cast<int32_t>(texte.size()), 0xFFFD, nullptr, &etat);
    if (U_FAILURE(etat)) return std::string(texte);
    source.resize(static_cast<std::size_t>(longueur));

    // The empty locale is the root locale: no Turkish or Lithuanian special casing.
    std::u16string bas(source.size() + 16, u'\0');
    for (int essai = 0; essai < 2; ++essai) {
        etat = U_ZERO_ERROR;
        longueur = u_strToLower(bas.data(), static_cast<int32_t>(bas.size()), source.data(),
                                static_cast<int32_t>(source.size()), "", &etat);
        if (etat != U_BUFFER_OVERFLOW_ERROR) break;
        bas.resize(static_cast<std::size_t>(longueur));
    }
    if (U_FAILURE(etat)) return std::string(texte);
    bas.resize(static_cast<std::size_t>(longueur));

    std::string resultat(bas.size() * 3, '\0');
    etat = U_ZERO_ERROR;
    u_strToUTF8WithSub(resultat.data(), static_cast<int32_t>(resultat.size()), &longueur,
                       bas.data(), static_cast<int32_t>(bas.size()), 0xFFFD, nullptr, &etat);
    if (U_FAILURE(etat)) return std::string(texte);
    resultat.resize(static_cast<std::size_t>(longueur));
    return resultat;
}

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

// ---------------------------------------------------------------- the storage commands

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

// ---------------------------------------------------------------- the session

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

// ---------------------------------------------------------------- the command table

namespace {

Resultat en_resultat(std::expected<moteur::Json, ErreurStockage> r) {
    if (!r) return unexpected(phrase(r.error()));
    return std::move(*r);
}

// Every storage command runs on the interface thread.
template <typename Corps, typename... T>
void ajouter(TableCommandes& table, std::string nom, Corps corps, Argument<T>... arguments) {
    table.ajouter(std::move(nom), commande(Execution::Immediate, std::move(corps), arguments...));
}

}  // namespace

void ajouter_commandes_stockage(TableCommandes& table) {
    ajouter(table, "lister_programmes",
            [](Contexte& c) { return en_resultat(lister_programmes(c.hote)); });
    ajouter(
        table, "charger_programme",
        [](Contexte& c, const std::string& nom) {
            return en_resultat(charger_programme(c.hote, nom));
        },
        argument::nom);
    ajouter(
        table, "enregistrer_programme",
        [](Contexte& c, const moteur::Programme& programme) {
            return en_resultat(enregistrer_programme(c.hote, programme));
        },
        argument::programme);
    ajouter(
        table, "supprimer_programme",
        [](Contexte& c, const std::string& nom) {
            return en_resultat(supprimer_programme(c.hote, nom));
        },
        argument::nom);
    ajouter(
        table, "fichier_programme",
        [](Contexte& c, const std::string& nom) {
            return Resultat(fichier_programme(c.hote, nom));
        },
        argument::nom);
    ajouter(
        table, "sauver_session",
        [](Contexte& c, const moteur::Programme& programme) {
            auto ecrit = sauver_session(c.hote, programme);
            // The page saves its latest programme: written, nothing is left for the close;
            // refused, the close tries again.
            if (c.session != nullptr) {
                if (ecrit)
                    c.session->oublier();
                else
                    c.session->retenir(programme);
            }
            return en_resultat(std::move(ecrit));
        },
        argument::programme);
    ajouter(table, "charger_session",
            [](Contexte& c) -> Resultat { return charger_session(c.hote); });
    ajouter(
        table, "importer_fichier",
        [](Contexte&, const std::string& chemin) {
            return en_resultat(importer_fichier(chemin_utf8(chemin)));
        },
        argument::chemin);
    ajouter(
        table, "exporter_fichier",
        [](Contexte&, const std::string& chemin, const moteur::Programme& programme) {
            return en_resultat(exporter_fichier(chemin_utf8(chemin), programme));
        },
        argument::chemin, argument::programme);
}

}  // namespace noyau
