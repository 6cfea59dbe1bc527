// The sentences the command layer gives the user, each written once in phrases.cpp, in
// French and translated through the catalogue (traduction.hpp): the refusals of the command
// table, the outcomes of a send, the failures of storage, what a badge series says and the
// words of the memory gauge; the window and the tool both show them as they are, and add
// nothing but hints about their own controls (the tool's options).
// A sentence that holds a value is built whole by its function from one text with named
// places ({chemin}…), so that it reads, and can be translated, as one sentence. Journal
// lines and file contents are data, not sentences: they are written where they are made,
// and never translated.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moteur {
struct ErreurBadge;
struct ErreurEncodage;
struct PanneFilUsb;
}  // namespace moteur

namespace noyau {

enum class ErreurStockage;   // stockage.hpp
enum class ErreurExportGif;  // export_gif.hpp
enum class RefusEnvoi;       // suivi_badge.hpp
struct ErreurListe;          // liste.hpp
struct ErreurModele;         // gabarit.hpp
struct ErreurRangee;         // gabarit.hpp
struct Consigne;             // boucle_serie.hpp

// ---------------------------------------------------------------- the command table

// A name the table does not hold.
[[nodiscard]] std::string phrase_commande_inconnue(std::string_view commande);
// An argument that is missing or cannot be decoded; `cle` is its key in the arguments.
[[nodiscard]] std::string phrase_argument_invalide(std::string_view cle, std::string_view commande);
// An exception out of a command's body.
[[nodiscard]] std::string phrase_erreur_interne(std::string_view commande);

// ---------------------------------------------------------------- sending to the badge

// Why eight messages cannot be written to the badge, as the page shows it.
[[nodiscard]] std::string phrase_encodage(const moteur::ErreurEncodage&);
// Why a send cannot start now.
[[nodiscard]] std::string phrase(RefusEnvoi);
// The sentence the user reads for a badge failure (no badge, several, communication,
// access refused).
[[nodiscard]] std::string phrase(const moteur::ErreurBadge&);
// A send task that failed on its own (not the badge): told as a communication failure.
[[nodiscard]] std::string phrase(const moteur::PanneFilUsb&);
// A send that wrote every report.
[[nodiscard]] std::string phrase_programmation_terminee();
// The debug mode's answer: nothing was sent, the block count of each message
// ("[2, 0, 1, …]") and their total, then `rapports` (the reports' dump) as it is.
[[nodiscard]] std::string texte_mode_debug(std::string_view longueurs, unsigned total,
                                           std::string_view rapports);
// The title of report `numero` (from 1) in the reports' dump, "Rapport  1 :", the number
// aligned on two figures (moteur::texte_rapports writes the dump).
[[nodiscard]] std::string titre_rapport(std::size_t numero);

// ---------------------------------------------------------------- storage

// The sentence of each storage failure.
[[nodiscard]] std::string phrase(ErreurStockage);
// An unreadable session put aside at `chemin` (UTF-8 text), or left at `chemin` because it
// could not be put aside.
[[nodiscard]] std::string phrase_session_mise_de_cote(std::string_view chemin);
[[nodiscard]] std::string phrase_session_bloquee(std::string_view chemin);

// ---------------------------------------------------------------- the preview's GIF

// Why the GIF was not written to `chemin` (UTF-8 text).
[[nodiscard]] std::string phrase(ErreurExportGif, std::string_view chemin);
// The GIF written to `chemin`.
[[nodiscard]] std::string phrase_gif_exporte(std::string_view chemin);

// ---------------------------------------------------------------- badge series

// No file at `chemin` (a programme, a list, a drawing).
[[nodiscard]] std::string phrase_fichier_introuvable(std::string_view chemin);

// Why the list cannot be read, with the line where it was found.
[[nodiscard]] std::string phrase(const ErreurListe&);
// A template that cannot be filled: the message and the brace or the place; an unknown
// place is named with the list's `colonnes` (none without a list: "no list is given").
[[nodiscard]] std::string phrase(const ErreurModele&, const std::vector<std::string>& colonnes);
// A row whose programme cannot be written once filled, with the value that makes it too long.
[[nodiscard]] std::string phrase(const ErreurRangee&);

// A list with its column names and no row after them.
[[nodiscard]] std::string phrase_liste_sans_rangee(std::string_view chemin);
// A list over the largest read, `max_mio` MiB.
[[nodiscard]] std::string phrase_liste_trop_grande(std::string_view chemin, std::size_t max_mio);

// A series asked for while one already runs in the same front.
[[nodiscard]] std::string phrase_serie_deja_en_cours();
// The list's file holds other bytes than the ones checked and shown before the series.
[[nodiscard]] std::string phrase_serie_liste_changee();
// A first badge `depuis` (from 1) beyond the `total` badges of the series.
[[nodiscard]] std::string phrase_serie_depart_au_dela(std::size_t depuis, std::size_t total);

// What the series says while it runs. `numero` counts from 1; `total` is the last badge of
// the series, when it has one; `libelle` names the row (empty without a list).
[[nodiscard]] std::string phrase_serie_branchez(std::size_t numero,
                                                std::optional<std::size_t> total,
                                                std::string_view libelle);
[[nodiscard]] std::string phrase_serie_plusieurs();
[[nodiscard]] std::string phrase_serie_programme(std::size_t numero,
                                                 std::optional<std::size_t> total);
// Said after the failed send's own sentence.
[[nodiscard]] std::string phrase_serie_rebranchez();
// What the user reads for one of the loop's consignes: Annoncer (with `libelle`),
// Plusieurs, Programme, Echec (after `panne`, the failed send's sentence). Nothing for
// Envoyer, which the progress shows, nor for Terminer, whose words are phrase_serie_bilan.
[[nodiscard]] std::string phrase_consigne(const Consigne&, std::optional<std::size_t> total,
                                          std::string_view libelle, std::string_view panne);
// The last line: `programmes` badges written out of the `total` the run aimed at; when it
// stopped before the end, the badge `suivant` it stopped before, where to go on from.
[[nodiscard]] std::string phrase_serie_bilan(std::size_t programmes,
                                             std::optional<std::size_t> total, std::size_t suivant);

// ---------------------------------------------------------------- the memory gauge

// n out of total as a whole percentage, rounded half up as the page rounds it.
[[nodiscard]] constexpr unsigned pourcentage_arrondi(unsigned n, unsigned total) {
    return (200 * n + total) / (2 * total);
}

// The memory use as the page's gauge words it beside "Mémoire du badge": the percentage
// rounded half up and the characters still free at about 6 columns each, or "trop long !".
[[nodiscard]] std::string texte_memoire(unsigned total, unsigned max);

}  // namespace noyau
