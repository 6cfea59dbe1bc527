#include "fichiers.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <random>

namespace noyau {

namespace fs = std::filesystem;
using std::unexpected;

Descripteur::~Descripteur() {
    if (fd_ >= 0) ::close(fd_);
}

bool Descripteur::fermer() {
    return ::close(std::exchange(fd_, -1)) == 0;
}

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

bool ecrire_tout(int fd, std::string_view texte) {
    while (!texte.empty()) {
        const ssize_t n = ::write(fd, texte.data(), texte.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        texte.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

namespace {

int ouvrir_en_lecture(const fs::path& chemin, Lecture lecture) {
    // O_NONBLOCK so that opening a FIFO does not wait for a writer when only regular files
    // pass; with pipes, the open waits as `cat`'s would.
    const int drapeaux =
        O_RDONLY | O_CLOEXEC | O_NOCTTY | (lecture == Lecture::Ordinaire ? O_NONBLOCK : 0);
    int fd;
    do {
        fd = ::open(chemin.c_str(), drapeaux);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool sorte_prise(const struct stat& etat, Lecture lecture) {
    return S_ISREG(etat.st_mode) || (lecture == Lecture::AvecTubes && S_ISFIFO(etat.st_mode));
}

}  // namespace

std::expected<std::string, ErreurLecture> lire_fichier(const fs::path& chemin, std::size_t max,
                                                       Lecture lecture) {
    Descripteur fd(ouvrir_en_lecture(chemin, lecture));
    // Gone (deleted by another program, or a link to nothing) is told apart from unreadable.
    if (fd.get() < 0 && errno == ENOENT) return unexpected(ErreurLecture::Absent);
    struct stat etat{};
    if (fd.get() < 0 || ::fstat(fd.get(), &etat) != 0 || !sorte_prise(etat, lecture))
        return unexpected(ErreurLecture::Illisible);
    if (S_ISREG(etat.st_mode) && static_cast<std::uintmax_t>(etat.st_size) > max)
        return unexpected(ErreurLecture::TropGros);
    // A file may have grown since fstat, and a pipe tells no size: checked again once read.
    auto octets = lire_au_plus(fd.get(), max);
    if (!octets) return unexpected(ErreurLecture::Illisible);
    if (octets->size() > max) return unexpected(ErreurLecture::TropGros);
    return std::move(*octets);
}

namespace {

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

enum class Remplacement { Fait, SansTemporaire, Echec };

// Replaces `cible` (not a link: the rename replaces the name itself) by a complete new
// file of the same folder, with the permissions `ancien` had when it was a regular file,
// the owner's right to read added. On failure the file is left as it was.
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
    struct stat etat{};
    if (!chemin.is_absolute() || ::lstat(chemin.c_str(), &etat) != 0 || !S_ISREG(etat.st_mode) ||
        etat.st_dev != ouvert.st_dev || etat.st_ino != ouvert.st_ino)
        return std::nullopt;
    return chemin;
}

// A write to a path that is a symbolic link. The kernel opens it, following the link
// under its own rules (the protection of links in shared sticky folders included) and
// checking that the user may read and write the file; that file is then replaced whole,
// or written in place as an ordinary program would when its folder takes no new file.
bool ecrire_par_le_lien(const fs::path& lien, std::string_view texte) {
    Descripteur fd(
        ::open(lien.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666));
    struct stat ouvert{};
    if (fd.get() < 0 || ::fstat(fd.get(), &ouvert) != 0 || !S_ISREG(ouvert.st_mode)) return false;
    if (const auto cible = chemin_du_descripteur(fd.get(), ouvert)) {
        const Remplacement fait = remplacer(*cible, texte, &ouvert);
        if (fait != Remplacement::SansTemporaire) return fait == Remplacement::Fait;
    }
    return ::ftruncate(fd.get(), 0) == 0 && ecrire_tout(fd.get(), texte) &&
           ::fsync(fd.get()) == 0 && fd.fermer();
}

}  // namespace

bool remplacer_fichier(const fs::path& chemin, std::string_view texte) {
    struct stat ancien{};
    const bool existe = ::lstat(chemin.c_str(), &ancien) == 0;
    // A link is written through, as an ordinary write would, not replaced by a file.
    if (existe && S_ISLNK(ancien.st_mode)) return ecrire_par_le_lien(chemin, texte);
    return remplacer(chemin, texte, existe ? &ancien : nullptr) == Remplacement::Fait;
}

void synchroniser_dossier(const fs::path& dossier) {
    Descripteur fd(::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) (void)::fsync(fd.get());
}

int renommer_sans_remplacer(const fs::path& de, const fs::path& vers) {
    if (::renameat2(AT_FDCWD, de.c_str(), AT_FDCWD, vers.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system (or kernel) without the flag: a check, then a rename; another program
    // would have to take that very name in between.
    struct stat etat{};
    if (::lstat(vers.c_str(), &etat) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return ::rename(de.c_str(), vers.c_str()) == 0 ? 0 : errno;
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
        struct stat etat{};
        if (::fstatat(fd, entree->d_name, &etat, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(etat.st_mode) && etat.st_mtime < limite)
            (void)::unlinkat(fd, entree->d_name, 0);
    }
    ::closedir(flux);
}

std::expected<Descripteur, RefusVerrou> verrouiller(const std::filesystem::path& chemin) {
    Descripteur ouvert(
        ::open(chemin.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0600));
    if (ouvert.get() < 0) return std::unexpected(RefusVerrou::Indisponible);
    int resultat;
    do {
        resultat = ::flock(ouvert.get(), LOCK_EX | LOCK_NB);
    } while (resultat != 0 && errno == EINTR);
    if (resultat == 0) return ouvert;
    return std::unexpected(errno == EWOULDBLOCK ? RefusVerrou::Occupe : RefusVerrou::Indisponible);
}

}  // namespace noyau
