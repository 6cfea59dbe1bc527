// A badge series, run by the window through three commands and by the command-line tool
// through programmer_serie, the same code:
//
//   - `verifier_serie` {programme, chemin} (task: a list may hold many thousand rows): the
//     list read and checked against the template as the series would before its first
//     badge. Answers {colonnes, nombre_rangees, rangees (the values of the first
//     LOT_RANGEES_SERIE rows), libelles (what names each of them), places (the template's),
//     refus (the sentence that keeps the series from starting, or null), empreinte
//     (empreinte_liste of the bytes read, or null on a refusal)};
//   - `rangees_serie` {programme, chemin, depuis, empreinte} (task): the next lot of rows
//     from row `depuis` (from 1), {rangees, libelles}, for the table that shows them as the
//     user asks; refused, as `serie` is, when the file's bytes differ from the checked ones;
//   - `serie` {programme, chemin, depuis, empreinte} (task): programmer_serie from badge
//     `depuis` (from 1) of the list whose bytes had that empreinte when they were checked
//     and shown; refused without writing anything when the file's bytes differ now.
//     Answers {programmes, a_programmer, suivant, phrase}, or the refusal's sentence;
//   - `arreter_serie` {} (immediate): asks the series under way to stop: at once while it
//     waits for a badge, once the send has ended during a send. Answers whether one ran.
//
// One series at a time in a front (Contexte::serie); the template is never changed.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "commandes.hpp"
#include "fichiers.hpp"
#include "liste.hpp"
#include "moteur/modele.hpp"

namespace noyau {

// The largest list read: far beyond any event's (100,000 guests take about 3 MB), while
// still read whole in memory. A row of any length is read; the badge's measure refuses it.
inline constexpr std::size_t TAILLE_MAX_LISTE = 64 * 1024 * 1024;

// The longest wait between two searches for the badge.
inline constexpr std::chrono::milliseconds POLL_SERIE{250};

// How many rows one answer of the series box carries: a list of 100,000 rows never crosses
// to the page whole, whose table shows its rows by lots.
inline constexpr std::size_t LOT_RANGEES_SERIE = 200;

// What a front asks for.
struct DemandeSerie {
    // The list's file, each row filling the template's places for its badge; nothing: every
    // badge gets the template as it is.
    std::optional<std::string> liste;
    // Without a list, how many badges; nothing: until the user stops.
    std::optional<std::size_t> nombre;
    std::size_t depuis = 1;  // the number of the first badge to write, from 1
    // Which files the list may be (the tool also reads pipes: `--liste <(commande)`).
    Lecture lecture = Lecture::Ordinaire;
    // The empreinte_liste of the list's bytes as the front showed them: the series is
    // refused when the file holds other bytes now. Nothing: the list is read as it is.
    std::optional<std::string> empreinte{};
};

// Why a series cannot start, by kind (the tool maps each kind to its exit status), with
// its sentence.
struct RefusSerie {
    enum class Genre {
        DejaEnCours,      // another series runs in this front
        ListeAbsente,     // no file where the list should be
        ListeIllisible,   // the list cannot be read, is over TAILLE_MAX_LISTE, or has no row
        ListeChangee,     // the list's bytes are not the ones the front checked and showed
        AccoladeSeule,    // a template's text has a brace alone
        ColonneInconnue,  // a template's place names no column of the list (or there is none)
        DepartAuDela,     // the first badge asked for is beyond the series
        Rangee,           // a row cannot be written once filled
    };
    Genre genre;
    std::string phrase;
    Liste liste{};  // what was read of the list before the refusal
};

// The badges of a series, every one checked.
struct PlanSerie {
    moteur::Programme modele;
    Liste liste;  // without a list: no column and one empty row
    bool avec_liste = false;
    std::size_t depuis = 1;
    std::optional<std::size_t> dernier;  // the last badge's number; nothing: until a stop
    std::string empreinte{};             // empreinte_liste of the list's bytes; empty without
};

// A fingerprint of a list's bytes (64-bit FNV-1a, 16 lower-case hex digits): tells a file
// changed between its check and its series from one left alone (not a defence against
// someone who crafts a collision).
[[nodiscard]] std::string empreinte_liste(std::string_view octets);

// Reads the list and checks everything a series checks before its first badge, in this
// order: the list, the template against its columns, the first badge, every row filled and
// measured (without a list, the template as the send would measure it).
[[nodiscard]] std::expected<PlanSerie, RefusSerie> preparer_serie(const moteur::Programme& modele,
                                                                  const DemandeSerie& demande);

// How a series ended.
struct BilanSerie {
    std::size_t programmes = 0;               // badges written
    std::optional<std::size_t> a_programmer;  // how many it aimed at; nothing: no end
    std::size_t suivant = 0;                  // the badge to go on from
    std::string phrase;                       // phrase_serie_bilan's words
    // Every badge aimed at is written (a series without an end ends by a stop).
    [[nodiscard]] bool complete() const { return !a_programmer || programmes == *a_programmer; }
};

// The series of `contexte.serie` (which must be set): refused when one already runs, then
// preparer_serie, then the loop of BoucleSerie: searches for the badge at most every
// POLL_SERIE, writes each badge as `envoyer` does (its lock for one send, its "progression"
// events and journal lines), writes "série : badge N/T programmé" to the journal, and emits
// "serie" {genre, rang (the badge's number), phrase} for each consigne, the summary last
// (genre "terminer"). A stop asked through contexte.serie ends it.
[[nodiscard]] std::expected<BilanSerie, RefusSerie> programmer_serie(
    Contexte& contexte, const moteur::Programme& modele, const DemandeSerie& demande);

}  // namespace noyau
