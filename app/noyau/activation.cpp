/*
 * Builds and reads the one-line messages of the activation exchange, and checks the tokens they
 * carry, using only string work. Every line must end in '\n', which sans_fin strips before couper
 * splits off the first word at the first space. A token that jeton_valide rejects is dropped
 * rather than failing the line.
 */
#include "activation.hpp"

#include <charconv>
#include <utility>

namespace noyau {
namespace {

// NON-TRADUIT: the words two starts exchange, the same whatever the language or version
constexpr std::string_view ACTIVER = "activer";
constexpr std::string_view MONTRER = "montrer";
constexpr std::string_view OK = "ok";
constexpr std::string_view DEVANT = "devant";
constexpr std::string_view DERRIERE = "derriere";

// Accepts only bytes 33 to 126, so space and control characters fail; bytes above 127 fail whether
// char is signed or not.
bool imprimable(char c) {
    return c > ' ' && c < 127;
}

// The line without its '\n'; nothing when it does not end there.
std::optional<std::string_view> sans_fin(std::string_view ligne) {
    if (!ligne.ends_with('\n')) return std::nullopt;
    ligne.remove_suffix(1);
    return ligne;
}

// The first word, and what follows the space after it (empty when there is none).
std::pair<std::string_view, std::string_view> couper(std::string_view mots) {
    const auto espace = mots.find(' ');
    if (espace == std::string_view::npos) return {mots, {}};
    return {mots.substr(0, espace), mots.substr(espace + 1)};
}

}  // namespace

bool jeton_valide(std::string_view jeton) {
    if (jeton.empty() || jeton.size() > JETON_TAILLE_MAX) return false;
    for (const char c : jeton)
        if (!imprimable(c)) return false;
    return true;
}

std::optional<std::uint32_t> instant_de_lancement(std::string_view identifiant) {
    constexpr std::string_view MARQUE = "_TIME";
    // Only the last marker counts: in "x_TIME5_TIMEy" no digits follow it, so nothing is returned.
    const auto position = identifiant.rfind(MARQUE);
    if (position == std::string_view::npos) return std::nullopt;
    const std::string_view chiffres = identifiant.substr(position + MARQUE.size());
    std::uint32_t instant = 0;
    // Leading digits are read and anything after them is ignored, so "_TIME123abc" gives 123.
    // Missing digits, or a value past 4294967295, give nothing.
    const auto [fin, erreur] =
        std::from_chars(chiffres.data(), chiffres.data() + chiffres.size(), instant);
    if (erreur != std::errc{} || fin == chiffres.data()) return std::nullopt;
    return instant;
}

std::string demande_activation(std::string_view jeton) {
    std::string ligne(ACTIVER);
    if (jeton_valide(jeton)) (ligne += ' ') += jeton;
    return ligne + '\n';
}

std::optional<Demande> lire_demande(std::string_view ligne) {
    const auto mots = sans_fin(ligne);
    if (!mots) return std::nullopt;
    // Only the exact line "montrer\n" has the old form; "montrer x" is rejected later because its
    // first word is not "activer".
    if (*mots == MONTRER) return Demande{Demande::Forme::Ancienne, {}};
    const auto [verbe, jeton] = couper(*mots);
    if (verbe != ACTIVER) return std::nullopt;
    // A bad token does not reject the line: "activer a b\n" is still a request, with an empty
    // token.
    return Demande{Demande::Forme::Activation,
                   jeton_valide(jeton) ? std::string(jeton) : std::string()};
}

std::string reponse(Demande::Forme forme, Issue issue, std::string_view affichage) {
    std::string ligne(forme == Demande::Forme::Ancienne ? OK
                      : issue == Issue::Devant          ? DEVANT
                                                        : DERRIERE);
    if (!affichage.empty()) (ligne += ' ') += affichage;
    return ligne + '\n';
}

std::optional<Reponse> lire_reponse(std::string_view ligne) {
    const auto mots = sans_fin(ligne);
    if (!mots) return std::nullopt;
    const auto [mot, reste] = couper(*mots);
    Reponse lue;
    if (mot == OK || mot == DEVANT)
        lue.issue = Issue::Devant;
    else if (mot == DERRIERE)
        lue.issue = Issue::Derriere;
    else
        return std::nullopt;
    // Every non-printable character is dropped, spaces included, so "devant a b\n" reads as the
    // display "ab".
    for (const char c : reste)
        if (imprimable(c)) lue.affichage += c;
    return lue;
}

}  // namespace noyau
