#include "traduction.hpp"

#include <libintl.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "catalogue.hpp"
#include "langue.hpp"
#include "places.hpp"

namespace noyau {
namespace {

std::string langue{LANGUE_DE_REFERENCE};
// Whether gettext reads the chosen language's catalogue. Without one, the texts are the
// sources' own, French.
bool catalogue_lu = false;

// The locales under which gettext may ignore LANGUAGE.
bool locale_neutre(const char* nom) {
    if (nom == nullptr) return true;
    for (const char* neutre : {"C", "POSIX", "C.UTF-8", "C.utf8"})
        if (std::strcmp(nom, neutre) == 0) return true;
    return false;
}

}  // namespace

std::string_view activer_langue(const std::filesystem::path& dossier_catalogues) {
    // A language is ours when its catalogue is there and sound: gettext trusts the file it
    // maps, and a damaged one would end the process or show broken texts.
    // Each catalogue is read and checked once, though the decision and the binding below
    // both ask about the chosen one.
    std::map<std::string, bool, std::less<>> examines;
    const auto disponible = [&](std::string_view code) {
        if (const auto vu = examines.find(code); vu != examines.end()) return vu->second;
        const bool sain =
            examiner_fichier_catalogue(dossier_catalogues / std::string(code) / "LC_MESSAGES" /
                                       (std::string(DOMAINE_TRADUCTION) + ".mo"))
                .has_value();
        examines.emplace(code, sain);
        return sain;
    };
    langue = decider_langue([](const char* nom) { return std::getenv(nom); }, disponible);
    // gettext reads its language from LANGUAGE first, whatever locale is set: this makes
    // the decision its own, even for a locale that is not installed here.
    ::setenv("LANGUAGE", langue.c_str(), 1);
    std::setlocale(LC_ALL, "");
    garder_la_langue_des_messages();
    // French, the reference, is chosen without its catalogue (which only brings its plural
    // rule): gettext is given that catalogue only once it has passed the same check.
    catalogue_lu = disponible(langue);
    if (catalogue_lu) {
        ::bindtextdomain(DOMAINE_TRADUCTION, dossier_catalogues.c_str());
        // The catalogues' texts reach the page, the terminal and the files as UTF-8,
        // whatever the locale's own character set.
        ::bind_textdomain_codeset(DOMAINE_TRADUCTION, "UTF-8");
    }
    return langue;
}

void garder_la_langue_des_messages() {
    // gettext ignores LANGUAGE under the "C" locale, which is what a locale that is not
    // generated (en_GB.UTF-8 missing here) leaves; glibc 2.41 (Debian 13) ignores it under
    // C.UTF-8 too. Any generated locale lets it read LANGUAGE, whatever its language: the
    // user's own for messages alone, then a few that most systems generate, and C.UTF-8,
    // which is always there and enough for the glibc of Debian 12. With none of them
    // (Debian 13 with no locale generated at all), the texts stay French.
    if (!locale_neutre(std::setlocale(LC_MESSAGES, nullptr))) return;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* valeur = std::getenv(variable);
        if (valeur != nullptr && *valeur != '\0' && !locale_neutre(valeur) &&
            !locale_neutre(std::setlocale(LC_MESSAGES, valeur)))
            return;
    }
    for (const char* locale :
         {"en_US.UTF-8", "fr_FR.UTF-8", "en_GB.UTF-8", "de_DE.UTF-8", "es_ES.UTF-8", "C.UTF-8"}) {
        if (std::setlocale(LC_MESSAGES, locale) != nullptr) return;
    }
}

std::string_view langue_active() {
    return langue;
}

std::filesystem::path dossier_catalogues_du_programme() {
    std::error_code erreur;
    const auto programme = std::filesystem::read_symlink("/proc/self/exe", erreur);
    if (erreur) return "/usr/share/locale";
    return programme.parent_path().parent_path() / "share" / "locale";
}

const char* _(const char* texte) {
    return catalogue_lu ? ::dgettext(DOMAINE_TRADUCTION, texte) : texte;
}

const char* n_(const char* singulier, const char* pluriel, unsigned long n) {
    // Without a catalogue, the sources' French rule: the singular for 0 and 1.
    if (!catalogue_lu) return n > 1 ? pluriel : singulier;
    return ::dngettext(DOMAINE_TRADUCTION, singulier, pluriel, n);
}

std::string remplir(std::string_view texte,
                    std::initializer_list<std::pair<std::string_view, std::string_view>> valeurs) {
    std::string resultat;
    resultat.reserve(texte.size() + 32);
    for (const Morceau& morceau : decouper_places(texte)) {
        if (morceau.genre == Morceau::Genre::Texte) {
            resultat += morceau.texte;
            continue;
        }
        const auto* valeur =
            morceau.genre == Morceau::Genre::Place
                ? std::ranges::find(valeurs, morceau.texte, [](const auto& v) { return v.first; })
                : valeurs.end();
        // A brace alone, or a place with no value, stays as the text writes it.
        resultat += valeur != valeurs.end() ? valeur->second : morceau.brut;
    }
    return resultat;
}

}  // namespace noyau
