// Runs the real lumivane-badge for a test: a fresh folder standing for the user's home
// (HOME, XDG_DATA_HOME), the stand-in hidapi in front of the real one with its scenario
// and call journal there, standard input given as text, standard output and error
// captured apart (pipes) or together through a pseudo-terminal. It runs in that folder.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "hote.hpp"
#include "stockage.hpp"

extern char** environ;

namespace outil::essai {

namespace fs = std::filesystem;

inline constexpr const char* BADGE = "appareil 0483 5750 /dev/hidraw3";
inline constexpr const char* DEJA_EN_COURS = "Une programmation est déjà en cours.";
inline constexpr const char* AUCUN_BADGE =
    "Aucun badge détecté. Branchez votre badge LED sur un port USB.";
inline constexpr const char* PLUSIEURS_BADGES =
    "Plusieurs badges sont branchés. Ne laissez qu'un seul badge branché, puis réessayez.";
inline constexpr const char* COMMUNICATION =
    "Impossible de communiquer avec le badge. Débranchez-le puis rebranchez-le.";

struct Issue {
    int statut = -1;
    std::string sortie;
    std::string erreur;
};

// One process of the tool, not yet waited for.
struct Processus {
    pid_t pid = -1;
    int sortie = -1;
    int erreur = -1;
};

class Maison {
  public:
    Maison() {
        std::string modele = (fs::temp_directory_path() / "lumivane-outil-XXXXXX").string();
        if (::mkdtemp(modele.data()) == nullptr) throw std::runtime_error("mkdtemp");
        racine_ = modele;
        fs::create_directories(racine_ / "maison");
        // The private runtime folder a login session gives.
        fs::create_directories(racine_ / "execution");
        fs::permissions(racine_ / "execution", fs::perms::owner_all);
        scenario({BADGE});
    }
    ~Maison() {
        std::error_code ignore;
        fs::remove_all(racine_, ignore);
    }
    Maison(const Maison&) = delete;
    Maison& operator=(const Maison&) = delete;

    [[nodiscard]] const fs::path& racine() const { return racine_; }
    [[nodiscard]] fs::path dossier_application() const {
        return racine_ / "donnees" / noyau::IDENTIFIANT;
    }
    [[nodiscard]] fs::path dossier_programmes() const {
        return noyau::chemin_dossier_programmes(dossier_application());
    }
    [[nodiscard]] fs::path fichier_session() const {
        return noyau::chemin_programme(dossier_programmes(), noyau::NOM_SESSION);
    }

    // The stand-in's scenario, replaced whole; every call is recorded in usb.log.
    void scenario(std::initializer_list<std::string> lignes) const {
        const fs::path provisoire = racine_ / "scenario.tmp";
        {
            std::ofstream fichier(provisoire);
            fichier << "journal " << (racine_ / "usb.log").string() << "\n";
            for (const auto& ligne : lignes) fichier << ligne << "\n";
        }
        fs::rename(provisoire, racine_ / "scenario.txt");
    }

    // Runs `chemin` in place of the build tree's tool from now on (a copy of it elsewhere,
    // which then finds its catalogues beside itself).
    void programme(fs::path chemin) { programme_ = std::move(chemin); }

    // Sets (or, with nothing, removes) a variable of the tool's environment for the runs
    // that follow, in place of the test's own value.
    void variable(const std::string& nom, std::optional<std::string> valeur) {
        variables_.insert_or_assign(nom, std::move(valeur));
    }

    void ecrire(const fs::path& chemin, const std::string& texte) const {
        fs::create_directories(chemin.parent_path());
        std::ofstream(chemin, std::ios::binary) << texte;
    }

    // Starts the tool with its output on pipes (standard output to the file `sortie_vers`
    // when one is named) and `entree` on its standard input.
    [[nodiscard]] Processus demarrer(const std::vector<std::string>& arguments,
                                     const std::string& entree = "",
                                     const char* sortie_vers = nullptr) const {
        const fs::path fichier_entree = racine_ / ("entree-" + std::to_string(compteur_++));
        ecrire(fichier_entree, entree);
        int sortie[2], erreur[2];
        if (::pipe2(sortie, O_CLOEXEC) != 0 || ::pipe2(erreur, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe2");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Run from the test's folder, so that relative names are relative to it.
        posix_spawn_file_actions_addchdir_np(&actions, racine_.c_str());
        posix_spawn_file_actions_addopen(&actions, 0, fichier_entree.c_str(), O_RDONLY, 0);
        if (sortie_vers != nullptr)
            posix_spawn_file_actions_addopen(&actions, 1, sortie_vers, O_WRONLY, 0);
        else
            posix_spawn_file_actions_adddup2(&actions, sortie[1], 1);
        posix_spawn_file_actions_adddup2(&actions, erreur[1], 2);
        auto argv = vecteur_argv(arguments);
        auto env = environnement();
        auto envp = vecteur_argv(env);
        Processus processus;
        const int echec = ::posix_spawn(&processus.pid, programme_.c_str(), &actions, nullptr,
                                        argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(sortie[1]);
        ::close(erreur[1]);
        if (echec != 0) throw std::runtime_error("posix_spawn: " + std::string(strerror(echec)));
        processus.sortie = sortie[0];
        processus.erreur = erreur[0];
        return processus;
    }

    // Reads both outputs to their end, then waits for the process.
    static Issue attendre(const Processus& processus) {
        Issue issue;
        pollfd fds[2] = {{processus.sortie, POLLIN, 0}, {processus.erreur, POLLIN, 0}};
        std::string* textes[2] = {&issue.sortie, &issue.erreur};
        int ouverts = 2;
        while (ouverts > 0) {
            if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd < 0 || fds[i].revents == 0) continue;
                char tampon[4096];
                const ssize_t n = ::read(fds[i].fd, tampon, sizeof tampon);
                if (n > 0) {
                    textes[i]->append(tampon, static_cast<std::size_t>(n));
                } else if (n == 0 || errno != EINTR) {
                    ::close(fds[i].fd);
                    fds[i].fd = -1;
                    --ouverts;
                }
            }
        }
        int etat = 0;
        while (::waitpid(processus.pid, &etat, 0) < 0 && errno == EINTR) {
        }
        issue.statut = WIFEXITED(etat) ? WEXITSTATUS(etat) : 128 + WTERMSIG(etat);
        return issue;
    }

    [[nodiscard]] Issue lancer(const std::vector<std::string>& arguments,
                               const std::string& entree = "") const {
        return attendre(demarrer(arguments, entree));
    }

    [[nodiscard]] Issue lancer_vers(const std::vector<std::string>& arguments,
                                    const char* sortie_vers) const {
        return attendre(demarrer(arguments, "", sortie_vers));
    }

    // Runs the tool on a pseudo-terminal (standard input, output and error alike) and
    // gives everything it wrote there in `sortie`.
    [[nodiscard]] Issue lancer_sur_terminal(const std::vector<std::string>& arguments) const {
        auto argv = vecteur_argv(arguments);
        auto env = environnement();
        auto envp = vecteur_argv(env);
        int maitre = -1;
        const pid_t pid = ::forkpty(&maitre, nullptr, nullptr, nullptr);
        if (pid < 0) throw std::runtime_error("forkpty");
        if (pid == 0) {
            if (::chdir(racine_.c_str()) != 0) ::_exit(126);
            ::execve(programme_.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        Issue issue;
        for (;;) {
            char tampon[4096];
            const ssize_t n = ::read(maitre, tampon, sizeof tampon);
            if (n > 0) {
                issue.sortie.append(tampon, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            break;  // EIO once the child has closed the terminal
        }
        ::close(maitre);
        int etat = 0;
        while (::waitpid(pid, &etat, 0) < 0 && errno == EINTR) {
        }
        issue.statut = WIFEXITED(etat) ? WEXITSTATUS(etat) : 128 + WTERMSIG(etat);
        return issue;
    }

    // The journal's lines without their time stamp, which is checked on the way.
    [[nodiscard]] std::vector<std::string> journal() const {
        static const std::regex horodatage(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} UTC )");
        std::vector<std::string> lignes;
        std::ifstream fichier(dossier_application() / "logs" / "journal.txt");
        for (std::string ligne; std::getline(fichier, ligne);) {
            if (!std::regex_search(ligne, horodatage)) throw std::runtime_error("ligne: " + ligne);
            lignes.push_back(ligne.substr(24));
        }
        return lignes;
    }

    struct Appel {
        long long micro;
        std::vector<std::string> mots;  // the words after the call's name
    };
    // The stand-in's calls of one kind ("enumeration", "ouverture", "ecriture", …).
    [[nodiscard]] std::vector<Appel> appels_usb(const std::string& nom) const {
        std::vector<Appel> appels;
        std::ifstream fichier(racine_ / "usb.log");
        for (std::string ligne; std::getline(fichier, ligne);) {
            std::istringstream mots(ligne);
            std::string micro, fil, evenement;
            mots >> micro >> fil >> evenement;
            if (evenement != nom) continue;
            Appel appel{std::stoll(micro), {}};
            for (std::string mot; mots >> mot;) appel.mots.push_back(mot);
            appels.push_back(std::move(appel));
        }
        return appels;
    }

    // The written reports in upper-case hexadecimal, without the report number byte.
    [[nodiscard]] std::vector<std::string> ecritures() const {
        std::vector<std::string> hex;
        for (const auto& appel : appels_usb("ecriture")) {
            if (appel.mots.size() != 3 || appel.mots[2].size() < 2)
                throw std::runtime_error("écriture mal formée");
            hex.push_back(appel.mots[2].substr(2));
        }
        return hex;
    }

  private:
    static std::vector<char*> vecteur_argv(const std::vector<std::string>& textes) {
        std::vector<char*> v;
        for (const auto& t : textes) v.push_back(const_cast<char*>(t.c_str()));
        v.push_back(nullptr);
        return v;
    }

    std::vector<std::string> environnement() const {
        std::vector<std::string> env = {
            "HOME=" + (racine_ / "maison").string(),
            "XDG_DATA_HOME=" + (racine_ / "donnees").string(),
            "XDG_RUNTIME_DIR=" + (racine_ / "execution").string(),
            "LUMIVANE_FAUX_HIDAPI=" + (racine_ / "scenario.txt").string(),
            std::string("LD_PRELOAD=") + FAUX_HIDAPI_BIBLIOTHEQUE,
            "LANG=C.UTF-8",
        };
        // Under the sanitizers the ASan runtime is not first in the list any more.
        std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
        if (const char* deja = std::getenv("ASAN_OPTIONS")) asan += std::string(":") + deja;
        env.push_back(asan);
        for (const char* garde : {"PATH", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char* valeur = std::getenv(garde))
                env.push_back(std::string(garde) + "=" + valeur);
        for (const auto& [nom, valeur] : variables_) {
            std::erase_if(env, [&](const std::string& v) { return v.starts_with(nom + "="); });
            if (valeur) env.push_back(nom + "=" + *valeur);
        }
        return env;
    }

    fs::path racine_;
    fs::path programme_ = OUTIL_BINAIRE;
    std::map<std::string, std::optional<std::string>> variables_;
    mutable int compteur_ = 0;
};

// The reports of a `rapports` dump, each as 128 upper-case hexadecimal digits.
inline std::vector<std::string> rapports_du_texte(const std::string& texte) {
    std::vector<std::string> rapports;
    std::istringstream lignes(texte);
    for (std::string ligne; std::getline(lignes, ligne);) {
        if (ligne.starts_with("Rapport ")) {
            rapports.emplace_back();
            continue;
        }
        if (rapports.empty()) continue;
        std::istringstream octets(ligne);
        for (std::string octet; octets >> octet;) rapports.back() += octet;
    }
    return rapports;
}

// The path argument of the tool: the test's name for the executable, then the words.
inline std::vector<std::string> commande(std::initializer_list<std::string> mots) {
    std::vector<std::string> v{"lumivane-badge"};
    v.insert(v.end(), mots.begin(), mots.end());
    return v;
}

}  // namespace outil::essai
