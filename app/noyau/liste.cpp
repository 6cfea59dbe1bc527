#include "liste.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <set>

#include "moteur/texte.hpp"

namespace noyau {
namespace {

constexpr std::string_view BOM = "\xEF\xBB\xBF";

// The separator of the header row: the most frequent of ';', tab and ',' outside quotes,
// ';' first on a tie; ';' when the header has a single column. Empty lines before the header
// are stepped over, as the reader does.
char separateur_de(std::string_view texte) {
    texte.remove_prefix(std::min(texte.size(), texte.find_first_not_of("\r\n")));
    std::array<std::size_t, 3> comptes{};
    constexpr std::array<char, 3> CANDIDATS{';', '\t', ','};
    bool entre_guillemets = false;
    for (const char c : texte) {
        if (c == '"') entre_guillemets = !entre_guillemets;
        if (entre_guillemets) continue;
        if (c == '\n') break;
        for (std::size_t i = 0; i < CANDIDATS.size(); ++i)
            if (c == CANDIDATS[i]) ++comptes[i];
    }
    const auto plus = std::max_element(comptes.begin(), comptes.end());
    return *plus == 0 ? ';' : CANDIDATS[static_cast<std::size_t>(plus - comptes.begin())];
}

std::string sans_espaces_autour(std::string_view s) {
    const auto debut = s.find_first_not_of(" \t");
    if (debut == std::string_view::npos) return {};
    return std::string(s.substr(debut, s.find_last_not_of(" \t") - debut + 1));
}

// Reads records one after the other, counting the file's lines.
class Lecteur {
  public:
    Lecteur(std::string_view texte, char separateur) : texte_(texte), separateur_(separateur) {}

    // The next record that is not an empty line, or nothing at the end of the text.
    std::expected<std::optional<LigneListe>, ErreurListe> suivant() {
        while (i_ < texte_.size()) {
            if (fin_de_ligne()) continue;  // an empty line
            LigneListe enregistrement{ligne_, {}};
            while (true) {
                auto champ = lire_champ();
                if (!champ) return std::unexpected(champ.error());
                enregistrement.valeurs.push_back(std::move(*champ));
                if (i_ < texte_.size() && texte_[i_] == separateur_) {
                    ++i_;
                    continue;
                }
                if (i_ >= texte_.size() || fin_de_ligne()) break;
            }
            return enregistrement;
        }
        return std::nullopt;
    }

  private:
    // Steps over a line end (LF or CRLF) at the cursor; true when there was one.
    bool fin_de_ligne() {
        if (texte_.substr(i_, 2) == "\r\n") {
            i_ += 2;
        } else if (texte_[i_] == '\n') {
            ++i_;
        } else {
            return false;
        }
        ++ligne_;
        return true;
    }

    bool fin_de_champ() const {
        return i_ >= texte_.size() || texte_[i_] == separateur_ || texte_[i_] == '\n' ||
               texte_.substr(i_, 2) == "\r\n";
    }

    std::expected<std::string, ErreurListe> lire_champ() {
        std::string champ;
        if (i_ < texte_.size() && texte_[i_] == '"') {
            const std::size_t debut = ligne_;
            ++i_;
            while (true) {
                if (i_ >= texte_.size())
                    return std::unexpected(
                        ErreurListe{ErreurListe::Genre::GuillemetNonFerme, debut});
                const char c = texte_[i_++];
                if (c == '"') {
                    if (i_ < texte_.size() && texte_[i_] == '"') {
                        champ += '"';
                        ++i_;
                        continue;
                    }
                    break;
                }
                if (c == '\n') ++ligne_;
                champ += c;
            }
            if (!fin_de_champ())
                return std::unexpected(ErreurListe{ErreurListe::Genre::GuillemetMalPlace, ligne_});
            // A line break inside quotes is kept as LF, whatever the file used.
            std::string sans_cr;
            for (std::size_t k = 0; k < champ.size(); ++k)
                if (!(champ[k] == '\r' && k + 1 < champ.size() && champ[k + 1] == '\n'))
                    sans_cr += champ[k];
            return sans_cr;
        }
        while (!fin_de_champ()) {
            if (texte_[i_] == '"')
                return std::unexpected(ErreurListe{ErreurListe::Genre::GuillemetMalPlace, ligne_});
            champ += texte_[i_++];
        }
        return champ;
    }

    std::string_view texte_;
    char separateur_;
    std::size_t i_ = 0;
    std::size_t ligne_ = 1;
};

// The line of the first byte that is not UTF-8.
std::size_t ligne_non_utf8(std::string_view texte) {
    std::size_t debut = 0;
    std::size_t ligne = 1;
    while (debut <= texte.size()) {
        const auto fin = texte.find('\n', debut);
        const auto morceau = texte.substr(debut, fin == std::string_view::npos ? fin : fin - debut);
        if (!moteur::est_utf8_valide(morceau)) return ligne;
        if (fin == std::string_view::npos) break;
        debut = fin + 1;
        ++ligne;
    }
    return ligne;
}

}  // namespace

std::expected<Liste, ErreurListe> lire_liste(std::string_view octets) {
    // ASCII saved as UTF-16 without its mark is valid UTF-8 byte by byte: its NUL bytes,
    // which no spreadsheet writes in UTF-8, tell it before it is cut into odd fields.
    // The marks are written as characters, not strings: gettext's extractor refuses a
    // source whose strings are not UTF-8.
    constexpr char petit_boutiste[] = {'\xFF', '\xFE'};
    constexpr char gros_boutiste[] = {'\xFE', '\xFF'};
    if (octets.starts_with(std::string_view(petit_boutiste, 2)) ||
        octets.starts_with(std::string_view(gros_boutiste, 2)) ||
        octets.find('\0') != std::string_view::npos)
        return std::unexpected(ErreurListe{ErreurListe::Genre::Utf16, 1});
    if (octets.starts_with(BOM)) octets.remove_prefix(BOM.size());
    if (!moteur::est_utf8_valide(octets))
        return std::unexpected(
            ErreurListe{ErreurListe::Genre::Utf8Invalide, ligne_non_utf8(octets)});

    Liste liste;
    liste.separateur = separateur_de(octets);
    Lecteur lecteur(octets, liste.separateur);

    auto entete = lecteur.suivant();
    if (!entete) return std::unexpected(entete.error());
    if (!*entete) return std::unexpected(ErreurListe{ErreurListe::Genre::Vide, 1});
    std::set<std::string> vus;
    for (const std::string& brut : (*entete)->valeurs) {
        std::string nom = sans_espaces_autour(brut);
        if (nom.empty())
            return std::unexpected(
                ErreurListe{ErreurListe::Genre::ColonneSansNom, (*entete)->ligne});
        if (!vus.insert(nom).second)
            return std::unexpected(
                ErreurListe{ErreurListe::Genre::ColonneEnDouble, (*entete)->ligne, nom});
        liste.colonnes.push_back(std::move(nom));
    }

    while (true) {
        auto ligne = lecteur.suivant();
        if (!ligne) return std::unexpected(ligne.error());
        if (!*ligne) break;
        // Spreadsheets end their export with rows of separators only: empty rows.
        if (std::ranges::all_of((*ligne)->valeurs, [](const std::string& v) {
                return sans_espaces_autour(v).empty();
            }))
            continue;
        if ((*ligne)->valeurs.size() != liste.colonnes.size())
            return std::unexpected(ErreurListe{ErreurListe::Genre::NombreDeChamps, (*ligne)->ligne,
                                               std::to_string((*ligne)->valeurs.size()) + "/" +
                                                   std::to_string(liste.colonnes.size())});
        liste.lignes.push_back(std::move(**ligne));
    }
    return liste;
}

}  // namespace noyau
