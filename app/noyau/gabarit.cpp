/*
 * Turns a template programme plus a list into per-row programmes. Every text is cut by one walker,
 * parcourir, which refuses a lone brace before any callback runs, so no partial result leaves a
 * bad text. places_du_modele and verifier_modele only read place names. remplir_rangee substitutes
 * a row's values into a copy of the template. libelle_rangee and verifier_rangees build on that
 * filling, the latter checking each row as the send would encode it.
 */
#include "gabarit.hpp"

#include <algorithm>
#include <functional>
#include <variant>

#include "moteur/encodage.hpp"
#include "moteur/texte.hpp"
#include "places.hpp"

namespace noyau {
namespace {

// Goes through a text cut as places.hpp says: `litteral` for each stretch written as it
// is, `place` for each place's name. Fails on a brace alone.
std::expected<void, ErreurModele::Genre> parcourir(
    std::string_view texte, const std::function<void(std::string_view)>& litteral,
    const std::function<void(std::string_view)>& place) {
    const std::vector<Morceau> morceaux = decouper_places(texte);
    // The whole text is checked for a lone brace before the loop below, so neither callback ever
    // sees part of a text that is then refused.
    if (std::ranges::any_of(morceaux,
                            [](const Morceau& m) { return m.genre == Morceau::Genre::Seule; }))
        return std::unexpected(ErreurModele::Genre::AccoladeSeule);
    for (const Morceau& morceau : morceaux)
        (morceau.genre == Morceau::Genre::Place ? place : litteral)(morceau.texte);
    return {};
}

// Null for a message whose content is not a text (a picture), which every caller skips.
const moteur::Texte* texte_de(const moteur::Message& message) {
    return std::get_if<moteur::Texte>(&message.contenu);
}

}  // namespace

std::expected<std::vector<std::string>, ErreurModele> places_du_modele(
    const moteur::Programme& modele) {
    std::vector<std::string> places;
    for (std::size_t k = 0; k < modele.messages.size(); ++k) {
        const moteur::Texte* texte = texte_de(modele.messages[k]);
        if (texte == nullptr) continue;
        const auto lu = parcourir(
            texte->texte, [](std::string_view) {},
            [&places](std::string_view nom_lu) {
                std::string nom(nom_lu);
                // A name placed twice is kept once, at its first position: "{a}{b}{a}" gives a, b.
                if (std::ranges::find(places, nom) == places.end()) places.push_back(nom);
            });
        // Message numbers in the error count from 1, so the third message fails as 3.
        if (!lu) return std::unexpected(ErreurModele{lu.error(), k + 1});
    }
    return places;
}

std::expected<void, ErreurModele> verifier_modele(const moteur::Programme& modele,
                                                  const std::vector<std::string>& colonnes) {
    for (std::size_t k = 0; k < modele.messages.size(); ++k) {
        const moteur::Texte* texte = texte_de(modele.messages[k]);
        if (texte == nullptr) continue;
        std::optional<std::string> inconnue;
        // Within one message, a lone brace is reported before an unknown column, and only the
        // first unknown name is kept.
        const auto lu = parcourir(
            texte->texte, [](std::string_view) {},
            [&](std::string_view nom_lu) {
                std::string nom(nom_lu);
                if (!inconnue && std::ranges::find(colonnes, nom) == colonnes.end())
                    inconnue = std::move(nom);
            });
        if (!lu) return std::unexpected(ErreurModele{lu.error(), k + 1});
        if (inconnue)
            return std::unexpected(
                ErreurModele{ErreurModele::Genre::ColonneInconnue, k + 1, *inconnue});
    }
    return {};
}

moteur::Programme remplir_rangee(const moteur::Programme& modele, const Liste& liste,
                                 std::size_t indice) {
    moteur::Programme rempli = modele;
    // at() throws for a row outside the list. The indexing below assumes each row has one value
    // per column.
    const std::vector<std::string>& valeurs = liste.lignes.at(indice).valeurs;
    for (moteur::Message& message : rempli.messages) {
        auto* texte = std::get_if<moteur::Texte>(&message.contenu);
        if (texte == nullptr) continue;
        std::string resultat;
        const auto lu = parcourir(
            texte->texte, [&resultat](std::string_view s) { resultat += s; },
            [&](std::string_view nom_lu) {
                const auto colonne = std::ranges::find(liste.colonnes, std::string(nom_lu));
                // A place whose name is not a column adds nothing, so it disappears from the text.
                if (colonne != liste.colonnes.end())
                    resultat += valeurs[static_cast<std::size_t>(colonne - liste.colonnes.begin())];
            });
        // A text that fails to parse keeps its template form unchanged.
        if (lu) texte->texte = std::move(resultat);
    }
    return rempli;
}

std::string libelle_rangee(const moteur::Programme& modele, const Liste& liste,
                           std::size_t indice) {
    for (std::size_t k = 0; k < modele.messages.size(); ++k) {
        const moteur::Texte* texte = texte_de(modele.messages[k]);
        // Only the first text that is not empty is looked at. If it has no place or a lone brace,
        // the loop stops and the row's first value names it instead.
        if (texte == nullptr || texte->texte.empty()) continue;
        bool place = false;
        const auto lu = parcourir(
            texte->texte, [](std::string_view) {}, [&place](std::string_view) { place = true; });
        if (!lu || !place) break;
        return texte_de(remplir_rangee(modele, liste, indice).messages[k])->texte;
    }
    const std::vector<std::string>& valeurs = liste.lignes.at(indice).valeurs;
    // A row with no values is named by an empty string.
    return valeurs.empty() ? std::string() : valeurs.front();
}

std::expected<void, ErreurRangee> verifier_rangees(const moteur::Programme& modele,
                                                   const Liste& liste) {
    // The values the template's places put in its texts: the longest names the row.
    std::vector<std::size_t> colonnes_placees;
    // When the template does not parse, no column is placed, and the longest value is then empty.
    if (const auto places = places_du_modele(modele)) {
        for (const std::string& place : *places) {
            const auto c = std::ranges::find(liste.colonnes, place);
            if (c != liste.colonnes.end())
                colonnes_placees.push_back(static_cast<std::size_t>(c - liste.colonnes.begin()));
        }
    }
    const auto plus_longue = [&](std::size_t indice) {
        std::string valeur;
        for (const std::size_t c : colonnes_placees) {
            const std::string& v = liste.lignes[indice].valeurs[c];
            // Length counts decoded characters, not bytes: "été" (3) loses to "abcd" (4). On a tie
            // the earlier column keeps its place.
            if (moteur::decoder_utf8(v).size() > moteur::decoder_utf8(valeur).size()) valeur = v;
        }
        return valeur;
    };
    const auto refus = [&](ErreurRangee::Genre genre, std::size_t indice, std::string valeur = {},
                           unsigned total = 0, unsigned max = 0) {
        // The row's line in the file and its first non-empty value go into the error so the user
        // can find the row.
        const LigneListe& rangee = liste.lignes[indice];
        const auto premiere =
            std::ranges::find_if(rangee.valeurs, [](const std::string& v) { return !v.empty(); });
        return std::unexpected(
            ErreurRangee{genre, rangee.ligne, std::move(valeur), total, max,
                         premiere == rangee.valeurs.end() ? std::string() : *premiere});
    };
    // Rows are checked in order and the first one refused stops the check. Within a row, text
    // length is checked before the memory estimate.
    for (std::size_t indice = 0; indice < liste.lignes.size(); ++indice) {
        const moteur::Programme rempli = remplir_rangee(modele, liste, indice);
        for (const moteur::Message& message : rempli.messages) {
            const moteur::Texte* texte = texte_de(message);
            if (texte != nullptr &&
                moteur::decoder_utf8(texte->texte).size() > moteur::TEXTE_MAX_CARACTERES)
                return refus(ErreurRangee::Genre::TexteTropLong, indice, plus_longue(indice));
        }
        // Encoded as the send will encode it.
        const auto encodage = moteur::encoder(moteur::emplacements(rempli));
        // An empty encoding means every message came out empty once filled. Any other encoding
        // error is read as the memory being full, with its block counts.
        if (!encodage && encodage.error().genre == moteur::ErreurEncodage::Genre::Vide)
            return refus(ErreurRangee::Genre::RienAEnvoyer, indice);
        if (!encodage)
            return refus(ErreurRangee::Genre::MemoireDepassee, indice, plus_longue(indice),
                         encodage.error().total, encodage.error().max);
    }
    return {};
}

}  // namespace noyau
