#include "catalogue.hpp"

#include <algorithm>
#include <bit>
#include <cctype>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

namespace noyau {
namespace {

// The file's header: magic number, revision, number of texts, offset of the table of
// sources, offset of the table of translations, size and offset of the hash table; each a
// 32-bit word in the byte order of the machine that wrote the file.
constexpr std::uint32_t MAGIQUE = 0x950412de;
constexpr std::uint32_t MAGIQUE_INVERSE = 0xde120495;
constexpr std::uint64_t TAILLE_EN_TETE = 7 * 4;

using Defaut = std::unexpected<DefautCatalogue>;

class Octets {
  public:
    explicit Octets(std::string_view octets) : octets_(octets) {}

    [[nodiscard]] std::uint64_t taille() const { return octets_.size(); }

    // The 32-bit word at `position`, or nothing past the end.
    [[nodiscard]] std::optional<std::uint32_t> mot(std::uint64_t position) const {
        if (position > taille() || taille() - position < 4) return std::nullopt;
        std::uint32_t valeur = 0;
        for (int i = 3; i >= 0; --i)
            valeur = (valeur << 8) | static_cast<unsigned char>(octets_[position + i]);
        return inverse_ ? std::byteswap(valeur) : valeur;
    }

    void lire_en_gros_boutien() { inverse_ = true; }

    // The text an entry of a table names (its length, then its offset): it must end
    // with a NUL inside the bytes, which gettext's string functions rely on.
    [[nodiscard]] std::optional<std::string_view> texte(std::uint64_t table,
                                                        std::uint32_t rang) const {
        const auto longueur = mot(table + std::uint64_t{8} * rang);
        const auto position = mot(table + std::uint64_t{8} * rang + 4);
        if (!longueur || !position) return std::nullopt;
        const std::uint64_t fin = std::uint64_t{*position} + *longueur;
        if (fin >= taille() || octets_[fin] != '\0') return std::nullopt;
        return octets_.substr(*position, *longueur);
    }

  private:
    std::string_view octets_;
    bool inverse_ = false;
};

// UTF-8, without control characters but the line feed and the tab; a NUL separates the
// forms of a plural text, and U+0004 separates a context from its text in a source.
bool texte_valide(std::string_view texte, bool source) {
    for (std::size_t i = 0; i < texte.size();) {
        const auto octet = static_cast<unsigned char>(texte[i]);
        if (octet < 0x80) {
            const bool permis = octet >= 0x20 || octet == '\n' || octet == '\t' || octet == 0 ||
                                (source && octet == 0x04);
            if (!permis || octet == 0x7f) return false;
            ++i;
            continue;
        }
        // The length of the sequence and the smallest code point it may carry.
        std::size_t suite = 0;
        char32_t point = 0, minimum = 0;
        if ((octet & 0xe0) == 0xc0) {
            suite = 1, point = octet & 0x1f, minimum = 0x80;
        } else if ((octet & 0xf0) == 0xe0) {
            suite = 2, point = octet & 0x0f, minimum = 0x800;
        } else if ((octet & 0xf8) == 0xf0) {
            suite = 3, point = octet & 0x07, minimum = 0x10000;
        } else {
            return false;
        }
        if (texte.size() - i <= suite) return false;
        for (std::size_t k = 1; k <= suite; ++k) {
            const auto continuation = static_cast<unsigned char>(texte[i + k]);
            if ((continuation & 0xc0) != 0x80) return false;
            point = (point << 6) | (continuation & 0x3f);
        }
        if (point < minimum || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff))
            return false;
        i += suite + 1;
    }
    return true;
}

bool premier(std::uint32_t n) {
    if (n < 2) return false;
    for (std::uint32_t d = 2; std::uint64_t{d} * d <= n; ++d)
        if (n % d == 0) return false;
    return true;
}

// gettext searches the hash table from a slot, stepping by 1 + hash % (size - 2), until an
// empty slot or the text: with a prime size every slot is visited, so one empty slot ends
// every search. A slot holds 1 + the rank of a text, or 0. A table of 2 slots or fewer is
// not read.
bool hachage_sain(const Octets& octets, std::uint32_t nombre, std::uint32_t taille,
                  std::uint32_t position) {
    if (taille <= 2) return true;
    if (position % 4 != 0 || position + std::uint64_t{4} * taille > octets.taille()) return false;
    if (!premier(taille)) return false;
    bool case_vide = false;
    for (std::uint32_t i = 0; i < taille; ++i) {
        const std::uint32_t valeur = *octets.mot(position + std::uint64_t{4} * i);
        if (valeur > nombre) return false;
        case_vide = case_vide || valeur == 0;
    }
    return case_vide;
}

// The value of the field `nom` ("Content-Type") of the header entry, up to its line's end.
std::optional<std::string_view> champ(std::string_view en_tete, std::string_view nom) {
    for (std::size_t debut = 0; debut < en_tete.size();) {
        const std::size_t fin = std::min(en_tete.find('\n', debut), en_tete.size());
        const std::string_view ligne = en_tete.substr(debut, fin - debut);
        if (ligne.size() > nom.size() && ligne.starts_with(nom) && ligne[nom.size()] == ':')
            return ligne.substr(nom.size() + 1);
        debut = fin + 1;
    }
    return std::nullopt;
}

std::string minuscules(std::string_view texte) {
    std::string resultat(texte);
    for (char& c : resultat) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return resultat;
}

bool en_utf8(std::string_view en_tete) {
    const auto type = champ(en_tete, "Content-Type");
    if (!type) return false;
    const std::string valeur = minuscules(*type);
    const auto jeu = valeur.find("charset=");
    if (jeu == std::string::npos) return false;
    const std::string_view nom = std::string_view(valeur).substr(jeu + 8);
    return nom.substr(0, nom.find_first_of(" \t;")) == "utf-8";
}

// gettext evaluates the plural rule for each number and raises SIGFPE on a division by
// zero: every divisor must be a number other than 0 (the rules of every language divide
// by 10 or 100, never by an expression).
bool pluriel_sain(std::string_view en_tete) {
    const auto formes = champ(en_tete, "Plural-Forms");
    if (!formes) return true;
    for (std::size_t i = 0; i < formes->size(); ++i) {
        if ((*formes)[i] != '/' && (*formes)[i] != '%') continue;
        std::size_t j = i + 1;
        while (j < formes->size() && ((*formes)[j] == ' ' || (*formes)[j] == '\t')) ++j;
        bool non_nul = false;
        std::size_t chiffres = 0;
        for (; j < formes->size() && std::isdigit(static_cast<unsigned char>((*formes)[j]));
             ++j, ++chiffres)
            non_nul = non_nul || (*formes)[j] != '0';
        if (chiffres == 0 || !non_nul) return false;
    }
    return true;
}

}  // namespace

std::expected<void, DefautCatalogue> examiner_catalogue(std::string_view donnees) {
    if (donnees.size() > TAILLE_MAX_CATALOGUE) return Defaut(DefautCatalogue::TropGrand);
    Octets octets(donnees);
    if (octets.taille() < TAILLE_EN_TETE) return Defaut(DefautCatalogue::PasUnCatalogue);
    if (*octets.mot(0) == MAGIQUE_INVERSE) {
        octets.lire_en_gros_boutien();
    } else if (*octets.mot(0) != MAGIQUE) {
        return Defaut(DefautCatalogue::PasUnCatalogue);
    }
    if (*octets.mot(4) != 0) return Defaut(DefautCatalogue::Revision);
    const std::uint32_t nombre = *octets.mot(8);
    const std::uint32_t sources = *octets.mot(12);
    const std::uint32_t traductions = *octets.mot(16);
    for (const std::uint32_t table : {sources, traductions}) {
        if (table % 4 != 0 || table + std::uint64_t{8} * nombre > octets.taille())
            return Defaut(DefautCatalogue::HorsDuFichier);
    }
    if (!hachage_sain(octets, nombre, *octets.mot(20), *octets.mot(24)))
        return Defaut(DefautCatalogue::Hachage);

    std::optional<std::string_view> en_tete;
    bool temoin = false;
    for (std::uint32_t rang = 0; rang < nombre; ++rang) {
        const auto source = octets.texte(sources, rang);
        const auto traduction = octets.texte(traductions, rang);
        if (!source || !traduction) return Defaut(DefautCatalogue::HorsDuFichier);
        if (!texte_valide(*source, true) || !texte_valide(*traduction, false))
            return Defaut(DefautCatalogue::TexteInvalide);
        if (source->empty()) en_tete = *traduction;
        if (*source == TEXTE_TEMOIN && !traduction->empty()) temoin = true;
    }
    if (!en_tete || !en_utf8(*en_tete)) return Defaut(DefautCatalogue::EnTete);
    if (!pluriel_sain(*en_tete)) return Defaut(DefautCatalogue::Pluriel);
    if (!temoin) return Defaut(DefautCatalogue::SansTemoin);
    return {};
}

std::expected<void, DefautCatalogue> examiner_fichier_catalogue(
    const std::filesystem::path& chemin) {
    std::error_code erreur;
    if (!std::filesystem::is_regular_file(chemin, erreur))
        return Defaut(DefautCatalogue::Illisible);
    const auto taille = std::filesystem::file_size(chemin, erreur);
    if (erreur) return Defaut(DefautCatalogue::Illisible);
    if (taille > TAILLE_MAX_CATALOGUE) return Defaut(DefautCatalogue::TropGrand);
    std::ifstream fichier(chemin, std::ios::binary);
    if (!fichier) return Defaut(DefautCatalogue::Illisible);
    // One byte more than its size: a file that changed while it was read is refused.
    std::string octets(static_cast<std::size_t>(taille) + 1, '\0');
    fichier.read(octets.data(), static_cast<std::streamsize>(octets.size()));
    if (fichier.bad() || static_cast<std::uintmax_t>(fichier.gcount()) != taille)
        return Defaut(DefautCatalogue::Illisible);
    octets.resize(static_cast<std::size_t>(taille));
    return examiner_catalogue(octets);
}

}  // namespace noyau
