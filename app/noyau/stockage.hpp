// Programme storage: one folder of JSON files per user (reading, writing and listing the
// programmes), and files imported from or exported to any path. How those files are
// named is noms_programmes.hpp; the session file of the same folder is session.hpp.
//
// Every failure is one value of ErreurStockage, whose sentence `phrase` (phrases.hpp)
// gives. Nothing is kept between calls: every operation reads the folder again. The bytes
// go through the file layer (fichiers.hpp): bounded reads, atomic replacement, the
// clean-up of temporaries.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "hote.hpp"
#include "moteur/modele.hpp"
#include "noms_programmes.hpp"
#include "phrases.hpp"  // phrase(ErreurStockage)
// The command-line tool reads the session (lire_session) through this header.
#include "session.hpp"

namespace noyau {

enum class ErreurStockage {
    DossierIntrouvable,  // the host gives no roaming folder
    CreationDossier,     // the programmes folder cannot be created
    LectureDossier,      // the programmes folder cannot be enumerated
    Introuvable,         // the file to read does not exist (a link to nothing included)
    FichierIllisible,    // there but cannot be opened or read, too big, or not UTF-8
    PasUnProgramme,      // UTF-8 text that is not one programme
    Enregistrement,      // the file could not be written in full
    Suppression,         // the file could not be deleted (absent included)
    NomReserve,          // the name maps to the session file's name
};

// Files bigger than this are refused as unreadable instead of being loaded in memory. A
// programme of eight pictures 512 columns wide takes under 100 KB: ten times that leaves
// room for any programme a person makes.
inline constexpr std::size_t TAILLE_MAX_FICHIER = 1024 * 1024;

// <roaming folder>/programmes, created with its parents when missing.
[[nodiscard]] std::expected<std::filesystem::path, ErreurStockage> dossier_programmes(const Hote&);

// Whole file, strict JSON of one programme, then normalised to eight messages; a file
// that does not exist is not found (Introuvable) rather than unreadable. Never changes
// anything on disk.
[[nodiscard]] std::expected<moteur::Programme, ErreurStockage> lire_programme(
    const std::filesystem::path&);
// The same from the bytes of a file already read (standard input, say): not UTF-8 is
// unreadable, anything but one programme is not a programme.
[[nodiscard]] std::expected<moteur::Programme, ErreurStockage> lire_programme_octets(
    std::string_view octets);

// The programme as given (not normalised), in the indented file form, written by
// remplacer_fichier (fichiers.hpp): whole or not at all, through a symbolic link as an
// ordinary write goes, a replaced file keeping its permissions with the owner's right to
// read added. The containing folder must exist.
[[nodiscard]] std::expected<void, ErreurStockage> ecrire_programme(const std::filesystem::path&,
                                                                   const moteur::Programme&);

// The programme names of a folder: entries named "<name>.json" (extension compared
// with case) that are regular files or links to regular files (a folder named "x.json"
// is no programme), "_session" left out, sorted by their full lower-case form in code
// point order, equal forms in folder order. A name that is not valid UTF-8 is left out:
// shown with U+FFFD in place of its bytes, it could be neither opened nor deleted, and
// that shown name must never lead to another file.
[[nodiscard]] std::expected<std::vector<std::string>, ErreurStockage> lister_dossier(
    const std::filesystem::path&);

// What the storage commands do (commandes_stockage.cpp registers them).
[[nodiscard]] std::expected<moteur::Json, ErreurStockage> lister_programmes(const Hote&);
// Loading and deleting take a name of the list: the entry named exactly "<nom>.json"
// when it exists and the name is one plain entry name (no separator, no NUL, neither "."
// nor ".."), else the file a save under that name writes; a name holding U+FFFD (or not
// UTF-8) designates only its exact entry (Introuvable, Suppression), since U+FFFD maps
// to "_" and would reach another file.
[[nodiscard]] std::expected<moteur::Json, ErreurStockage> charger_programme(const Hote&,
                                                                            std::string_view nom);
// Refuses a name that maps to the session file's name (NomReserve): it would be hidden
// from the list and overwritten by the next session save. Like sauver_session, removes
// the temporary files abandoned in the folder first (nettoyer_temporaires).
[[nodiscard]] std::expected<moteur::Json, ErreurStockage> enregistrer_programme(
    const Hote&, const moteur::Programme&);
[[nodiscard]] std::expected<moteur::Json, ErreurStockage> supprimer_programme(const Hote&,
                                                                              std::string_view nom);
// {"fichier": the file name (without ".json") the programme name maps to, "existe": whether
// a programme is stored under it}: what a save under that name would replace. Never
// fails and never creates anything; without a readable folder nothing exists. The
// session file is not a programme (and a save under its name is refused).
[[nodiscard]] moteur::Json fichier_programme(const Hote&, std::string_view nom);

// Import and export take the absolute path a dialog gave: a relative path or one holding
// a NUL byte is refused (FichierIllisible, Enregistrement), never cut or resolved against
// the working folder.
[[nodiscard]] std::expected<moteur::Json, ErreurStockage> importer_fichier(
    const std::filesystem::path&);
[[nodiscard]] std::expected<moteur::Json, ErreurStockage> exporter_fichier(
    const std::filesystem::path&, const moteur::Programme&);

}  // namespace noyau
