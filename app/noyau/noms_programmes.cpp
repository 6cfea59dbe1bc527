#include "noms_programmes.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "moteur/erreur_icu.hpp"
#include "moteur/texte.hpp"

namespace noyau {

namespace fs = std::filesystem;

fs::path chemin_utf8(std::string_view texte) {
    return fs::path(std::u8string(texte.begin(), texte.end()));
}

fs::path chemin_dossier_programmes(const fs::path& racine) {
    return racine / DOSSIER_PROGRAMMES;
}

fs::path chemin_programme(const fs::path& dossier, std::string_view nom) {
    return dossier / chemin_utf8(std::string(nom) + std::string(EXTENSION_PROGRAMME));
}

std::string nom_de_fichier(std::string_view nom) {
    std::u32string caracteres = moteur::decoder_utf8(nom);
    for (char32_t& c : caracteres) {
        const auto point = static_cast<UChar32>(c);
        const bool garde = u_hasBinaryProperty(point, UCHAR_ALPHABETIC) ||
                           u_getIntPropertyValue(point, UCHAR_NUMERIC_TYPE) != U_NT_NONE ||
                           c == U'-' || c == U' ';
        if (!garde) c = U'_';
    }
    const auto debut = caracteres.find_first_not_of(U' ');
    // NON-TRADUIT: a file name, the same whatever the language: saves under it meet
    if (debut == std::u32string::npos) return "Sans nom";
    const auto fin = caracteres.find_last_not_of(U' ');
    return moteur::encoder_utf8(std::u32string_view(caracteres).substr(debut, fin - debut + 1));
}

std::string minuscules(std::string_view texte) {
    // The root locale: no Turkish or Lithuanian special casing, and no locale data to load
    // (the case mappings are built into the library).
    // These calls have no error code: a string ICU could not allocate turns "bogus" (and
    // would give an empty text), which is the one failure they can have.
    icu::UnicodeString chaine = icu::UnicodeString::fromUTF8(texte);
    chaine.toLower(icu::Locale::getRoot());
    if (!moteur::icu_reussi(chaine.isBogus() ? U_MEMORY_ALLOCATION_ERROR : U_ZERO_ERROR,
                            "UnicodeString::toLower"))
        return std::string(texte);
    std::string resultat;
    chaine.toUTF8String(resultat);
    return resultat;
}

}  // namespace noyau
