#include "moteur/rendu.hpp"

#include <unicode/normalizer2.h>

#include <algorithm>
#include <bit>
#include <limits>

#include "moteur/erreur_icu.hpp"
#include "moteur/police.hpp"
#include "moteur/texte.hpp"

namespace moteur {
namespace {

using Colonnes = std::array<std::uint16_t, 16>;

// The glyph's columns as 11 bits each, bit r for row r.
Colonnes colonnes_glyphe(const Glyphe& g) {
    Colonnes colonnes{};
    for (std::size_t x = 0; x < g.largeur && x < 16; ++x)
        for (std::size_t r = 0; r < LIGNES; ++r)
            colonnes[x] |= std::uint16_t(((g.lignes[r] >> (15 - x)) & 1u) << r);
    return colonnes;
}

std::uint16_t colonne_signee(const Matrice& m, long x) {
    return x < 0 ? 0 : m.colonne(static_cast<std::size_t>(x));
}

// How many columns a j or ĵ may slide to the left under the end of the line: no lit LED
// of it may have a lit neighbour (left, same column or right) in the same row.
std::size_t chevauchement(const Matrice& m, const Colonnes& glyphe, std::size_t largeur) {
    const long fin = static_cast<long>(m.largeur());
    for (long n = std::min(fin, 4L); n >= 1; --n) {
        bool passe = true;
        for (std::size_t x = 0; x < largeur && passe; ++x) {
            const long c = fin - n + static_cast<long>(x);
            const auto voisins =
                colonne_signee(m, c - 1) | colonne_signee(m, c) | colonne_signee(m, c + 1);
            passe = (glyphe[x] & voisins) == 0;
        }
        if (passe) return static_cast<std::size_t>(n);
    }
    return 0;
}

struct GlypheTrace {
    std::uint8_t largeur;
    Colonnes colonnes;
};

// Glyph lookup and transposition cost more than drawing; a small cache per thread
// keeps the glyphs of the text being laid out.
const GlypheTrace& glyphe_trace(Police police, char32_t c) {
    struct Entree {
        std::uint32_t cle = UINT32_MAX;
        GlypheTrace glyphe{};
    };
    thread_local std::array<Entree, 512> cache;
    const std::uint32_t cle = static_cast<std::uint32_t>(police) << 21 | (c & 0x1FFFFFu);
    Entree& entree = cache[(c * 2654435761u ^ static_cast<std::uint32_t>(police)) % cache.size()];
    if (entree.cle != cle || c > 0x10FFFF) {
        const Glyphe g = chercher_glyphe(police, c);
        entree.cle = c > 0x10FFFF ? UINT32_MAX : cle;
        entree.glyphe = GlypheTrace{g.largeur, colonnes_glyphe(g)};
    }
    return entree.glyphe;
}

// Draws an already prepared text at the end of the picture, glyph after glyph; stops
// once the picture is wider than `limite` (a line only grows, so it stays too wide).
void tracer(Matrice& m, std::u32string_view prepare, Police police,
            std::size_t limite = std::numeric_limits<std::size_t>::max()) {
    for (char32_t c : prepare) {
        const GlypheTrace& g = glyphe_trace(police, c);
        const std::size_t fin = m.largeur();
        const bool crochet = c == U'j' || c == U'\u0135';
        const std::size_t n = crochet && fin > 0 ? chevauchement(m, g.colonnes, g.largeur) : 0;
        // Columns under the end of the line are OR-ed in, the others appended.
        for (std::size_t x = 0; x < g.largeur; ++x) {
            if (x < n)
                m.allumer_colonne(fin - n + x, g.colonnes[x]);
            else
                m.ajouter_colonne(g.colonnes[x]);
        }
        if (m.largeur() > limite) return;
    }
}

// True when nothing before c can change how c and what follows it are normalised, so
// a text ending before c can be drawn once and extended.
bool frontiere_avant(char32_t c) {
    if (c < 0x300) return true;  // below the first combining mark, every character is a starter
    UErrorCode erreur = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(erreur);
    return icu_reussi(erreur, "Normalizer2::getNFCInstance") &&
           nfc->hasBoundaryBefore(static_cast<UChar32>(c));
}

bool est_effet_defilant(Effet effet) {
    return effet == Effet::Gauche || effet == Effet::Droite;
}

std::vector<std::u32string> decouper_mots(std::string_view texte) {
    std::vector<std::u32string> mots;
    std::u32string mot;
    for (char32_t c : decoder_utf8(texte)) {
        if (est_espace_blanc(c)) {
            if (!mot.empty()) mots.push_back(std::move(mot));
            mot.clear();
        } else {
            mot.push_back(c);
        }
    }
    if (!mot.empty()) mots.push_back(std::move(mot));
    return mots;
}

std::size_t largeur_texte(std::u32string texte, Police police) {
    Matrice m;
    tracer(m, preparer_texte(std::move(texte), police), police);
    return m.largeur();
}

// A line of text being filled, and its picture.
struct Ligne {
    std::u32string texte;
    Matrice image;
};

// Appends `suite` to the line if the whole line stays within the visible columns (or
// always, when asked), and answers whether it did; a refused suite leaves the line as
// it was. Widths are those of the whole text as dessiner_texte draws it; the picture is
// only extended, not drawn again, when normalisation cannot join the line and `suite`.
bool essayer(Ligne& ligne, std::u32string_view suite, Police police, bool toujours) {
    if (ligne.texte.empty() || (!suite.empty() && frontiere_avant(suite.front()))) {
        // A j or ĵ may slide under the last four columns: keep them to undo.
        const std::size_t largeur = ligne.image.largeur();
        std::array<std::uint16_t, 4> fin{};
        for (std::size_t i = 0; i < fin.size() && i < largeur; ++i)
            fin[i] = ligne.image.colonne(largeur - 1 - i);
        // A refused suite need not be drawn past the visible columns.
        const std::size_t limite =
            toujours ? std::numeric_limits<std::size_t>::max() : COLONNES_VISIBLES;
        // Below U+0300 normalisation changes nothing, and ASCII capitals are plain.
        const bool grand = police == Police::Grand;
        const char32_t simple = grand ? 0x80 : 0x300;
        if (!std::ranges::all_of(suite, [&](char32_t c) { return c < simple; })) {
            tracer(ligne.image, preparer_texte(std::u32string(suite), police), police, limite);
        } else if (grand) {
            std::u32string capitales(suite);
            for (char32_t& c : capitales)
                if (c >= U'a' && c <= U'z') c -= U'a' - U'A';
            tracer(ligne.image, capitales, police, limite);
        } else {
            tracer(ligne.image, suite, police, limite);
        }
        if (toujours || ligne.image.largeur() <= COLONNES_VISIBLES) {
            ligne.texte += suite;
            return true;
        }
        ligne.image.tronquer(largeur);
        for (std::size_t i = 0; i < fin.size() && i < largeur; ++i)
            ligne.image.remplacer_colonne(largeur - 1 - i, fin[i]);
        return false;
    }
    std::u32string texte = ligne.texte + std::u32string(suite);
    Matrice image;
    tracer(image, preparer_texte(texte, police), police);
    if (!toujours && image.largeur() > COLONNES_VISIBLES) return false;
    ligne = Ligne{std::move(texte), std::move(image)};
    return true;
}

// Greedy filling of pages at word boundaries; a word that does not fit after the
// current page's text starts a new page, character by character, so that a word wider
// than the screen is cut where its characters stop fitting; its rest may then be
// joined by the next word.
std::vector<Matrice> remplir_pages(std::string_view texte, Police police) {
    std::vector<Matrice> pages;
    Ligne courant;
    auto fermer = [&] {
        if (!courant.texte.empty()) pages.push_back(std::move(courant.image));
        courant = Ligne{};
        courant.image.reserver(2 * COLONNES_PAGE);  // a line grows one glyph at a time
    };
    fermer();
    for (const std::u32string& mot : decouper_mots(texte)) {
        if (essayer(courant, courant.texte.empty() ? mot : U" " + mot, police, false)) continue;
        fermer();
        for (const char32_t& c : mot) {
            const std::u32string_view caractere(&c, 1);
            if (essayer(courant, caractere, police, courant.texte.empty())) continue;
            fermer();
            essayer(courant, caractere, police, true);
        }
    }
    fermer();
    return pages;
}

// Appends the page centred in the visible columns of a 48-column page.
void ajouter_centree(Matrice& resultat, const Matrice& page) {
    const std::size_t w = page.largeur();
    const std::size_t gauche = w > COLONNES_VISIBLES ? 0 : (COLONNES_VISIBLES - w) / 2;
    const std::size_t droite = w + gauche >= COLONNES_PAGE ? 0 : COLONNES_PAGE - (w + gauche);
    resultat.elargir(gauche);
    resultat.ajouter_a_droite(page);
    resultat.elargir(droite);
}

}  // namespace

Matrice dessiner_texte(std::string_view texte, Police police) {
    Matrice m;
    tracer(m, preparer_texte(texte, police), police);
    return m;
}

Matrice dessiner_message(const Message& message) {
    if (const auto* texte = std::get_if<Texte>(&message.contenu))
        return dessiner_texte(texte->texte, texte->police);

    // A row's width is counted in characters; plain ASCII rows need no decoding.
    const auto& lignes = std::get<Image>(message.contenu).lignes;
    const std::size_t nombre = std::min(lignes.size(), LIGNES);
    std::array<std::u32string, LIGNES> decodees;
    std::array<bool, LIGNES> ascii{};
    std::size_t largeur = 0;
    for (std::size_t r = 0; r < nombre; ++r) {
        ascii[r] = std::ranges::all_of(lignes[r], [](char c) { return (c & 0x80) == 0; });
        if (!ascii[r]) decodees[r] = decoder_utf8(lignes[r]);
        largeur = std::max(largeur, ascii[r] ? lignes[r].size() : decodees[r].size());
    }
    Matrice m(largeur);
    for (std::size_t r = 0; r < nombre; ++r) {
        const auto bit = static_cast<std::uint16_t>(1u << r);
        if (ascii[r]) {
            for (std::size_t x = 0; x < lignes[r].size(); ++x)
                if (lignes[r][x] == '#') m.allumer_colonne(x, bit);
        } else {
            for (std::size_t x = 0; x < decodees[r].size(); ++x)
                if (decodees[r][x] == U'#') m.allumer_colonne(x, bit);
        }
    }
    return m;
}

Matrice mettre_en_page(const Message& message) {
    if (est_effet_defilant(message.effet)) return dessiner_message(message);

    if (std::holds_alternative<Image>(message.contenu)) {
        Matrice dessin = dessiner_message(message);
        if (dessin.largeur() >= COLONNES_VISIBLES) return dessin;
        Matrice page;
        ajouter_centree(page, dessin);
        return page;
    }

    const auto& texte = std::get<Texte>(message.contenu);
    Matrice resultat;
    const std::vector<Matrice> pages = remplir_pages(texte.texte, texte.police);
    resultat.reserver(pages.size() * COLONNES_PAGE);
    for (const Matrice& page : pages) ajouter_centree(resultat, page);
    return resultat;
}

std::optional<std::string> chercher_mot_coupe(const Message& message) {
    const auto* texte = std::get_if<Texte>(&message.contenu);
    if (texte == nullptr || est_effet_defilant(message.effet)) return std::nullopt;
    for (const std::u32string& mot : decouper_mots(texte->texte))
        if (largeur_texte(mot, texte->police) > COLONNES_VISIBLES) return encoder_utf8(mot);
    return std::nullopt;
}

std::array<std::string, LIGNES> vers_lignes(const Matrice& m) {
    std::array<std::string, LIGNES> lignes;
    for (std::size_t r = 0; r < LIGNES; ++r) {
        lignes[r].reserve(m.largeur());
        for (std::size_t x = 0; x < m.largeur(); ++x)
            lignes[r].push_back(m.allume(x, r) ? '#' : '.');
    }
    return lignes;
}

std::vector<std::uint8_t> blocs_message(const Message& message) {
    if (!message.actif) return {};
    if (const auto* texte = std::get_if<Texte>(&message.contenu); texte && texte->texte.empty())
        return {};
    // Laying out only adds blank columns, so a picture without any lit LED stays so.
    const Matrice page = mettre_en_page(message);
    if (std::holds_alternative<Image>(message.contenu)) {
        bool allume = false;
        for (std::size_t x = 0; x < page.largeur() && !allume; ++x) allume = page.colonne(x) != 0;
        if (!allume) return {};
    }

    const std::size_t blocs = (page.largeur() + 7) / 8;
    std::vector<std::uint8_t> octets(blocs * LIGNES, 0);
    for (std::size_t x = 0; x < page.largeur(); ++x) {
        const auto bit = static_cast<std::uint8_t>(0x80u >> (x % 8));
        for (unsigned colonne = page.colonne(x); colonne != 0; colonne &= colonne - 1)
            octets[x / 8 * LIGNES + static_cast<std::size_t>(std::countr_zero(colonne))] |= bit;
    }
    return octets;
}

Json rendu_json(const Message& message) {
    const Matrice page = mettre_en_page(message);
    Json lignes = Json::array();
    for (std::string& ligne : vers_lignes(page)) lignes.push_back(std::move(ligne));
    Json rendu = Json::object();
    rendu["largeur"] = page.largeur();
    rendu["lignes"] = std::move(lignes);
    const auto mot = chercher_mot_coupe(message);
    rendu["mot_coupe"] = mot ? Json(*mot) : Json(nullptr);
    return rendu;
}

}  // namespace moteur
