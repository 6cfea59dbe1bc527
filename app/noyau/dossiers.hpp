// Where the application keeps its per-user data on Linux: one rule for the window and the
// command-line tool, so that both read and write the same programmes, session, journal
// and send lock whatever the environment they were started in; and the user's private
// runtime folder.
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

// The user's private runtime folder, where the send lock and the window's socket lie:
// $XDG_RUNTIME_DIR when it is an absolute path, else /run/user/<uid>, provided the
// folder is a real folder (not a link) of the real user that neither the group nor
// others may write to. Anything else is ignored, as the XDG base directories say: a
// folder others can write to would let them take the names first. Nothing when neither
// fits (a cron job, a shell outside a login session).
[[nodiscard]] std::optional<std::filesystem::path> dossier_execution();

}  // namespace noyau
