#include "moteur/police.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cassert>
#include <optional>

#include "moteur/erreur_icu.hpp"
#include "moteur/texte.hpp"
#include "polices_donnees.hpp"

namespace moteur {

namespace {

const Glyphe* trouver(std::span<const Glyphe> table, char32_t c) {
    const auto it = std::ranges::lower_bound(table, c, {}, &Glyphe::code);
    return it != table.end() && it->code == c ? &*it : nullptr;
}

// Characters drawn with the font's own glyph of another character.
std::optional<char32_t> remplacement(char32_t c) {
    switch (c) {
        case U'\t':
        case U'\n':
        case U'\r':
        case U'\u2009':
        case U'\u202F':
            return U' ';
        case U'\u2010':
        case U'\u2011':
        case U'\u2012':
        case U'\u2212':
            return U'-';
        case U'\u2032':
            return U'\'';
        case U'\u2033':
            return U'"';
        case U'\u2039':
            return U'<';
        case U'\u203A':
            return U'>';
        case U'\u2661':
        case U'\u2764':
            return U'\u2665';
        default:
            break;
    }
    if (c >= 0x1F600 && c <= 0x1F64F) return U'\u263A';  // the Emoticons block
    return std::nullopt;
}

// First character of the full canonical decomposition, or c itself.
char32_t premier_decompose(char32_t c) {
    UErrorCode erreur = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&erreur);
    if (!icu_reussi(erreur, "unorm2_getNFDInstance")) return c;
    UChar tampon[32];
    const int32_t longueur =
        unorm2_getDecomposition(nfd, static_cast<UChar32>(c), tampon, 32, &erreur);
    // A negative length, without an error, is a character that has no decomposition.
    if (!icu_reussi(erreur, "unorm2_getDecomposition") || longueur <= 0) return c;
    UChar32 premier;
    U16_GET(tampon, 0, 0, longueur, premier);
    return static_cast<char32_t>(premier);
}

Glyphe grossir(Glyphe g) {
    for (auto& ligne : g.lignes) ligne = static_cast<std::uint16_t>(ligne | (ligne >> 1));
    ++g.largeur;
    return g;
}

// True when the text is certainly in NFC already (the usual case), after the rules of
// the normalisation quick check; false when it may not be. The two property calls have no
// error code: where ICU could not give its normaliser they answer 0 and "no", so the text
// goes to vers_nfc, whose own call reports it.
bool deja_nfc(std::u32string_view texte) {
    std::uint8_t classe_precedente = 0;
    for (char32_t c : texte) {
        if (c < 0x300) {
            classe_precedente = 0;
            continue;
        }
        const auto cp = static_cast<UChar32>(c);
        const auto classe = u_getCombiningClass(cp);
        if (classe != 0 && classe_precedente > classe) return false;
        if (u_getIntPropertyValue(cp, UCHAR_NFC_QUICK_CHECK) != UNORM_YES) return false;
        classe_precedente = classe;
    }
    return true;
}

std::u32string vers_nfc(const std::u32string& texte) {
    UErrorCode erreur = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(erreur);
    if (!icu_reussi(erreur, "Normalizer2::getNFCInstance")) return texte;
    const auto source = icu::UnicodeString::fromUTF32(
        reinterpret_cast<const UChar32*>(texte.data()), static_cast<int32_t>(texte.size()));
    // A string that could not be allocated is "bogus", and normalize() then fails with
    // U_ILLEGAL_ARGUMENT_ERROR.
    const icu::UnicodeString compose = nfc->normalize(source, erreur);
    if (!icu_reussi(erreur, "Normalizer2::normalize")) return texte;
    std::u32string resultat;
    resultat.reserve(static_cast<std::size_t>(compose.countChar32()));
    for (int32_t i = 0; i < compose.length(); i = compose.moveIndex32(i, 1))
        resultat.push_back(static_cast<char32_t>(compose.char32At(i)));
    return resultat;
}

// First character of the full upper-case mapping; ß stays ß.
char32_t capitale(char32_t c) {
    if (c < 0x80) return c >= U'a' && c <= U'z' ? c - (U'a' - U'A') : c;
    const auto cp = static_cast<UChar32>(c);
    if (c == U'ß' || !u_hasBinaryProperty(cp, UCHAR_CHANGES_WHEN_UPPERCASED)) return c;
    UChar source[2];
    int32_t longueur = 0;
    U16_APPEND_UNSAFE(source, longueur, cp);
    UChar majuscule[16];
    UErrorCode erreur = U_ZERO_ERROR;
    const int32_t n = u_strToUpper(majuscule, 16, source, longueur, "", &erreur);
    if (!icu_reussi(erreur, "u_strToUpper") || n <= 0) return c;
    UChar32 premier;
    U16_GET(majuscule, 0, 0, n, premier);
    return static_cast<char32_t>(premier);
}

}  // namespace

std::span<const Glyphe> table_police(Police police) {
    return donnees::TABLES[static_cast<std::size_t>(police)];
}

std::u32string preparer_texte(std::string_view texte, Police police) {
    return preparer_texte(decoder_utf8(texte), police);
}

std::u32string preparer_texte(std::u32string resultat, Police police) {
    if (!deja_nfc(resultat)) resultat = vers_nfc(resultat);
    if (police == Police::Grand) std::ranges::transform(resultat, resultat.begin(), capitale);
    return resultat;
}

Glyphe chercher_glyphe(Police police, char32_t c) {
    const auto propre = table_police(police);
    const Glyphe* g = trouver(propre, c);
    if (g == nullptr) g = trouver(table_police(Police::Standard), c);
    if (g == nullptr) {
        if (const auto r = remplacement(c)) g = trouver(propre, *r);
    }
    if (g == nullptr) {
        const char32_t base = premier_decompose(c);
        if (base != c) g = trouver(propre, base);
    }
    if (g == nullptr) g = trouver(propre, U'?');
    assert(g != nullptr && "la police contient '?'");
    return police == Police::Gras ? grossir(*g) : *g;
}

}  // namespace moteur
