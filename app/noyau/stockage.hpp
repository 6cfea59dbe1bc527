// Programme storage: one folder of JSON files per user (the programmes and the session
// file "_session.json"), and files imported from or exported to any path.
//
// Every failure is one value of ErreurStockage, whose sentence `phrase` (phrases.hpp)
// gives, but for an unreadable session, told with the path it went to. Nothing is kept
// between calls: every operation reads the folder again. The bytes go through the file
// layer (fichiers.hpp): bounded reads, atomic replacement, the clean-up of temporaries.
#pragma once

#include <cstddef>
#include <ctime>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commandes.hpp"
#include "hote.hpp"
#include "moteur/modele.hpp"
#include "phrases.hpp"  // phrase(ErreurStockage)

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

// Where programmes are kept and how their files are named: the folder "programmes" of the
// roaming folder, one file "<name>.json" per programme, the session in "_session.json".
inline constexpr std::string_view DOSSIER_PROGRAMMES = "programmes";
inline constexpr std::string_view EXTENSION_PROGRAMME = ".json";
inline constexpr std::string_view NOM_SESSION = "_session";

// The programmes folder of a roaming folder (the path only, nothing is created).
[[nodiscard]] std::filesystem::path chemin_dossier_programmes(const std::filesystem::path& racine);
// The file of a programmes folder that holds the programme file named `nom` (UTF-8, without
// the extension): a name of the list, what nom_de_fichier gives, NOM_SESSION.
[[nodiscard]] std::filesystem::path chemin_programme(const std::filesystem::path& dossier,
                                                     std::string_view nom);

// <roaming folder>/programmes, created with its parents when missing.
[[nodiscard]] std::expected<std::filesystem::path, ErreurStockage> dossier_programmes(const Hote&);

// The file name (without ".json") a programme name maps to: letters, digits (Unicode
// Alphabetic or Numeric), "-" and space are kept, anything else becomes "_"; spaces
// are trimmed at both ends; "Sans nom" when nothing is left. Never a path.
[[nodiscard]] std::string nom_de_fichier(std::string_view nom);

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

// The lower-case form used to sort names (full Unicode mapping, root locale).
[[nodiscard]] std::string minuscules(std::string_view);

// The storage commands, as the command table runs them.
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

// The session file of a programmes folder, as found before it is read or replaced.
struct EtatSession {
    enum class Cas {
        Absente,     // no entry of that name
        Lisible,     // one programme, in `programme`
        MiseDeCote,  // unreadable, renamed to `chemin`
        Bloquee,     // unreadable and could not be renamed: it stays at `chemin`
    };
    Cas cas = Cas::Absente;
    std::optional<moteur::Programme> programme;
    std::filesystem::path chemin;
};

// Reads the session file of a programmes folder. One that is there (any kind of entry, a
// link to nothing included) but cannot be read as a programme (written by a newer
// version, damaged, closed to the user) must never be saved over: it is renamed in the
// same folder to "_session (illisible AAAA-MM-JJ HH.MM.SS).json" at the local time
// `maintenant`, with " 2", " 3"… before the parenthesis when that name is taken. No save
// makes such a name (nom_de_fichier keeps neither "(" nor "."), the list shows it when it
// is a file, and no existing entry is ever replaced by the rename. A session that is
// missing is left alone (Absente).
[[nodiscard]] EtatSession mettre_session_de_cote(const std::filesystem::path& dossier,
                                                 std::time_t maintenant = std::time(nullptr));

// Puts an unreadable session aside first (mettre_session_de_cote), and refuses to write
// (Enregistrement) when it is there and cannot be put aside.
[[nodiscard]] std::expected<moteur::Json, ErreurStockage> sauver_session(const Hote&,
                                                                         const moteur::Programme&);
// Null when there is no session (or no folder for it), the programme when it reads. An
// unreadable session is put aside and refused with a sentence that says where it went so
// that the user can find it, or, when it could not be put aside, that it stays where it
// is and will not be replaced. The path in the sentence is UTF-8 text: bytes that are
// not UTF-8 are shown as U+FFFD (the file itself keeps its name).
[[nodiscard]] std::expected<moteur::Json, std::string> charger_session(const Hote&);
// The session as it is stored, for the command-line tool, which only reads it: nothing
// when there is none; an unreadable one is refused with the reader's sentence and left
// where it is, for the window to put aside and tell about at its next start.
[[nodiscard]] std::expected<std::optional<moteur::Programme>, ErreurStockage> lire_session(
    const Hote&);
// Import and export take the absolute path a dialog gave: a relative path or one holding
// a NUL byte is refused (FichierIllisible, Enregistrement), never cut or resolved against
// the working folder.
[[nodiscard]] std::expected<moteur::Json, ErreurStockage> importer_fichier(
    const std::filesystem::path&);
[[nodiscard]] std::expected<moteur::Json, ErreurStockage> exporter_fichier(
    const std::filesystem::path&, const moteur::Programme&);

// Registers lister_programmes, charger_programme, enregistrer_programme,
// supprimer_programme, fichier_programme, sauver_session, charger_session,
// importer_fichier and exporter_fichier, all run immediately on the calling thread.
void ajouter_commandes_stockage(TableCommandes&);

}  // namespace noyau
