#include "stockage.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <random>
#include <system_error>
#include <utility>

#include "moteur/texte.hpp"
#include "session_en_attente.hpp"

namespace noyau {

namespace fs = std::filesystem;
using std::unexpected;

namespace {

constexpr std::string_view EXTENSION = "json";
constexpr std::string_view SESSION = "_session";

// A path from UTF-8 text (names and paths coming from the page).
fs::path chemin_utf8(std::string_view texte) {
    return fs::path(std::u8string(texte.begin(), texte.end()));
}

// The session file of a programmes folder.
fs::path fichier_session(const fs::path& dossier) {
    return dossier / (std::string(SESSION) + ".json");
}

fs::path fichier_du_nom(const fs::path& dossier, std::string_view nom) {
    return dossier / chemin_utf8(nom_de_fichier(nom) + ".json");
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
        fs::path exact = dossier / chemin_utf8(std::string(nom) + ".json");
        std::error_code erreur;
        if (fs::exists(fs::symlink_status(exact, erreur))) return exact;
    }
    if (!moteur::est_utf8_valide(nom) || nom.find("\uFFFD") != std::string_view::npos)
        return std::nullopt;
    return fichier_du_nom(dossier, nom);
}

// A path a dialog can give: absolute, and whole (a NUL byte would cut it in the system).
bool est_chemin_de_dialogue(const fs::path& chemin) {
    return chemin.is_absolute() && chemin.native().find('\0') == fs::path::string_type::npos;
}

// Closes a descriptor on every path out of a function.
class Descripteur {
  public:
    explicit Descripteur(int fd) : fd_(fd) {}
    Descripteur(const Descripteur&) = delete;
    Descripteur& operator=(const Descripteur&) = delete;
    ~Descripteur() {
        if (fd_ >= 0) ::close(fd_);
    }
    [[nodiscard]] int get() const { return fd_; }
    // Closes now and tells whether the close succeeded (it can report a late write error).
    [[nodiscard]] bool fermer() { return ::close(std::exchange(fd_, -1)) == 0; }

  private:
    int fd_;
};

std::expected<std::string, ErreurStockage> lire_octets(const fs::path& chemin) {
    // O_NONBLOCK so that opening a FIFO does not wait for a writer; only regular files pass.
    Descripteur fd(::open(chemin.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    // Gone (deleted by another program, or a link to nothing) is told apart from unreadable.
    if (fd.get() < 0 && errno == ENOENT) return unexpected(ErreurStockage::Introuvable);
    struct stat etat {};
    if (fd.get() < 0 || ::fstat(fd.get(), &etat) != 0 || !S_ISREG(etat.st_mode) ||
        static_cast<std::uintmax_t>(etat.st_size) > TAILLE_MAX_FICHIER)
        return unexpected(ErreurStockage::FichierIllisible);
    // The file may have grown since fstat: its size is checked again once read.
    auto octets = lire_au_plus(fd.get(), TAILLE_MAX_FICHIER);
    if (!octets || octets->size() > TAILLE_MAX_FICHIER)
        return unexpected(ErreurStockage::FichierIllisible);
    return std::move(*octets);
}

}  // namespace

std::optional<std::string> lire_au_plus(int fd, std::size_t max) {
    std::string octets;
    char tampon[65536];
    while (octets.size() <= max) {
        const std::size_t voulu = std::min(sizeof tampon, max + 1 - octets.size());
        const ssize_t n = ::read(fd, tampon, voulu);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        octets.append(tampon, static_cast<std::size_t>(n));
    }
    return octets;
}

namespace {

bool ecrire_tout(int fd, std::string_view texte) {
    while (!texte.empty()) {
        const ssize_t n = ::write(fd, texte.data(), texte.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        texte.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

constexpr std::string_view PREFIXE_TEMPORAIRE = ".lumivane-";
constexpr std::string_view SUFFIXE_TEMPORAIRE = ".tmp";
// A temporary file this old belongs to no write under way: writes take milliseconds.
constexpr std::time_t AGE_TEMPORAIRE_ABANDONNE = 60;

// A new, empty file of that folder with a name that cannot be listed as a programme
// (a leading dot and the extension "tmp"), created with the usual permissions.
std::pair<int, fs::path> creer_temporaire(const fs::path& dossier) {
    std::random_device alea;
    for (int essai = 0; essai < 100; ++essai) {
        char suffixe[9];
        std::snprintf(suffixe, sizeof suffixe, "%08x", static_cast<unsigned>(alea()));
        fs::path chemin =
            dossier / (std::string(PREFIXE_TEMPORAIRE) + suffixe + std::string(SUFFIXE_TEMPORAIRE));
        const int fd = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return {fd, std::move(chemin)};
        if (errno != EEXIST) break;
    }
    return {-1, {}};
}

void synchroniser_dossier(const fs::path& dossier) {
    Descripteur fd(::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) (void)::fsync(fd.get());
}

enum class Remplacement { Fait, SansTemporaire, Echec };

// Replaces `cible` (not a link: the rename replaces the name itself) by a complete new
// file of the same folder, with the permissions `ancien` had when it was a regular file,
// the owner's right to read added: a programme just saved must open again (a file of
// mode 000 becomes 0400). On failure the file is left as it was.
Remplacement remplacer(const fs::path& cible, std::string_view texte, const struct stat* ancien) {
    fs::path dossier = cible.parent_path();
    if (dossier.empty()) dossier = ".";
    auto [fd_brut, temporaire] = creer_temporaire(dossier);
    if (fd_brut < 0) return Remplacement::SansTemporaire;
    Descripteur fd(fd_brut);
    if (ancien != nullptr && S_ISREG(ancien->st_mode))
        (void)::fchmod(fd.get(), (ancien->st_mode & 07777) | S_IRUSR);
    const bool ecrit = ecrire_tout(fd.get(), texte) && ::fsync(fd.get()) == 0 && fd.fermer() &&
                       ::rename(temporaire.c_str(), cible.c_str()) == 0;
    if (!ecrit) {
        ::unlink(temporaire.c_str());
        return Remplacement::Echec;
    }
    synchroniser_dossier(dossier);
    return Remplacement::Fait;
}

// The path of the regular file an open descriptor designates, when the system can tell
// and that path still names the same file (not a link).
std::optional<fs::path> chemin_du_descripteur(int fd, const struct stat& ouvert) {
    std::string lien(4096, '\0');
    const std::string source = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(source.c_str(), lien.data(), lien.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= lien.size()) return std::nullopt;
    lien.resize(static_cast<std::size_t>(n));
    fs::path chemin(lien);
    struct stat etat {};
    if (!chemin.is_absolute() || ::lstat(chemin.c_str(), &etat) != 0 || !S_ISREG(etat.st_mode) ||
        etat.st_dev != ouvert.st_dev || etat.st_ino != ouvert.st_ino)
        return std::nullopt;
    return chemin;
}

// A write to a path that is a symbolic link. The kernel opens it, following the link
// under its own rules (the protection of links in shared sticky folders included) and
// checking that the user may read and write the file (a programme saved where it could
// not be opened again would be lost); that file is then replaced whole, or written in
// place as an ordinary program would when its folder takes no new file.
bool ecrire_par_le_lien(const fs::path& lien, std::string_view texte) {
    Descripteur fd(
        ::open(lien.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666));
    struct stat ouvert {};
    if (fd.get() < 0 || ::fstat(fd.get(), &ouvert) != 0 || !S_ISREG(ouvert.st_mode)) return false;
    if (const auto cible = chemin_du_descripteur(fd.get(), ouvert)) {
        const Remplacement fait = remplacer(*cible, texte, &ouvert);
        if (fait != Remplacement::SansTemporaire) return fait == Remplacement::Fait;
    }
    return ::ftruncate(fd.get(), 0) == 0 && ecrire_tout(fd.get(), texte) &&
           ::fsync(fd.get()) == 0 && fd.fermer();
}

moteur::Json en_json(const std::vector<std::string>& noms) {
    moteur::Json tableau = moteur::Json::array();
    for (const auto& nom : noms) tableau.push_back(nom);
    return tableau;
}

}  // namespace

std::string_view phrase(ErreurStockage erreur) {
    switch (erreur) {
        case ErreurStockage::DossierIntrouvable:
            return "Dossier de l'application introuvable.";
        case ErreurStockage::CreationDossier:
            return "Impossible de créer le dossier des programmes.";
        case ErreurStockage::LectureDossier:
            return "Lecture des programmes impossible.";
        case ErreurStockage::Introuvable:
            return "Fichier introuvable.";
        case ErreurStockage::FichierIllisible:
            return "Fichier illisible.";
        case ErreurStockage::PasUnProgramme:
            return "Ce fichier n'est pas un programme Lumivane LED Badge.";
        case ErreurStockage::Enregistrement:
            return "Enregistrement impossible.";
        case ErreurStockage::Suppression:
            return "Suppression impossible.";
        case ErreurStockage::NomReserve:
            return "Ce nom est réservé par l'application : choisissez un autre nom.";
    }
    return "Enregistrement impossible.";
}

std::expected<fs::path, ErreurStockage> dossier_programmes(const Hote& hote) {
    const auto racine = hote.dossier_itinerant();
    if (!racine || racine->empty()) return unexpected(ErreurStockage::DossierIntrouvable);
    fs::path dossier = *racine / "programmes";
    std::error_code erreur;
    fs::create_directories(dossier, erreur);
    if (erreur || !fs::is_directory(dossier, erreur))
        return unexpected(ErreurStockage::CreationDossier);
    return dossier;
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
    if (debut == std::u32string::npos) return "Sans nom";
    const auto fin = caracteres.find_last_not_of(U' ');
    return moteur::encoder_utf8(std::u32string_view(caracteres).substr(debut, fin - debut + 1));
}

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
    const std::string texte = moteur::ecrire_fichier(programme);
    struct stat ancien {};
    const bool existe = ::lstat(chemin.c_str(), &ancien) == 0;
    // A link is written through, as an ordinary write would, not replaced by a file.
    const bool ecrit =
        existe && S_ISLNK(ancien.st_mode)
            ? ecrire_par_le_lien(chemin, texte)
            : remplacer(chemin, texte, existe ? &ancien : nullptr) == Remplacement::Fait;
    if (!ecrit) return unexpected(ErreurStockage::Enregistrement);
    return {};
}

void nettoyer_temporaires(const fs::path& dossier) {
    // One descriptor for the listing and for the entries' checks and removals.
    DIR* flux = ::opendir(dossier.c_str());
    if (flux == nullptr) return;
    const int fd = ::dirfd(flux);
    const std::time_t limite = std::time(nullptr) - AGE_TEMPORAIRE_ABANDONNE;
    while (const dirent* entree = ::readdir(flux)) {
        const std::string_view nom = entree->d_name;
        if (!nom.starts_with(PREFIXE_TEMPORAIRE) || !nom.ends_with(SUFFIXE_TEMPORAIRE)) continue;
        struct stat etat {};
        if (::fstatat(fd, entree->d_name, &etat, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(etat.st_mode) && etat.st_mtime < limite)
            (void)::unlinkat(fd, entree->d_name, 0);
    }
    ::closedir(flux);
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

std::expected<std::vector<std::string>, ErreurStockage> lister_dossier(const fs::path& dossier) {
    DIR* flux = ::opendir(dossier.c_str());
    if (flux == nullptr) return unexpected(ErreurStockage::LectureDossier);
    const int fd = ::dirfd(flux);
    std::vector<std::pair<std::string, std::string>> entrees;  // (lower-case form, name)
    while (const dirent* entree = ::readdir(flux)) {
        const std::string_view nom_brut = entree->d_name;
        const auto point = nom_brut.rfind('.');
        if (point == std::string_view::npos || nom_brut.substr(point + 1) != EXTENSION) continue;
        // ".json" alone has no name to show, and no programme name maps to it.
        if (point == 0) continue;
        std::string nom(nom_brut.substr(0, point));
        // Shown with U+FFFD, such a name could be neither opened nor deleted.
        if (!moteur::est_utf8_valide(nom) || nom == SESSION) continue;
        // Only what can be opened as a programme: a regular file, or a link to one.
        struct stat etat {};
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

namespace {

// A programme file as the commands answer it: read, normalised, in its JSON form.
std::expected<moteur::Json, ErreurStockage> programme_en_json(const fs::path& chemin) {
    const auto programme = lire_programme(chemin);
    if (!programme) return unexpected(programme.error());
    return moteur::vers_json(*programme);
}

}  // namespace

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
    if (nom == SESSION) return unexpected(ErreurStockage::NomReserve);
    const auto dossier = dossier_programmes(hote);
    if (!dossier) return unexpected(dossier.error());
    nettoyer_temporaires(*dossier);
    const auto ecrit = ecrire_programme(*dossier / chemin_utf8(nom + ".json"), programme);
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
    if (racine && !racine->empty() && fichier != SESSION) {
        // Any entry a save would meet counts, a dangling link or a folder included.
        const fs::path chemin = *racine / "programmes" / chemin_utf8(fichier + ".json");
        std::error_code erreur;
        existe = fs::exists(fs::symlink_status(chemin, erreur));
    }
    return {{"fichier", std::move(fichier)}, {"existe", existe}};
}

namespace {

// Enough names for every session put aside in one second, with room to spare.
constexpr int RANGS_MIS_DE_COTE = 1000;

// "_session (illisible AAAA-MM-JJ HH.MM.SS).json", " <rang>" before the parenthesis
// from the second on.
std::string nom_mis_de_cote(std::time_t maintenant, int rang) {
    std::tm local{};
    char date[32] = "";
    if (::localtime_r(&maintenant, &local) != nullptr)
        (void)std::strftime(date, sizeof date, "%Y-%m-%d %H.%M.%S", &local);
    std::string nom = std::string(SESSION) + " (illisible " + date;
    if (rang > 1) nom += " " + std::to_string(rang);
    return nom + ").json";
}

// Renames without ever replacing an entry; 0, or the error (EEXIST when `vers` is taken).
int renommer_sans_remplacer(const fs::path& de, const fs::path& vers) {
    if (::renameat2(AT_FDCWD, de.c_str(), AT_FDCWD, vers.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system (or kernel) without the flag: a check, then a rename; another program
    // would have to take that very name in between.
    struct stat etat {};
    if (::lstat(vers.c_str(), &etat) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return ::rename(de.c_str(), vers.c_str()) == 0 ? 0 : errno;
}

// A path as text for a sentence: UTF-8, any other byte shown as U+FFFD.
std::string chemin_affiche(const fs::path& chemin) {
    return moteur::encoder_utf8(moteur::decoder_utf8(chemin.native()));
}

}  // namespace

EtatSession mettre_session_de_cote(const fs::path& dossier, std::time_t maintenant) {
    const fs::path session = fichier_session(dossier);
    struct stat etat {};
    if (::lstat(session.c_str(), &etat) != 0 && errno == ENOENT) return {};
    auto programme = lire_programme(session);
    if (programme) return {EtatSession::Cas::Lisible, std::move(*programme), {}};
    for (int rang = 1; rang <= RANGS_MIS_DE_COTE; ++rang) {
        fs::path ailleurs = dossier / nom_mis_de_cote(maintenant, rang);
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
    const std::string chemin = "« " + chemin_affiche(session.chemin) + " »";
    if (session.cas == EtatSession::Cas::MiseDeCote)
        return unexpected(
            "La session enregistrée n'a pas pu être lue : elle a été mise de côté dans " + chemin +
            ". Le travail repart d'un programme vide.");
    return unexpected(
        "La session enregistrée n'a pas pu être lue ni mise de côté : elle reste dans " + chemin +
        " et ne sera pas remplacée.");
}

std::expected<std::optional<moteur::Programme>, ErreurStockage> lire_session(const Hote& hote) {
    const auto racine = hote.dossier_itinerant();
    if (!racine || racine->empty()) return unexpected(ErreurStockage::DossierIntrouvable);
    auto session = lire_programme(fichier_session(*racine / "programmes"));
    if (!session && session.error() == ErreurStockage::Introuvable) return std::nullopt;
    if (!session) return unexpected(session.error());
    return std::move(*session);
}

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

namespace {

// The table decodes every listed argument before a body runs; a body that still finds
// none answers with a short internal text instead of reading an empty value.
constexpr std::string_view SANS_PROGRAMME = "argument « programme » absent";

Resultat en_resultat(std::expected<moteur::Json, ErreurStockage> r) {
    if (!r) return unexpected(std::string(phrase(r.error())));
    return std::move(*r);
}

void ajouter(TableCommandes& table, std::string nom, std::vector<Argument> arguments, Corps corps) {
    table.ajouter(std::move(nom),
                  Commande{Execution::Immediate, std::move(arguments), std::move(corps)});
}

}  // namespace

void ajouter_commandes_stockage(TableCommandes& table) {
    ajouter(table, "lister_programmes", {},
            [](const Arguments&, Contexte& c) { return en_resultat(lister_programmes(c.hote)); });
    ajouter(table, "charger_programme", {Argument::Nom}, [](const Arguments& a, Contexte& c) {
        return en_resultat(charger_programme(c.hote, a.nom));
    });
    ajouter(table, "enregistrer_programme", {Argument::Programme},
            [](const Arguments& a, Contexte& c) {
                if (!a.programme) return Resultat(unexpected(std::string(SANS_PROGRAMME)));
                return en_resultat(enregistrer_programme(c.hote, *a.programme));
            });
    ajouter(table, "supprimer_programme", {Argument::Nom}, [](const Arguments& a, Contexte& c) {
        return en_resultat(supprimer_programme(c.hote, a.nom));
    });
    ajouter(table, "fichier_programme", {Argument::Nom}, [](const Arguments& a, Contexte& c) {
        return Resultat(fichier_programme(c.hote, a.nom));
    });
    ajouter(table, "sauver_session", {Argument::Programme}, [](const Arguments& a, Contexte& c) {
        if (!a.programme) return Resultat(unexpected(std::string(SANS_PROGRAMME)));
        auto ecrit = sauver_session(c.hote, *a.programme);
        // The page saves its latest programme: written, nothing is left for the close;
        // refused, the close tries again.
        if (c.session != nullptr) {
            if (ecrit)
                c.session->oublier();
            else
                c.session->retenir(*a.programme);
        }
        return en_resultat(std::move(ecrit));
    });
    ajouter(table, "charger_session", {},
            [](const Arguments&, Contexte& c) -> Resultat { return charger_session(c.hote); });
    ajouter(table, "importer_fichier", {Argument::Chemin}, [](const Arguments& a, Contexte&) {
        return en_resultat(importer_fichier(chemin_utf8(a.chemin)));
    });
    ajouter(table, "exporter_fichier", {Argument::Chemin, Argument::Programme},
            [](const Arguments& a, Contexte&) {
                if (!a.programme) return Resultat(unexpected(std::string(SANS_PROGRAMME)));
                return en_resultat(exporter_fichier(chemin_utf8(a.chemin), *a.programme));
            });
}

}  // namespace noyau
