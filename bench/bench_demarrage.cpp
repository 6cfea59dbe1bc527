// Start-up of the command-line tool: the real lumivane-badge executable run to its end,
// its output thrown away. The goal is a few milliseconds, where a web-engine window takes
// over a second.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace {

void lancer(benchmark::State& etat, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "lumivane-badge");
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : etat) {
        pid_t pid = -1;
        if (posix_spawn(&pid, OUTIL_BINAIRE, &actions, nullptr, argv.data(), environ) != 0) {
            etat.SkipWithError("lumivane-badge ne démarre pas");
            break;
        }
        int statut = 0;
        waitpid(pid, &statut, 0);
        if (!WIFEXITED(statut) || WEXITSTATUS(statut) != 0) {
            etat.SkipWithError("lumivane-badge a échoué");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
}

void BM_OutilVersion(benchmark::State& etat) {
    lancer(etat, {"version"});
}
BENCHMARK(BM_OutilVersion)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_OutilApercuBonjour(benchmark::State& etat) {
    lancer(etat, {"apercu", "--texte", "Bonjour"});
}
BENCHMARK(BM_OutilApercuBonjour)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
