// The command table: named commands that the window's page (through the bridge) and the
// command-line tool invoke with a JSON object of arguments, answered with a JSON value or
// one sentence in the user's language (phrases.hpp). Plain C++, no Qt: the window's shell
// only chooses the thread (immediate commands on the interface thread, tasks on a pool);
// the tool runs every command on its own thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "arret_serie.hpp"
#include "hote.hpp"
#include "moteur/gif.hpp"
#include "moteur/modele.hpp"
#include "suivi_badge.hpp"

namespace noyau {

using moteur::Json;

// A success value, or the sentence the page shows unchanged.
using Resultat = std::expected<Json, std::string>;

enum class Execution { Immediate, Tache };

// One argument a command takes: its key in the page's object, and how its value is read
// (nothing when the value is of the wrong type or cannot be decoded).
template <typename T>
struct Argument {
    std::string_view cle;
    std::optional<T> (*lire)(const Json& valeur);
};

// Every argument the commands take, one row each (key, reader, type): a new argument is
// one more row here. A command lists the ones its body takes, and the body receives them
// decoded, in that order.
namespace argument {

template <typename T, std::expected<T, moteur::ErreurLecture> (*lire_objet)(const Json&)>
std::optional<T> objet(const Json& valeur) {
    if (!valeur.is_object()) return std::nullopt;
    auto lu = lire_objet(valeur);
    if (!lu) return std::nullopt;
    return std::move(*lu);
}

inline std::optional<bool> booleen(const Json& valeur) {
    if (!valeur.is_boolean()) return std::nullopt;
    return valeur.get<bool>();
}

inline std::optional<std::string> texte(const Json& valeur) {
    if (!valeur.is_string()) return std::nullopt;
    return valeur.get<std::string>();
}

// A row or badge number, counted from 1.
inline std::optional<std::size_t> numero(const Json& valeur) {
    if (valeur.is_number_unsigned() && valeur.get<std::uint64_t>() >= 1)
        return static_cast<std::size_t>(valeur.get<std::uint64_t>());
    return std::nullopt;
}

// A scale of the preview's GIF.
inline std::optional<unsigned> echelle_gif(const Json& valeur) {
    if (!valeur.is_number_unsigned()) return std::nullopt;
    const auto n = valeur.get<std::uint64_t>();
    if (n < moteur::ECHELLE_GIF_MIN || n > moteur::ECHELLE_GIF_MAX) return std::nullopt;
    return static_cast<unsigned>(n);
}

// A message's place from 1, or 0 for the whole programme.
inline std::optional<std::size_t> numero_ou_tout(const Json& valeur) {
    if (valeur.is_number_unsigned() && valeur.get<std::uint64_t>() <= moteur::EMPLACEMENTS)
        return static_cast<std::size_t>(valeur.get<std::uint64_t>());
    return std::nullopt;
}

inline constexpr Argument<moteur::Message> message{"message",
                                                   objet<moteur::Message, moteur::lire_message>};
inline constexpr Argument<moteur::Programme> programme{
    "programme", objet<moteur::Programme, moteur::lire_programme>};
inline constexpr Argument<bool> debug{"debug", booleen};
inline constexpr Argument<std::string> nom{"nom", texte};
inline constexpr Argument<std::string> chemin{"chemin", texte};
inline constexpr Argument<std::size_t> depuis{"depuis", numero};
inline constexpr Argument<std::string> empreinte{"empreinte", texte};
inline constexpr Argument<unsigned> echelle{"echelle", echelle_gif};
inline constexpr Argument<std::size_t> numero_message{"numero_message", numero_ou_tout};

}  // namespace argument

class SessionEnAttente;

struct Contexte {
    Hote& hote;
    SuiviBadge& badge;  // what the badge commands share
    // The working programme not written yet, kept for the window's close; the
    // command-line tool has none.
    SessionEnAttente* session = nullptr;
    // The badge series of this front and its stop; nothing where no series may run.
    ArretSerie* serie = nullptr;
};

// The argument a command could not decode: missing, or of the wrong type.
struct ArgumentRefuse {
    std::string_view cle;
};

// Decodes the arguments a command declared, then runs its body with them; the body does
// not run when one is refused.
using Appel =
    std::function<std::expected<Resultat, ArgumentRefuse>(const Json& arguments, Contexte&)>;

struct Commande {
    Execution execution;
    Appel appel;
};

namespace detail {

// The member `cle` of the page's object, if it has one.
[[nodiscard]] const Json* membre(const Json& arguments, std::string_view cle);

// Reads one declared argument into `lu`; false, with its key in `refuse`, when it is
// missing or cannot be decoded.
template <typename T>
bool lire(const Argument<T>& argument, const Json& arguments, std::optional<T>& lu,
          std::string_view& refuse) {
    if (const Json* valeur = membre(arguments, argument.cle)) lu = argument.lire(*valeur);
    if (!lu) refuse = argument.cle;
    return lu.has_value();
}

template <typename Corps, typename... T, std::size_t... I>
std::expected<Resultat, ArgumentRefuse> appeler(const Corps& corps,
                                                const std::tuple<Argument<T>...>& declares,
                                                std::index_sequence<I...>, const Json& arguments,
                                                Contexte& contexte) {
    [[maybe_unused]] std::tuple<std::optional<T>...> lus;
    [[maybe_unused]] std::string_view refuse;
    // In the declared order, stopping at the first refused.
    if (!(lire(std::get<I>(declares), arguments, std::get<I>(lus), refuse) && ...))
        return std::unexpected(ArgumentRefuse{refuse});
    return corps(contexte, std::move(*std::get<I>(lus))...);
}

}  // namespace detail

// A command whose body takes the context, then each declared argument's value:
//   commande(Execution::Immediate, rendre, argument::message)
// with `Resultat rendre(Contexte&, const moteur::Message&)`.
template <typename Corps, typename... T>
    requires std::is_invocable_r_v<Resultat, const Corps&, Contexte&, T&&...>
[[nodiscard]] Commande commande(Execution execution, Corps corps, Argument<T>... arguments) {
    return {execution, [corps = std::move(corps), declares = std::tuple(arguments...)](
                           const Json& valeurs, Contexte& contexte) {
                return detail::appeler(corps, declares, std::index_sequence_for<T...>{}, valeurs,
                                       contexte);
            }};
}

class TableCommandes {
  public:
    void ajouter(std::string nom, Commande commande);
    // Exact, case-sensitive match; nullptr for a name the table does not hold.
    [[nodiscard]] const Commande* trouver(std::string_view nom) const;
    // Decodes the arguments and runs the body on the calling thread. An unknown name or
    // a missing or undecodable argument is rejected with the shell's own text and the
    // body does not run; an exception out of the decoding or the body is answered with
    // the shell's text for an internal error: no exception leaves the table.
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
void ajouter_commandes_moteur(TableCommandes&);  // rendre, capacite, rapports_debug, version,
                                                 // langue
void ajouter_commandes_serie(TableCommandes&);   // verifier_serie, serie, arreter_serie
// exporter_gif {chemin, programme, numero_message (0 for all), echelle}, a task: writes the
// preview's GIF and answers {images, octets, duree_ms, phrase}.
void ajouter_commandes_apercu(TableCommandes&);

// lister_programmes, charger_programme, enregistrer_programme, supprimer_programme,
// fichier_programme, sauver_session, charger_session, importer_fichier, exporter_fichier,
// and retenir_session {programme}, which holds the page's latest programme for the close and
// answers null (holding nothing without a pending session in the context: the command-line
// tool); all run immediately on the calling thread.
void ajouter_commandes_stockage(TableCommandes&);

}  // namespace noyau
