// Bringing the open window forward for a later start: the launch token the desktop gave
// that start, and the lines the two processes exchange on the window's socket.
//
// A desktop lets a window take the focus from another program only with a token that
// comes from a recent action of the user: a Wayland compositor's launcher puts one in
// XDG_ACTIVATION_TOKEN, an X11 launcher a startup id in DESKTOP_STARTUP_ID (its "_TIME<n>"
// part is the X server time of the launch). A later start hands its token over to the
// window, which activates with it, then says whether it really came to the front.
//
// Nothing here fails or touches the world: functions of text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace noyau {

inline constexpr std::size_t JETON_TAILLE_MAX = 200;

// A token is used only when it is 1 to JETON_TAILLE_MAX printable ASCII characters, none a
// space: it comes from another process and is written into a line of the exchange and a
// message to the compositor.
[[nodiscard]] bool jeton_valide(std::string_view jeton);

// The X server time of a launch, from the last "_TIME<digits>" of a startup id; nothing
// when there is none or the number does not fit 32 bits.
[[nodiscard]] std::optional<std::uint32_t> instant_de_lancement(std::string_view identifiant);

// The request of a later start: "activer\n", or "activer <token>\n" when the token is
// valid (an invalid one is left out). The window also answers "montrer\n", the request of
// the versions before tokens, in their answer's form.
[[nodiscard]] std::string demande_activation(std::string_view jeton);

struct Demande {
    enum class Forme { Ancienne, Activation };
    Forme forme = Forme::Activation;
    std::string jeton;  // empty when none was given, or it was not valid
};
// A request line, '\n' included; nothing when the line is no request.
[[nodiscard]] std::optional<Demande> lire_demande(std::string_view ligne);

// Whether the window took the focus once asked (Devant), or was shown but stayed behind
// the focused window because the desktop did not let it come forward (Derriere).
enum class Issue { Devant, Derriere };

// The window's answer, '\n' included: to "activer", the issue then its display; to
// "montrer", "ok" then its display, as those versions read it.
[[nodiscard]] std::string reponse(Demande::Forme forme, Issue issue, std::string_view affichage);

struct Reponse {
    Issue issue = Issue::Devant;
    std::string affichage;  // printable ASCII only (it is shown on a terminal); may be empty
};
// An answer line, '\n' included. "ok" (a window of a version before tokens) counts as
// Devant, which is all such a window said. Nothing for anything else.
[[nodiscard]] std::optional<Reponse> lire_reponse(std::string_view ligne);

}  // namespace noyau
