// The command table: named commands the page invokes with a JSON object of arguments,
// answered with a JSON value or one French sentence. Plain C++, no Qt: the shell only
// chooses the thread (immediate commands on the interface thread, tasks on a pool).
#pragma once

#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "moteur/modele.hpp"
#include "hote.hpp"
#include "suivi_badge.hpp"

namespace noyau {

using moteur::Json;

// A success value, or the sentence the page shows unchanged.
using Resultat = std::expected<Json, std::string>;

enum class Execution { Immediate, Tache };

// The argument keys, decoded in the order a command lists them.
enum class Argument { Message, Programme, Debug, Nom, Chemin };

struct Arguments {
    std::optional<moteur::Message> message;
    std::optional<moteur::Programme> programme;
    bool debug = false;
    std::string nom;
    std::string chemin;
};

class SessionEnAttente;

struct Contexte {
    Hote& hote;
    SuiviBadge& badge;  // what the badge commands share
    // The working programme not written yet, kept for the window's close; the
    // command-line tool has none.
    SessionEnAttente* session = nullptr;
};

using Corps = std::function<Resultat(const Arguments&, Contexte&)>;

struct Commande {
    Execution execution;
    std::vector<Argument> arguments;
    Corps corps;
};

class TableCommandes {
public:
    void ajouter(std::string nom, Commande commande);
    // Exact, case-sensitive match; nullptr for a name the table does not hold.
    [[nodiscard]] const Commande* trouver(std::string_view nom) const;
    // Decodes the arguments and runs the body on the calling thread. An unknown name or
    // a missing or undecodable argument is rejected with the shell's own text and the
    // body does not run; an exception out of a body is answered with the shell's text
    // for an internal error.
    [[nodiscard]] Resultat executer(std::string_view nom, const Json& arguments,
                                    Contexte& contexte) const;

private:
    std::map<std::string, Commande, std::less<>> commandes_;
};

// The longest argument text a command takes: the arguments hold at most a programme,
// whose files are at most a megabyte too.
inline constexpr std::size_t TAILLE_MAX_ARGUMENTS = 1024 * 1024;

// The arguments as the page sends them, in JSON text. A text that is malformed, longer
// than TAILLE_MAX_ARGUMENTS or nested too deep gives null, so that decoding names the
// first argument the command needs. A member given twice keeps its last value.
[[nodiscard]] Json lire_arguments(std::string_view texte);

// The application's whole table.
[[nodiscard]] TableCommandes table_commandes();

// Each module adds its own commands.
void ajouter_commandes_moteur(TableCommandes&);  // rendre, capacite, rapports_debug, version

}  // namespace noyau
