// Any bytes as a series' list. Compared with a second reader written another way (one pass of
// a state machine over the whole text, where the list's reader pulls field after field),
// which follows the same rules: UTF-16 and bytes that are not UTF-8 refused first, the
// separator the header uses, fields quoted as RFC 4180 writes them, line ends LF or CRLF
// (a CRLF inside quotes read as LF), empty lines and rows of blank fields skipped, the first
// fault in the order of the file. Both must agree on every column, value and starting line,
// or on the kind of refusal and its line. An accepted list written back (each field quoted
// when it must be) and read again gives the same list.
#include "liste.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "verifier.hpp"

namespace {

using noyau::ErreurListe;
using Genre = ErreurListe::Genre;

struct Enregistrement {
    std::size_t ligne;
    std::vector<std::string> champs;
};

struct Lu {
    std::vector<Enregistrement> enregistrements;  // up to the first fault
    std::optional<ErreurListe> faute;             // where reading stopped
};

enum class Etat { DebutEnregistrement, DebutChamp, NonCite, Cite, ApresCite };

Lu decouper(std::string_view t, char sep) {
    Lu lu;
    Etat etat = Etat::DebutEnregistrement;
    std::size_t ligne = 1;
    std::size_t ligne_guillemet = 0;
    Enregistrement courant{};
    std::string champ;
    const auto pousser = [&] {
        courant.champs.push_back(champ);
        champ.clear();
    };
    const auto finir = [&] {
        pousser();
        lu.enregistrements.push_back(std::move(courant));
        courant = {};
    };
    std::size_t i = 0;
    while (i < t.size()) {
        const char c = t[i];
        const bool crlf = c == '\r' && i + 1 < t.size() && t[i + 1] == '\n';
        const bool fin_ligne = c == '\n' || crlf;
        const std::size_t pas = crlf ? 2 : 1;
        switch (etat) {
            case Etat::DebutEnregistrement:
                if (fin_ligne) {
                    i += pas;
                    ++ligne;
                } else {
                    courant = {ligne, {}};
                    etat = Etat::DebutChamp;
                }
                break;
            case Etat::DebutChamp:
                if (c == '"') {
                    ligne_guillemet = ligne;
                    etat = Etat::Cite;
                    ++i;
                } else {
                    etat = Etat::NonCite;
                }
                break;
            case Etat::NonCite:
                if (c == sep) {
                    pousser();
                    etat = Etat::DebutChamp;
                    ++i;
                } else if (fin_ligne) {
                    finir();
                    etat = Etat::DebutEnregistrement;
                    i += pas;
                    ++ligne;
                } else if (c == '"') {
                    lu.faute = ErreurListe{Genre::GuillemetMalPlace, ligne};
                    return lu;
                } else {
                    champ += c;
                    ++i;
                }
                break;
            case Etat::Cite:
                if (c == '"' && i + 1 < t.size() && t[i + 1] == '"') {
                    champ += '"';
                    i += 2;
                } else if (c == '"') {
                    etat = Etat::ApresCite;
                    ++i;
                } else {
                    champ += crlf ? '\n' : c;
                    ligne += fin_ligne ? 1 : 0;
                    i += pas;
                }
                break;
            case Etat::ApresCite:
                if (c == sep) {
                    pousser();
                    etat = Etat::DebutChamp;
                    ++i;
                } else if (fin_ligne) {
                    finir();
                    etat = Etat::DebutEnregistrement;
                    i += pas;
                    ++ligne;
                } else {
                    lu.faute = ErreurListe{Genre::GuillemetMalPlace, ligne};
                    return lu;
                }
                break;
        }
    }
    if (etat == Etat::Cite)
        lu.faute = ErreurListe{Genre::GuillemetNonFerme, ligne_guillemet};
    else if (etat != Etat::DebutEnregistrement)
        finir();
    return lu;
}

std::string rogne(const std::string& s) {
    const auto debut = s.find_first_not_of(" \t");
    if (debut == std::string::npos) return {};
    return s.substr(debut, s.find_last_not_of(" \t") - debut + 1);
}

// The separator: the most frequent of ';', tab and ',' on the header's line (outside
// quotes), ';' first on a tie and when there is none.
char separateur(std::string_view t) {
    std::size_t debut = 0;
    while (debut < t.size() && (t[debut] == '\n' || t[debut] == '\r')) ++debut;
    std::size_t points_virgules = 0, tabulations = 0, virgules = 0;
    bool cite = false;
    for (std::size_t i = debut; i < t.size(); ++i) {
        if (t[i] == '"') cite = !cite;
        if (cite) continue;
        if (t[i] == '\n') break;
        points_virgules += t[i] == ';';
        tabulations += t[i] == '\t';
        virgules += t[i] == ',';
    }
    if (tabulations > points_virgules && tabulations >= virgules) return '\t';
    if (virgules > points_virgules && virgules > tabulations) return ',';
    return ';';
}

// The line of the first byte that is not UTF-8.
std::optional<std::size_t> ligne_non_utf8(std::string_view t) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(t.data());
    const auto longueur = static_cast<std::int32_t>(t.size());
    std::size_t ligne = 1;
    for (std::int32_t i = 0; i < longueur;) {
        UChar32 c;
        U8_NEXT(s, i, longueur, c);
        if (c < 0) return ligne;
        ligne += c == '\n';
    }
    return std::nullopt;
}

std::expected<noyau::Liste, ErreurListe> reference(std::string_view t) {
    const auto faute = [](Genre g, std::size_t ligne, std::string detail = {}) {
        return std::unexpected(ErreurListe{g, ligne, std::move(detail)});
    };
    if (t.starts_with("\xFF\xFE") || t.starts_with("\xFE\xFF") ||
        t.find('\0') != std::string_view::npos)
        return faute(Genre::Utf16, 1);
    if (t.starts_with("\xEF\xBB\xBF")) t.remove_prefix(3);
    if (const auto l = ligne_non_utf8(t)) return faute(Genre::Utf8Invalide, *l);

    noyau::Liste liste;
    liste.separateur = separateur(t);
    Lu lu = decouper(t, liste.separateur);
    if (lu.enregistrements.empty()) {
        if (lu.faute) return std::unexpected(*lu.faute);
        return faute(Genre::Vide, 1);
    }
    const Enregistrement& entete = lu.enregistrements.front();
    std::set<std::string> vus;
    for (const std::string& brut : entete.champs) {
        const std::string nom = rogne(brut);
        if (nom.empty()) return faute(Genre::ColonneSansNom, entete.ligne);
        if (!vus.insert(nom).second) return faute(Genre::ColonneEnDouble, entete.ligne, nom);
        liste.colonnes.push_back(nom);
    }
    for (std::size_t k = 1; k < lu.enregistrements.size(); ++k) {
        Enregistrement& e = lu.enregistrements[k];
        bool vide = true;
        for (const std::string& v : e.champs) vide = vide && rogne(v).empty();
        if (vide) continue;
        if (e.champs.size() != liste.colonnes.size())
            return faute(
                Genre::NombreDeChamps, e.ligne,
                std::to_string(e.champs.size()) + "/" + std::to_string(liste.colonnes.size()));
        liste.lignes.push_back({e.ligne, std::move(e.champs)});
    }
    if (lu.faute) return std::unexpected(*lu.faute);
    return liste;
}

// The list as a spreadsheet would write it back, each field quoted when it holds a
// separator, a quote, a line end, spaces at an end or U+FEFF first.
std::string ecrire(const noyau::Liste& liste) {
    const auto champ = [](const std::string& v) {
        // A value starting with U+FEFF would be read as the byte-order mark at the file's start.
        if (v.find_first_of(";\t,\"\r\n") == std::string::npos && !v.starts_with("\xEF\xBB\xBF") &&
            (v.empty() || (v.front() != ' ' && v.back() != ' ')))
            return v;
        std::string cite = "\"";
        for (const char c : v) cite += c == '"' ? std::string("\"\"") : std::string(1, c);
        return cite + "\"";
    };
    const auto ligne = [&](const std::vector<std::string>& valeurs) {
        std::string texte;
        for (std::size_t k = 0; k < valeurs.size(); ++k)
            texte += (k == 0 ? "" : std::string(1, liste.separateur)) + champ(valeurs[k]);
        return texte + "\r\n";
    };
    std::string texte = ligne(liste.colonnes);
    for (const auto& l : liste.lignes) texte += ligne(l.valeurs);
    return texte;
}

// A CRLF inside a value is read back as LF, as every line break inside quotes.
std::string relu(std::string v) {
    for (auto p = v.find("\r\n"); p != std::string::npos; p = v.find("\r\n", p)) v.erase(p, 1);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const std::string_view octets(reinterpret_cast<const char*>(donnees), taille);
    const auto liste = noyau::lire_liste(octets);
    const auto attendu = reference(octets);

    VERIFIER(liste.has_value() == attendu.has_value());
    if (!liste) {
        VERIFIER(liste.error().genre == attendu.error().genre);
        VERIFIER(liste.error().ligne == attendu.error().ligne);
        VERIFIER(liste.error().detail == attendu.error().detail);
        return 0;
    }
    VERIFIER(liste->colonnes == attendu->colonnes);
    VERIFIER(liste->separateur == attendu->separateur);
    VERIFIER(liste->lignes.size() == attendu->lignes.size());
    for (std::size_t k = 0; k < liste->lignes.size(); ++k) {
        VERIFIER(liste->lignes[k].ligne == attendu->lignes[k].ligne);
        VERIFIER(liste->lignes[k].valeurs == attendu->lignes[k].valeurs);
        VERIFIER(k == 0 || liste->lignes[k].ligne > liste->lignes[k - 1].ligne);
    }

    const std::string texte = ecrire(*liste);
    const auto relue = noyau::lire_liste(texte);
    VERIFIER(relue.has_value());
    VERIFIER(relue->colonnes.size() == liste->colonnes.size());
    for (std::size_t c = 0; c < liste->colonnes.size(); ++c)
        VERIFIER(relue->colonnes[c] == relu(liste->colonnes[c]));
    // One column: no separator to tell.
    VERIFIER(liste->colonnes.size() == 1 || relue->separateur == liste->separateur);
    VERIFIER(relue->lignes.size() == liste->lignes.size());
    for (std::size_t k = 0; k < liste->lignes.size(); ++k) {
        VERIFIER(relue->lignes[k].ligne > (k == 0 ? 1 : relue->lignes[k - 1].ligne));
        const auto& valeurs = liste->lignes[k].valeurs;
        for (std::size_t c = 0; c < valeurs.size(); ++c)
            VERIFIER(relue->lignes[k].valeurs[c] == relu(valeurs[c]));
    }
    return 0;
}
