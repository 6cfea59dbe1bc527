// A series' template filled from a list, and every row measured as the series does before
// its first badge. The input gives up to 8 texts and a table of values (parts cut by the
// bytes 0x1D, 0x1E and 0x1F, read below). The table is written as a spreadsheet writes a
// CSV file and read back by the list's reader: every value and the line of each row come
// back. The filled texts are compared with a plain scan of the template (a place "{name}"
// replaced by its value, "{{" and "}}" a brace, any other brace refused), and the refusal of
// the measure with each row measured on its own: the first row that cannot be written, by the
// line where it starts in the file, its first value and a value its places put in a text.
#include "gabarit.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "liste.hpp"
#include "moteur/encodage.hpp"
#include "moteur/texte.hpp"
#include "verifier.hpp"

namespace {

std::vector<std::string_view> couper(std::string_view s, char c) {
    std::vector<std::string_view> morceaux;
    for (std::size_t debut = 0;;) {
        const auto fin = s.find(c, debut);
        morceaux.push_back(s.substr(debut, fin == std::string_view::npos ? fin : fin - debut));
        if (fin == std::string_view::npos) return morceaux;
        debut = fin + 1;
    }
}

std::string rogne(std::string_view s, std::string_view espaces) {
    const auto debut = s.find_first_not_of(espaces);
    if (debut == std::string_view::npos) return {};
    return std::string(s.substr(debut, s.find_last_not_of(espaces) - debut + 1));
}

std::size_t caracteres(std::string_view s) {
    return moteur::decoder_utf8(s).size();
}

struct Scan {
    bool accolade_seule = false;
    std::vector<std::string> places;  // in order, repeated
    // The text with each place replaced by `valeur(place)`.
    std::string rempli;
};

template <typename Valeur>
Scan scanner(std::string_view t, Valeur valeur) {
    Scan scan;
    for (std::size_t i = 0; i < t.size();) {
        const char c = t[i];
        if ((c == '{' || c == '}') && i + 1 < t.size() && t[i + 1] == c) {
            scan.rempli += c;
            i += 2;
        } else if (c == '}') {
            scan.accolade_seule = true;
            ++i;
        } else if (c == '{') {
            std::size_t j = i + 1;
            while (j < t.size() && t[j] != '{' && t[j] != '}') ++j;
            if (j == t.size() || t[j] == '{') {
                scan.accolade_seule = true;
                ++i;
                continue;
            }
            const std::string nom = rogne(t.substr(i + 1, j - i - 1), " ");
            scan.places.push_back(nom);
            scan.rempli += valeur(nom);
            i = j + 1;
        } else {
            scan.rempli += c;
            ++i;
        }
    }
    return scan;
}

std::string cite(std::string_view v) {
    std::string texte = "\"";
    for (const char c : v) texte += c == '"' ? std::string("\"\"") : std::string(1, c);
    return texte + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const std::string_view octets(reinterpret_cast<const char*>(donnees), taille);
    if (!fuzz::utf8_valide(octets) || octets.find('\0') != std::string_view::npos) return 0;
    // texts 0x1D header 0x1E row 0x1E row…, the fields of a row cut by 0x1F.
    const auto parties = couper(octets, '\x1D');
    if (parties.size() != 2) return 0;
    const auto textes = couper(parties[0], '\x1E');
    const auto rangees = couper(parties[1], '\x1E');
    if (textes.size() > 8 || rangees.size() > 9) return 0;

    std::vector<std::string> colonnes;
    // Names read back as they are written: no CRLF (read as LF) inside.
    for (const auto nom : couper(rangees[0], '\x1F')) colonnes.push_back(rogne(nom, " \t"));
    if (rangees[0].find("\r\n") != std::string_view::npos) return 0;
    if (colonnes.size() > 6 ||
        std::set<std::string>(colonnes.begin(), colonnes.end()).size() != colonnes.size() ||
        std::ranges::any_of(colonnes, [](const std::string& n) { return n.empty(); }))
        return 0;

    // Written as a spreadsheet writes it: every field quoted, CRLF line ends.
    std::string csv;
    std::vector<std::vector<std::string>> attendues;
    std::vector<std::size_t> lignes;
    std::size_t ligne = 1;
    for (std::size_t r = 0; r < rangees.size(); ++r) {
        std::vector<std::string> valeurs;
        for (const auto v : couper(rangees[r], '\x1F')) valeurs.emplace_back(v);
        valeurs.resize(colonnes.size());
        std::string enregistrement;
        for (std::size_t c = 0; c < valeurs.size(); ++c)
            enregistrement += (c == 0 ? "" : ";") + cite(r == 0 ? colonnes[c] : valeurs[c]);
        csv += enregistrement + "\r\n";
        if (r > 0 && std::ranges::any_of(
                         valeurs, [](const std::string& v) { return !rogne(v, " \t").empty(); })) {
            for (std::string& v : valeurs)
                for (auto p = v.find("\r\n"); p != std::string::npos; p = v.find("\r\n", p))
                    v.erase(p, 1);
            attendues.push_back(std::move(valeurs));
            lignes.push_back(ligne);
        }
        for (const char c : enregistrement) ligne += c == '\n';
        ++ligne;
    }
    const auto liste = noyau::lire_liste(csv);
    VERIFIER(liste.has_value());
    VERIFIER(liste->colonnes == colonnes);
    VERIFIER(liste->lignes.size() == attendues.size());
    for (std::size_t k = 0; k < attendues.size(); ++k) {
        VERIFIER(liste->lignes[k].valeurs == attendues[k]);
        VERIFIER(liste->lignes[k].ligne == lignes[k]);
    }

    moteur::Programme modele{"modèle", {}};
    for (const auto t : textes)
        modele.messages.push_back(moteur::Message{moteur::Texte{std::string(t)}});

    // The template against the columns: the first message with a brace alone or an unknown
    // place, a brace alone first.
    const auto verifie = noyau::verifier_modele(modele, colonnes);
    std::optional<noyau::ErreurModele> faute;
    for (std::size_t k = 0; k < textes.size() && !faute; ++k) {
        const Scan scan = scanner(textes[k], [](const std::string&) { return std::string(); });
        if (scan.accolade_seule) {
            faute = noyau::ErreurModele{noyau::ErreurModele::Genre::AccoladeSeule, k + 1};
            continue;
        }
        for (const std::string& place : scan.places)
            if (!faute && std::ranges::find(colonnes, place) == colonnes.end())
                faute =
                    noyau::ErreurModele{noyau::ErreurModele::Genre::ColonneInconnue, k + 1, place};
    }
    VERIFIER(verifie.has_value() == !faute.has_value());
    if (faute) {
        VERIFIER(verifie.error().genre == faute->genre);
        VERIFIER(verifie.error().message == faute->message);
        VERIFIER(verifie.error().place == faute->place);
        return 0;
    }

    std::optional<noyau::ErreurRangee> premiere_faute;
    for (std::size_t r = 0; r < liste->lignes.size() && !premiere_faute; ++r) {
        const auto& valeurs = liste->lignes[r].valeurs;
        const auto valeur = [&](const std::string& nom) {
            return valeurs[static_cast<std::size_t>(std::ranges::find(colonnes, nom) -
                                                    colonnes.begin())];
        };
        const moteur::Programme rempli = noyau::remplir_rangee(modele, *liste, r);
        bool trop_long = false;
        std::set<std::string> placees;
        for (std::size_t k = 0; k < textes.size(); ++k) {
            const Scan scan = scanner(textes[k], valeur);
            // A value is put in as it is, never read again as a place.
            VERIFIER(std::get<moteur::Texte>(rempli.messages[k].contenu).texte == scan.rempli);
            trop_long = trop_long || caracteres(scan.rempli) > moteur::TEXTE_MAX_CARACTERES;
            for (const std::string& p : scan.places) placees.insert(valeur(p));
        }
        using G = noyau::ErreurRangee::Genre;
        // Measured only within the text limit, as the series does.
        const auto encodage = trop_long ? std::expected<moteur::Encodage, moteur::ErreurEncodage>()
                                        : moteur::encoder(moteur::emplacements(rempli));
        if (trop_long)
            premiere_faute = noyau::ErreurRangee{G::TexteTropLong, liste->lignes[r].ligne};
        else if (!encodage && encodage.error().genre == moteur::ErreurEncodage::Genre::Vide)
            premiere_faute = noyau::ErreurRangee{G::RienAEnvoyer, liste->lignes[r].ligne};
        else if (!encodage)
            premiere_faute = noyau::ErreurRangee{G::MemoireDepassee, liste->lignes[r].ligne};
        if (!premiere_faute) continue;
        // Told by its first value that is not empty: every row kept has one.
        const auto premiere = std::ranges::find_if(valeurs, [](auto& v) { return !v.empty(); });
        VERIFIER(premiere != valeurs.end());
        premiere_faute->premiere = *premiere;
        // The longest of the values its places put in, or nothing when none.
        const auto mesure = noyau::verifier_rangees(modele, *liste);
        VERIFIER(!mesure.has_value());
        VERIFIER(mesure.error().genre == premiere_faute->genre);
        VERIFIER(mesure.error().ligne == premiere_faute->ligne);
        VERIFIER(mesure.error().premiere == premiere_faute->premiere);
        if (premiere_faute->genre != G::RienAEnvoyer) {
            if (!mesure.error().valeur.empty()) VERIFIER(placees.contains(mesure.error().valeur));
            for (const std::string& v : placees)
                VERIFIER(caracteres(v) <= caracteres(mesure.error().valeur));
        }
        return 0;
    }
    VERIFIER(noyau::verifier_rangees(modele, *liste).has_value());
    return 0;
}
