// The rule of the per-user data folder shared by the window and the command-line tool,
// under the environments a user may start them in.
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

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

}  // namespace
}  // namespace noyau
