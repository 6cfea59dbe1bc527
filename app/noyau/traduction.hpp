// The user's language for every sentence of the window and the tool: GNU gettext over the
// catalogues of po/, built into <prefix>/share/locale/<code>/LC_MESSAGES/. The sources are
// written in French, the reference language: a text is marked with _() (or n_() when it
// depends on a number) where it is written, and stays French when no catalogue applies.
// A sentence that holds values is one text with named places ("{chemin}"), filled by
// remplir(), so that a translator sees it whole and may reorder it.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace noyau {

// The gettext domain: the catalogues' file name, without ".mo".
inline constexpr const char* DOMAINE_TRADUCTION = "lumivane-led-badge";

// Decides the language (decider_langue, among the catalogues of `dossier_catalogues` that
// pass examiner_fichier_catalogue: a missing, damaged or foreign catalogue leaves French),
// makes gettext follow it whether or not a locale for it is installed, and returns its code.
// gettext is given the chosen language's catalogue only once it has passed that check;
// without one, _() and n_() give the sources' French texts, by French's plural rule.
// Call it once at start, before any thread is started: it sets LANGUAGE in the environment,
// which the window's web engine inherits.
std::string_view activer_langue(const std::filesystem::path& dossier_catalogues);
// Qt's start sets the locale from the environment again: this makes the messages follow
// the chosen language once more. Harmless when nothing changed.
void garder_la_langue_des_messages();
// The code activer_langue chose ("fr" before it is called).
[[nodiscard]] std::string_view langue_active();

// The catalogues beside an installed program: <program's folder>/../share/locale.
[[nodiscard]] std::filesystem::path dossier_catalogues_du_programme();

// The text in the user's language. Its argument is a French literal: the extraction reads
// it from the sources.
[[nodiscard]] const char* _(const char* texte);
// The form for `n` of a text with a singular and a plural, by the language's plural rule.
[[nodiscard]] const char* n_(const char* singulier, const char* pluriel, unsigned long n);
// Marks a literal for extraction where it is translated later (tables of texts).
constexpr const char* N_(const char* texte) {
    return texte;
}

// The text with each place {nom} replaced by the value given for that name, in one pass: a
// value is never read again for places. The text is cut as places.hpp says: "{{" and "}}"
// write a brace, a brace alone and a place with no value are left as they stand.
[[nodiscard]] std::string remplir(
    std::string_view texte,
    std::initializer_list<std::pair<std::string_view, std::string_view>> valeurs);

}  // namespace noyau
