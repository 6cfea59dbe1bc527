// SIGTERM, SIGINT and SIGHUP (session end, Ctrl+C, the terminal closing) close the window
// as the user would, so the process leaves its event loop, writes what the page had not
// saved yet and ends normally with status 0.
#pragma once

namespace coquille {

// After the QApplication is built, on the interface thread. False if the signals could
// not be routed (the process then keeps the default behaviour).
bool fermer_sur_signal();

}  // namespace coquille
