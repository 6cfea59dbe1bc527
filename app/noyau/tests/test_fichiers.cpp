// The file layer: bounded reads of the kinds of file each reader takes, whole writes,
// replacements that leave either the old file or the new one (through links as an
// ordinary write goes), renames that never replace, and the clean-up of temporaries.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "fichiers.hpp"
#include "fichiers_essai.hpp"

namespace noyau {
namespace {

namespace fs = std::filesystem;

using essai::contenu_dossier;
using essai::ecrire_texte;
using essai::lire_texte;

std::uintmax_t inoeud(const fs::path& chemin) {
    struct stat etat{};
    if (::lstat(chemin.c_str(), &etat) != 0) return 0;
    return etat.st_ino;
}

// A fresh folder for each test, removed afterwards whatever its permissions became.
class Fichiers : public ::testing::Test {
  protected:
    Fichiers() {
        std::string modele = (fs::temp_directory_path() / "lumivane-fichiers-XXXXXX").string();
        if (::mkdtemp(modele.data()) == nullptr) throw std::runtime_error("mkdtemp");
        racine_ = modele;
    }
    ~Fichiers() override {
        std::error_code erreur;
        for (const auto& entree : fs::recursive_directory_iterator(racine_, erreur))
            if (!entree.is_symlink())
                fs::permissions(entree.path(), fs::perms::owner_all, fs::perm_options::add, erreur);
        fs::permissions(racine_, fs::perms::owner_all, fs::perm_options::add, erreur);
        fs::remove_all(racine_, erreur);
    }
    [[nodiscard]] const fs::path& racine() const { return racine_; }

  private:
    fs::path racine_;
};

// ---------------------------------------------------------------- descriptors

TEST_F(Fichiers, LireAuPlusSArreteUnOctetApresLeMaximum) {
    int tube[2];
    ASSERT_EQ(::pipe(tube), 0);
    ASSERT_TRUE(ecrire_tout(tube[1], "0123456789"));
    ::close(tube[1]);
    Descripteur lecture(tube[0]);
    // One byte past the maximum tells "too much" without reading the rest.
    EXPECT_EQ(lire_au_plus(lecture.get(), 4), "01234");
    EXPECT_EQ(lire_au_plus(lecture.get(), 10), "56789");
    EXPECT_EQ(lire_au_plus(lecture.get(), 10), "");  // the end
    EXPECT_EQ(lire_au_plus(-1, 10), std::nullopt);
    // A folder opens but cannot be read.
    Descripteur dossier(::open(racine().c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_GE(dossier.get(), 0);
    EXPECT_EQ(lire_au_plus(dossier.get(), 10), std::nullopt);
}

TEST_F(Fichiers, EcrireToutEcritToutOuDitLEchec) {
    const auto chemin = racine() / "f";
    const std::string gros(300'000, 'x');  // more than one write may take on a pipe
    {
        Descripteur fd(::open(chemin.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        ASSERT_TRUE(ecrire_tout(fd.get(), gros));
        EXPECT_TRUE(fd.fermer());
    }
    EXPECT_EQ(lire_texte(chemin), gros);
    Descripteur lecture_seule(::open(chemin.c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_FALSE(ecrire_tout(lecture_seule.get(), "y"));
    EXPECT_FALSE(ecrire_tout(-1, "y"));
    EXPECT_TRUE(ecrire_tout(-1, ""));  // nothing to write, nothing written
    EXPECT_EQ(lire_texte(chemin), gros);
}

// ---------------------------------------------------------------- reading files

TEST_F(Fichiers, LectureDesFichiersOrdinaires) {
    constexpr std::size_t MAX = 16;
    const struct {
        const char* cas;
        std::function<void(const fs::path&)> preparer;
        std::expected<std::string, ErreurLecture> attendu;
    } cas[] = {
        {"fichier", [](const fs::path& p) { ecrire_texte(p, "abc"); }, "abc"},
        {"vide", [](const fs::path& p) { ecrire_texte(p, ""); }, ""},
        {"taille maximale", [](const fs::path& p) { ecrire_texte(p, std::string(MAX, 'a')); },
         std::string(MAX, 'a')},
        {"un octet de trop", [](const fs::path& p) { ecrire_texte(p, std::string(MAX + 1, 'a')); },
         std::unexpected(ErreurLecture::TropGros)},
        {"lien vers un fichier",
         [](const fs::path& p) {
             ecrire_texte(p.string() + ".vise", "lié");
             fs::create_symlink(p.string() + ".vise", p);
         },
         "lié"},
        {"absent", [](const fs::path&) {}, std::unexpected(ErreurLecture::Absent)},
        {"lien vers rien",
         [](const fs::path& p) { fs::create_symlink(p.string() + ".nulle-part", p); },
         std::unexpected(ErreurLecture::Absent)},
        {"dossier", [](const fs::path& p) { fs::create_directory(p); },
         std::unexpected(ErreurLecture::Illisible)},
        // Without a writer, an ordinary open would wait for ever.
        {"tube nommé", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         std::unexpected(ErreurLecture::Illisible)},
        {"périphérique", [](const fs::path& p) { fs::create_symlink("/dev/null", p); },
         std::unexpected(ErreurLecture::Illisible)},
    };
    int numero = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        const auto chemin = racine() / ("cas" + std::to_string(++numero));
        c.preparer(chemin);
        EXPECT_EQ(lire_fichier(chemin, MAX), c.attendu);
        EXPECT_EQ(lire_fichier(chemin, MAX, Lecture::Ordinaire), c.attendu);
    }
    // The superuser reads any file: only another user can meet one closed to reading.
    if (::geteuid() != 0) {
        ecrire_texte(racine() / "secret", "secret");
        fs::permissions(racine() / "secret", fs::perms::owner_write);
        EXPECT_EQ(lire_fichier(racine() / "secret", MAX),
                  std::unexpected(ErreurLecture::Illisible));
    }
}

// Writes `texte` into the FIFO once a reader opens it, then closes it.
std::thread ecrivain(const fs::path& tube, std::string texte) {
    return std::thread([tube, texte = std::move(texte)] {
        Descripteur fd(::open(tube.c_str(), O_WRONLY | O_CLOEXEC));
        if (fd.get() >= 0) (void)ecrire_tout(fd.get(), texte);
    });
}

TEST_F(Fichiers, LectureAvecTubesAttendLEcrivainCommeCat) {
    constexpr std::size_t MAX = 16;
    const struct {
        const char* cas;
        std::string texte;
        std::expected<std::string, ErreurLecture> attendu;
    } cas[] = {
        {"court", "#.#\n.#.\n", "#.#\n.#.\n"},
        {"taille maximale", std::string(MAX, '.'), std::string(MAX, '.')},
        {"un octet de trop", std::string(MAX + 1, '.'), std::unexpected(ErreurLecture::TropGros)},
    };
    int numero = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        const auto tube = racine() / ("tube" + std::to_string(++numero));
        ASSERT_EQ(::mkfifo(tube.c_str(), 0600), 0);
        std::thread fil = ecrivain(tube, c.texte);
        EXPECT_EQ(lire_fichier(tube, MAX, Lecture::AvecTubes), c.attendu);
        fil.join();
    }
    // A regular file is read as in the other mode; folders and devices stay unreadable.
    ecrire_texte(racine() / "f", "abc");
    EXPECT_EQ(lire_fichier(racine() / "f", MAX, Lecture::AvecTubes), "abc");
    EXPECT_EQ(lire_fichier(racine() / "absent", MAX, Lecture::AvecTubes),
              std::unexpected(ErreurLecture::Absent));
    for (const fs::path& refuse : {racine(), fs::path("/dev/null")})
        EXPECT_EQ(lire_fichier(refuse, MAX, Lecture::AvecTubes),
                  std::unexpected(ErreurLecture::Illisible))
            << refuse;
}

// ---------------------------------------------------------------- replacing files

TEST_F(Fichiers, RemplacerCreeOuRemplaceEnEntier) {
    const auto fichier = racine() / "Salon.json";
    const mode_t masque = ::umask(022);
    ASSERT_TRUE(remplacer_fichier(fichier, "premier"));
    ::umask(masque);
    EXPECT_EQ(lire_texte(fichier), "premier");
    struct stat etat{};
    ASSERT_EQ(::stat(fichier.c_str(), &etat), 0);
    EXPECT_EQ(etat.st_mode & 07777, 0644u);

    // A new file takes the name: the old one is never half overwritten.
    fs::permissions(fichier,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const auto avant = inoeud(fichier);
    ASSERT_TRUE(remplacer_fichier(fichier, "second"));
    EXPECT_EQ(lire_texte(fichier), "second");
    EXPECT_NE(inoeud(fichier), avant);
    ASSERT_EQ(::stat(fichier.c_str(), &etat), 0);
    EXPECT_EQ(etat.st_mode & 07777, 0640u);
    EXPECT_EQ(contenu_dossier(racine()), std::set<std::string>{"Salon.json"});

    // The folder must exist: none is created.
    EXPECT_FALSE(remplacer_fichier(racine() / "absent" / "p.json", "x"));
    EXPECT_FALSE(fs::exists(racine() / "absent"));
}

// ---------------------------------------------------------------- renames and clean-up

TEST_F(Fichiers, RenommerSansJamaisRemplacer) {
    ecrire_texte(racine() / "de", "de");
    ecrire_texte(racine() / "pris", "pris");
    EXPECT_EQ(renommer_sans_remplacer(racine() / "de", racine() / "pris"), EEXIST);
    EXPECT_EQ(lire_texte(racine() / "de"), "de");
    EXPECT_EQ(lire_texte(racine() / "pris"), "pris");
    // A dangling link is an entry too.
    fs::create_symlink(racine() / "nulle part", racine() / "pendant");
    EXPECT_EQ(renommer_sans_remplacer(racine() / "de", racine() / "pendant"), EEXIST);
    EXPECT_TRUE(fs::is_symlink(racine() / "pendant"));

    EXPECT_EQ(renommer_sans_remplacer(racine() / "de", racine() / "libre"), 0);
    EXPECT_EQ(lire_texte(racine() / "libre"), "de");
    EXPECT_EQ(renommer_sans_remplacer(racine() / "de", racine() / "autre"), ENOENT);
    EXPECT_EQ(contenu_dossier(racine()), (std::set<std::string>{"libre", "pendant", "pris"}));
}

TEST_F(Fichiers, NettoyerNeRetireQueLesTemporairesAbandonnes) {
    // The entry's own time, a link's included (not its target's).
    const auto dater = [](const fs::path& chemin, std::chrono::seconds age) {
        const timespec quand{std::time(nullptr) - age.count(), 0};
        const timespec temps[2] = {quand, quand};
        ASSERT_EQ(::utimensat(AT_FDCWD, chemin.c_str(), temps, AT_SYMLINK_NOFOLLOW), 0) << chemin;
    };
    const auto vieux = std::chrono::minutes(2);
    const struct {
        const char* nom;
        std::function<void(const fs::path&)> creer;
        std::chrono::seconds age;
        bool garde;
    } cas[] = {
        {".lumivane-0a1b2c3d.tmp", [](const fs::path& p) { ecrire_texte(p, "{\"nom\": \"in"); },
         vieux, false},
        // Fresh: may be a write under way in another process.
        {".lumivane-0000000a.tmp", [](const fs::path& p) { ecrire_texte(p, ""); },
         std::chrono::seconds(20), true},
        {"notes.tmp", [](const fs::path& p) { ecrire_texte(p, ""); }, vieux, true},
        {".lumivane-b.json", [](const fs::path& p) { ecrire_texte(p, ""); }, vieux, true},
        {".lumivane-dossier.tmp", [](const fs::path& p) { fs::create_directory(p); }, vieux, true},
        {".lumivane-lien.tmp",
         [this](const fs::path& p) { fs::create_symlink(racine() / "notes.tmp", p); }, vieux, true},
    };
    std::set<std::string> gardes;
    for (const auto& c : cas) {
        const auto chemin = racine() / c.nom;
        c.creer(chemin);
        dater(chemin, c.age);
        if (c.garde) gardes.insert(c.nom);
    }
    nettoyer_temporaires(racine());
    EXPECT_EQ(contenu_dossier(racine()), gardes);
    nettoyer_temporaires(racine() / "absent");  // nothing to clean, nothing created
    EXPECT_FALSE(fs::exists(racine() / "absent"));
}

}  // namespace
}  // namespace noyau
