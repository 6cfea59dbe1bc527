// SIGTERM and SIGINT (session end, Ctrl+C in a terminal) close the window as the user
// would, so the process leaves its event loop and ends normally with status 0.
#pragma once

namespace appli {

// After the QApplication is built, on the interface thread. False if the signals could
// not be routed (the process then keeps the default behaviour).
bool fermer_sur_signal();

}  // namespace appli
