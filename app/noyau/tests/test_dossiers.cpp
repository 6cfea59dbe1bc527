// The rule of the per-user data folder shared by the window and the command-line tool,
// under the environments a user may start them in.
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "dossiers.hpp"
#include "hote.hpp"

namespace noyau {
namespace {

// Sets or unsets a variable for the life of the object, then puts back what was there.
class Variable {
  public:
    Variable(const char* nom, std::optional<std::string> valeur) : nom_(nom) {
        if (const char* avant = std::getenv(nom)) avant_ = avant;
        if (valeur)
            ::setenv(nom, valeur->c_str(), 1);
        else
            ::unsetenv(nom);
    }
    ~Variable() {
        if (avant_)
            ::setenv(nom_, avant_->c_str(), 1);
        else
            ::unsetenv(nom_);
    }
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

  private:
    const char* nom_;
    std::optional<std::string> avant_;
};

// What the user database gives for this user, as the rule must use it.
std::optional<std::string> donnees_de_la_base() {
    const passwd* entree = ::getpwuid(::getuid());
    if (entree == nullptr || entree->pw_dir == nullptr || entree->pw_dir[0] != '/')
        return std::nullopt;
    return std::string(entree->pw_dir) + "/.local/share/" + IDENTIFIANT;
}

TEST(Dossiers, DossierDeDonneesSelonLEnvironnement) {
    const auto base = donnees_de_la_base();
    const std::string id = IDENTIFIANT;
    const struct {
        const char* nom;
        std::optional<std::string> xdg;
        std::optional<std::string> home;
        std::optional<std::string> attendu;
    } cas[] = {
        {"xdg_absolu", "/srv/donnees", "/home/ada", "/srv/donnees/" + id},
        {"xdg_relatif_ignore", "donnees", "/home/ada", "/home/ada/.local/share/" + id},
        {"xdg_vide_ignore", "", "/home/ada", "/home/ada/.local/share/" + id},
        {"home_vide_base", std::nullopt, "", base},
        {"home_absent_base", std::nullopt, std::nullopt, base},
        {"home_relatif_base", std::nullopt, "maison", base},
        {"home_relatif_xdg_relatif_base", "donnees", "./maison", base},
        // A name in Latin-1: the very bytes, never a re-encoded name.
        {"home_latin1_garde", std::nullopt, "/home/caf\xE9", "/home/caf\xE9/.local/share/" + id},
        {"xdg_latin1_garde", "/d\xE9p\xF4t", "/home/ada", "/d\xE9p\xF4t/" + id},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const Variable xdg("XDG_DATA_HOME", c.xdg);
        const Variable home("HOME", c.home);
        const auto dossier = dossier_donnees();
        ASSERT_EQ(dossier.has_value(), c.attendu.has_value());
        if (dossier) {
            EXPECT_EQ(dossier->native(), *c.attendu);
        }
    }
}

// A runtime folder someone else could write to, or a link anyone could point elsewhere,
// would let another account create the names first: it is ignored.
TEST(Dossiers, DossierDExecutionPriveSeulement) {
    namespace fs = std::filesystem;
    std::string modele = (fs::temp_directory_path() / "lumivane-execution-XXXXXX").string();
    ASSERT_NE(::mkdtemp(modele.data()), nullptr);
    const fs::path racine = modele;
    const auto dossier = [&](const char* nom, mode_t mode) {
        const fs::path chemin = racine / nom;
        fs::create_directory(chemin);
        ::chmod(chemin.c_str(), mode);
        return chemin.string();
    };
    const std::string prive = dossier("prive", 0700);
    const std::string lisible = dossier("lisible", 0755);
    const std::string groupe = dossier("groupe", 0770);
    const std::string public_ = dossier("public", 01777);
    fs::create_directory_symlink(prive, racine / "lien");
    std::ofstream(racine / "fichier") << "pas un dossier";
    // Without the variable: the login manager's folder, when this machine has one for us.
    const std::string connu = "/run/user/" + std::to_string(::getuid());
    struct stat etat{};
    const bool connu_prive = ::lstat(connu.c_str(), &etat) == 0 && S_ISDIR(etat.st_mode) &&
                             etat.st_uid == ::getuid() && (etat.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    const std::optional<std::string> repli = connu_prive ? std::optional(connu) : std::nullopt;
    const struct {
        const char* nom;
        std::optional<std::string> xdg;
        std::optional<std::string> attendu;
    } cas[] = {
        {"prive", prive, prive},
        {"lisible_par_tous", lisible, lisible},
        {"ecrit_par_le_groupe", groupe, std::nullopt},
        {"ecrit_par_tous", public_, std::nullopt},
        {"lien", (racine / "lien").string(), std::nullopt},
        {"fichier", (racine / "fichier").string(), std::nullopt},
        {"absent", (racine / "absent").string(), std::nullopt},
        {"relatif", "prive", repli},
        {"vide", "", repli},
        {"sans_variable", std::nullopt, repli},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const Variable xdg("XDG_RUNTIME_DIR", c.xdg);
        const auto trouve = dossier_execution();
        ASSERT_EQ(trouve.has_value(), c.attendu.has_value());
        if (trouve) {
            EXPECT_EQ(trouve->native(), *c.attendu);
        }
    }
    // Another user's folder, however private: only root can make one here.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(prive.c_str(), 65534, 65534), 0);
        const Variable xdg("XDG_RUNTIME_DIR", prive);
        EXPECT_FALSE(dossier_execution().has_value());
    }
    fs::remove_all(racine);
}

}  // namespace
}  // namespace noyau
