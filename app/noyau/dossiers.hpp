// Where the application keeps its per-user data on Linux: one rule for the window and the
// command-line tool, so that both read and write the same programmes, session, journal
// and send lock whatever the environment they were started in.
#pragma once

#include <filesystem>
#include <optional>

namespace noyau {

// The user's home folder: $HOME when it is an absolute path, else the one the user
// database gives for the real user id; nothing when neither gives an absolute path.
// The bytes are kept as the system gives them, whatever their encoding.
[[nodiscard]] std::optional<std::filesystem::path> dossier_personnel();

// $XDG_DATA_HOME/com.lumivane.ledbadge when XDG_DATA_HOME is an absolute path (a relative
// one is invalid and ignored, as the XDG base directories say), else
// <home>/.local/share/com.lumivane.ledbadge; nothing when no home folder is known.
// Programmes, session, journal and send lock all live there.
[[nodiscard]] std::optional<std::filesystem::path> dossier_donnees();

}  // namespace noyau
