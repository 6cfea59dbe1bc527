// Start-up milestones for the window's benchmark: when LUMIVANE_JALONS names a file, each
// milestone appends "name<TAB>milliseconds since the Unix epoch" to it, on the same clock
// as the page's performance.timeOrigin, so that the benchmark can lay the shell's
// milestones and the page's marks on one time line. Without the variable nothing is done.
#pragma once

namespace coquille {

void jalon(const char* nom);

}  // namespace coquille
