// The journal: one UTF-8 file of time-stamped lines, written by the badge operations
// only, under the local data folder in logs/journal.txt.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hote.hpp"

namespace noyau {

// Appends "YYYY-MM-DD HH:MM:SS UTC message\n" in one write. Never fails towards the
// caller: a line that cannot be written is lost.
void journaliser(const Hote& hote, std::string_view message);

// The time stamp of an instant given in seconds since 1970-01-01 00:00:00 UTC
// (negative instants count as 0; years up to 32767, as the standard calendar goes).
[[nodiscard]] std::string horodatage(std::int64_t secondes);

}  // namespace noyau
