// The working session: the file "_session.json" of the programmes folder, which the page
// saves a moment after each burst of edits and reads back at start; an unreadable one
// put aside rather than saved over; and the programme the page has not had written yet,
// written by the shell when the window closes.
//
// A write that fails is one value of ErreurStockage (stockage.hpp), whose sentence
// `phrase` gives; a session that cannot be read is refused with a sentence saying where
// it is. Nothing is kept between calls but the pending programme: every operation reads
// the folder again. The close's write never makes the caller wait longer than it allows.
#pragma once

#include <chrono>
#include <ctime>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "hote.hpp"
#include "moteur/modele.hpp"

namespace noyau {

enum class ErreurStockage;  // stockage.hpp

// ---------------------------------------------------------------- the session file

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
// (Enregistrement) when it is there and cannot be put aside. Like enregistrer_programme,
// removes the temporary files abandoned in the folder first (nettoyer_temporaires).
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

// ---------------------------------------------------------------- the pending programme

// The working programme the page has not had written yet. The page hands over each change
// as it makes it (`retenir_session`) and writes the session 600 ms after the last one;
// when the window closes in between (the user closes it, the session ends, the terminal
// goes away), the shell writes what is held here. The page cannot be asked at that
// moment: at logout every process of the group, the web engine's included, is signalled
// at once.
class SessionEnAttente {
  public:
    // The page's latest working programme, not written yet.
    void retenir(moteur::Programme programme);
    // A session save wrote the page's latest programme: nothing is pending any more.
    void oublier();
    // What is pending, taken out (nothing pending afterwards).
    [[nodiscard]] std::optional<moteur::Programme> prendre();

  private:
    std::mutex mutex_;
    std::optional<moteur::Programme> programme_;
};

enum class IssueFermeture { RienAEcrire, Ecrite, Echec, TropLongue };

// Writes the pending session, if any, as `sauver_session` does, waiting at most `delai`:
// a closing window must never hang on a stalled disk. TropLongue when the write did not
// end in time; the write then goes on in a thread of its own, which the caller must not
// wait for (it leaves with std::_Exit).
[[nodiscard]] IssueFermeture ecrire_session_en_attente(const Hote& hote, SessionEnAttente& session,
                                                       std::chrono::milliseconds delai);

}  // namespace noyau
