// The file system under storage and the command-line tool: descriptors closed on every
// path, reads bounded in size, whole writes, files replaced atomically (a symbolic link
// written through as an ordinary write would), renames that never replace an entry, and
// the clean-up of the temporary files an interrupted replacement leaves. Knows nothing of
// programmes: it moves bytes.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace noyau {

// Closes a descriptor on every path out of a function.
class Descripteur {
  public:
    explicit Descripteur(int fd = -1) : fd_(fd) {}
    Descripteur(Descripteur&& autre) noexcept : fd_(std::exchange(autre.fd_, -1)) {}
    Descripteur(const Descripteur&) = delete;
    Descripteur& operator=(const Descripteur&) = delete;
    Descripteur& operator=(Descripteur&&) = delete;
    ~Descripteur();
    [[nodiscard]] int get() const { return fd_; }
    // Closes now and tells whether the close succeeded (it can report a late write error).
    [[nodiscard]] bool fermer();

  private:
    int fd_;
};

// Why an exclusive lock on a file was not taken.
enum class RefusVerrou {
    Occupe,        // another open file description holds it
    Indisponible,  // the file cannot be made or opened (a link in its place included)
};

// Takes an exclusive lock (flock) on the file at `chemin` without waiting, the file made
// with mode 0600 when missing and never followed through a link, so that a link put in its
// place locks nothing: the descriptor that holds the lock until it is closed. Lock files
// are never removed, since removing one lets two processes lock two files.
[[nodiscard]] std::expected<Descripteur, RefusVerrou> verrouiller(
    const std::filesystem::path& chemin);

// What a descriptor gives until its end, read no further than one byte past `max` (more
// than `max` bytes is then too much); nothing when a read fails.
[[nodiscard]] std::optional<std::string> lire_au_plus(int fd, std::size_t max);

// Writes the whole text, going on after a signal; false when a write fails or writes
// nothing.
[[nodiscard]] bool ecrire_tout(int fd, std::string_view texte);

// Which files lire_fichier takes.
enum class Lecture {
    // Regular files (or links to one) only. The open never waits: a FIFO without a writer
    // is refused at once instead of blocking.
    Ordinaire,
    // Regular files, pipes and FIFOs, read as `cat` would: a FIFO is waited for until its
    // writer has written everything and closed it (`--dessin <(commande)`).
    AvecTubes,
};

enum class ErreurLecture {
    Absent,     // no such file (a link to nothing included)
    Illisible,  // there but cannot be opened or read, or not of a kind taken
    TropGros,   // over the `max` bytes asked for
};

// The whole content of a file of at most `max` bytes. A regular file is measured before it
// is read and again once read, since it may grow in between. Never changes anything.
[[nodiscard]] std::expected<std::string, ErreurLecture> lire_fichier(
    const std::filesystem::path& chemin, std::size_t max, Lecture = Lecture::Ordinaire);

// Replaces the file at `chemin` by `texte`, whole or not at all: on failure the previous
// file is left exactly as it was and no temporary file remains. The containing folder must
// exist. The text goes to a new file of the same folder, synchronised, then renamed over the
// name, and the folder synchronised; a replaced regular file's permissions are kept, with
// the owner's right to read added (a file just written must open again: mode 000 becomes
// 0400); a new file gets 0666 less the umask.
//
// A symbolic link is never resolved here: the kernel opens the path, with its own rules
// for links (in a shared sticky folder, only the user's own are followed) and the file's
// permissions (the user must be able to read it as well as write it, since a file that
// cannot be opened again would be lost); the file so reached is then replaced whole when
// its folder allows it, else written in place, as an ordinary program would. A dangling
// link creates the file it names.
[[nodiscard]] bool remplacer_fichier(const std::filesystem::path& chemin, std::string_view texte);

// Flushes a folder's entries (a rename or a new name) to the disk, as far as it can.
void synchroniser_dossier(const std::filesystem::path& dossier);

// Renames without ever replacing an entry: 0, or the error (EEXIST when `vers` is taken,
// ENOENT when `de` is gone). Where the file system cannot rename without replacing, a check
// comes first: another program would have to take that very name in between.
[[nodiscard]] int renommer_sans_remplacer(const std::filesystem::path& de,
                                          const std::filesystem::path& vers);

// Removes the temporary files an interrupted replacement left in a folder more than a
// minute ago (regular files named ".lumivane-*.tmp"); fresher ones may belong to a write
// under way in another window or process. A folder that cannot be read is left alone.
void nettoyer_temporaires(const std::filesystem::path& dossier);

}  // namespace noyau
