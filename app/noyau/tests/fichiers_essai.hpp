// Plain file reads and writes for the tests of the file layer and of storage, done with the
// standard library rather than with the code under test.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

namespace noyau::essai {

inline std::string lire_texte(const std::filesystem::path& chemin) {
    std::ifstream flux(chemin, std::ios::binary);
    return {std::istreambuf_iterator<char>(flux), {}};
}

inline void ecrire_texte(const std::filesystem::path& chemin, std::string_view texte) {
    std::ofstream flux(chemin, std::ios::binary | std::ios::trunc);
    flux << texte;
    ASSERT_TRUE(flux.good()) << chemin;
}

inline std::set<std::string> contenu_dossier(const std::filesystem::path& dossier) {
    std::set<std::string> noms;
    for (const auto& entree : std::filesystem::directory_iterator(dossier))
        noms.insert(entree.path().filename());
    return noms;
}

// Runs `essai` in a child process that may write at most `octets` bytes per file (a full
// disk as the writer meets it), and leaves its wait status in `statut`: it exits with 0 when
// `essai` answered true, 1 otherwise. A failure to fork or to wait fails the calling test.
template <typename Essai>
void dans_un_enfant_limite(std::size_t octets, Essai essai, int& statut) {
    const pid_t enfant = ::fork();
    ASSERT_GE(enfant, 0);
    if (enfant == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limite{octets, octets};
        ::setrlimit(RLIMIT_FSIZE, &limite);
        ::_exit(essai() ? 0 : 1);
    }
    ASSERT_EQ(::waitpid(enfant, &statut, 0), enfant);
    ASSERT_TRUE(WIFEXITED(statut));
}

}  // namespace noyau::essai
