/*
 * Routes termination signals to the event loop: the handler writes a byte on one end of a socket
 * pair, and a notifier on the other end closes every window on the interface thread.
 */
#include "arret.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>

namespace coquille {
namespace {

int tube[2] = {-1, -1};  // the handler writes one byte, the event loop reads it

// Only write, which is async-signal-safe; Qt must not be called from a handler.
extern "C" void signaler(int) {
    const char octet = 1;
    [[maybe_unused]] const ssize_t ecrit = ::write(tube[0], &octet, 1);
}

}  // namespace

bool fermer_sur_signal() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, tube) != 0) return false;
    auto* notifieur = new QSocketNotifier(tube[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifieur, &QSocketNotifier::activated, qApp, [] {
        char octet = 0;
        // Drains the byte, or the notifier would keep firing.
        [[maybe_unused]] const ssize_t lu = ::read(tube[1], &octet, 1);
        QApplication::closeAllWindows();
    });
    struct sigaction action{};
    action.sa_handler = signaler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 &&
           ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGHUP, &action, nullptr) == 0;
}

}  // namespace coquille
