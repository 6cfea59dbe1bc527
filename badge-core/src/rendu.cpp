#include "badge/rendu.hpp"

#include <algorithm>

#include "badge/police.hpp"
#include "badge/texte.hpp"

namespace badge {
namespace {

// Bit 15 of a glyph row is column 0, so column x reads bit 15 − x; columns from 16 on are always
// unlit.
bool pixel_glyphe(const Glyphe& g, std::size_t x, std::size_t r) {
    return x < 16 && (g.lignes[r] >> (15 - x) & 1u);
}

// Negative columns read as unlit, so the neighbour check left of column 0 passes.
bool allume_signe(const Matrice& m, long x, std::size_t r) {
    return x >= 0 && m.allume(static_cast<std::size_t>(x), r);
}

// How many columns a j or ĵ may slide to the left under the end of the line: its hook
// must keep one unlit column between it and any lit LED of the same row.
std::size_t chevauchement(const Matrice& m, const Glyphe& g) {
    // Tries the largest slide first, at most 4 and never more than the line's current width, and
    // keeps the first that fits.
    const long fin = static_cast<long>(m.largeur());
    for (long n = std::min(fin, 4L); n >= 1; --n) {
        bool passe = true;
        for (std::size_t r = 0; r < LIGNES && passe; ++r) {
            for (std::size_t x = 0; x < g.largeur && passe; ++x) {
                if (!pixel_glyphe(g, x, r)) continue;
                const long c = fin - n + static_cast<long>(x);
                // Every lit pixel of the glyph, once placed, must find its own cell and both side
                // neighbours unlit; with width 10 and n = 2, glyph column 0 lands on column 8 and
                // checks columns 7, 8 and 9.
                passe = !allume_signe(m, c - 1, r) && !allume_signe(m, c, r) &&
                        !allume_signe(m, c + 1, r);
            }
        }
        if (passe) return static_cast<std::size_t>(n);
    }
    // No slide fits: the glyph is drawn after the line's end.
    return 0;
}

bool est_effet_defilant(Effet effet) { return effet == Effet::Gauche || effet == Effet::Droite; }

std::vector<std::string> decouper_mots(std::string_view texte) {
    std::vector<std::string> mots;
    std::u32string mot;
    for (char32_t c : decoder_utf8(texte)) {
        // Any run of whitespace separates words, so no empty word is produced.
        if (est_espace_blanc(c)) {
            if (!mot.empty()) mots.push_back(encoder_utf8(mot));
            mot.clear();
        } else {
            mot.push_back(c);
        }
    }
    if (!mot.empty()) mots.push_back(encoder_utf8(mot));
    return mots;
}

std::size_t largeur_texte(std::string_view texte, Police police) {
    return dessiner_texte(texte, police).largeur();
}

// Greedy filling of pages at word boundaries; a word wider than the screen is cut
// where its characters stop fitting, and its rest may be joined by the next word.
std::vector<std::string> remplir_pages(std::string_view texte, Police police) {
    std::vector<std::string> pages;
    std::string courant;
    auto fermer = [&] {
        if (!courant.empty()) pages.push_back(std::move(courant));
        courant.clear();
    };
    for (const std::string& mot : decouper_mots(texte)) {
        // Words are joined by one space; the joined text is kept while its drawn width stays
        // within COLONNES_VISIBLES.
        std::string candidat = courant.empty() ? mot : courant + ' ' + mot;
        if (largeur_texte(candidat, police) <= COLONNES_VISIBLES) {
            courant = std::move(candidat);
            continue;
        }
        // The current page is closed first, then the too-wide word is added character by
        // character.
        fermer();
        for (char32_t c : decoder_utf8(mot)) {
            const std::string caractere = encoder_utf8(std::u32string_view(&c, 1));
            candidat = courant + caractere;
            // A character is always taken onto an empty page, even one wider than the screen, so
            // no page is left empty.
            if (!courant.empty() && largeur_texte(candidat, police) > COLONNES_VISIBLES) {
                fermer();
                courant = caractere;
            } else {
                courant = std::move(candidat);
            }
        }
    }
    fermer();
    return pages;
}

// Left padding is half the free width of the screen, rounded down, and none when wider; right
// padding brings the total to COLONNES_PAGE, none when it is already that wide.
Matrice centrer_dans_page(Matrice page) {
    const std::size_t w = page.largeur();
    const std::size_t gauche = w > COLONNES_VISIBLES ? 0 : (COLONNES_VISIBLES - w) / 2;
    const std::size_t droite = w + gauche >= COLONNES_PAGE ? 0 : COLONNES_PAGE - (w + gauche);
    page.entourer(gauche, droite);
    return page;
}

}  // namespace

Matrice dessiner_texte(std::string_view texte, Police police) {
    Matrice m;
    for (char32_t c : preparer_texte(texte, police)) {
        const Glyphe g = chercher_glyphe(police, c);
        const std::size_t fin = m.largeur();
        // Only j and ĵ slide, and never as the first glyph of a line.
        const std::size_t n = (c == U'j' || c == U'\u0135') && fin > 0 ? chevauchement(m, g) : 0;
        // The line grows by the glyph's width less the slide, and the glyph is drawn from column
        // fin − n.
        if (g.largeur > n) m.elargir(g.largeur - n);
        for (std::size_t x = 0; x < g.largeur; ++x)
            for (std::size_t r = 0; r < LIGNES; ++r)
                if (pixel_glyphe(g, x, r)) m.allumer(fin - n + x, r);
    }
    return m;
}

Matrice dessiner_message(const Message& message) {
    if (const auto* texte = std::get_if<Texte>(&message.contenu))
        return dessiner_texte(texte->texte, texte->police);

    // Rows past LIGNES are dropped; the width is that of the longest row, counted in code points.
    const auto& lignes = std::get<Image>(message.contenu).lignes;
    const std::size_t nombre = std::min(lignes.size(), LIGNES);
    std::vector<std::u32string> rangees;
    std::size_t largeur = 0;
    for (std::size_t r = 0; r < nombre; ++r) {
        rangees.push_back(decoder_utf8(lignes[r]));
        largeur = std::max(largeur, rangees.back().size());
    }
    Matrice m(largeur);
    for (std::size_t r = 0; r < rangees.size(); ++r)
        for (std::size_t x = 0; x < rangees[r].size(); ++x)
            if (rangees[r][x] == U'#') m.allumer(x, r);
    return m;
}

Matrice mettre_en_page(const Message& message) {
    // Scrolling effects take the drawing as it is, with no pages and no centring.
    if (est_effet_defilant(message.effet)) return dessiner_message(message);

    if (std::holds_alternative<Image>(message.contenu)) {
        Matrice dessin = dessiner_message(message);
        // A picture at least as wide as the screen is left as drawn.
        if (dessin.largeur() >= COLONNES_VISIBLES) return dessin;
        return centrer_dans_page(std::move(dessin));
    }

    const auto& texte = std::get<Texte>(message.contenu);
    Matrice resultat;
    // Each page is centred on its own and joined after the previous ones.
    for (const std::string& page : remplir_pages(texte.texte, texte.police))
        resultat.ajouter_a_droite(centrer_dans_page(dessiner_texte(page, texte.police)));
    return resultat;
}

std::optional<std::string> chercher_mot_coupe(const Message& message) {
    const auto* texte = std::get_if<Texte>(&message.contenu);
    // A too-wide word is looked for only in text shown page by page.
    if (texte == nullptr || est_effet_defilant(message.effet)) return std::nullopt;
    for (std::string& mot : decouper_mots(texte->texte))
        if (largeur_texte(mot, texte->police) > COLONNES_VISIBLES) return std::move(mot);
    return std::nullopt;
}

std::array<std::string, LIGNES> vers_lignes(const Matrice& m) {
    std::array<std::string, LIGNES> lignes;
    for (std::size_t r = 0; r < LIGNES; ++r) {
        lignes[r].reserve(m.largeur());
        for (std::size_t x = 0; x < m.largeur(); ++x) lignes[r].push_back(m.allume(x, r) ? '#' : '.');
    }
    return lignes;
}

std::vector<std::uint8_t> blocs_message(const Message& message) {
    // An inactive message or an empty text takes no block.
    if (!message.actif) return {};
    if (const auto* texte = std::get_if<Texte>(&message.contenu); texte && texte->texte.empty())
        return {};
    // Laying out only adds blank columns, so a picture without any lit LED stays so.
    const Matrice page = mettre_en_page(message);
    // A picture with no lit LED takes no block either.
    if (std::holds_alternative<Image>(message.contenu)) {
        bool allume = false;
        for (std::size_t x = 0; x < page.largeur() && !allume; ++x) allume = page.colonne(x) != 0;
        if (!allume) return {};
    }

    // One block per 8 columns, rounded up: a width of 20 gives 3 blocks, that is 3 × LIGNES bytes.
    const std::size_t blocs = (page.largeur() + 7) / 8;
    std::vector<std::uint8_t> octets(blocs * LIGNES, 0);
    for (std::size_t x = 0; x < page.largeur(); ++x)
        for (std::size_t r = 0; r < LIGNES; ++r)
            if (page.allume(x, r)) octets[x / 8 * LIGNES + r] |= std::uint8_t(0x80u >> (x % 8));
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
    // mot_coupe is null when no word is too wide.
    rendu["mot_coupe"] = mot ? Json(*mot) : Json(nullptr);
    return rendu;
}

}  // namespace badge
