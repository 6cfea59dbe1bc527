// Rendering of any bytes, in every font and effect: the first byte chooses the font,
// the second the effect (and, with its high bit, reads the rest as the rows of a drawing
// separated by line feeds); the rest is the text. The picture is compared with the
// rendering written plainly as the badge's rules state it, glyph after glyph and page
// after page, without the engine's caches and short cuts; its answer to the page and its
// blocks for the badge are checked against the picture.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "moteur/police.hpp"
#include "moteur/rendu.hpp"
#include "moteur/texte.hpp"
#include "verifier.hpp"

namespace {

using moteur::COLONNES_PAGE;
using moteur::COLONNES_VISIBLES;
using moteur::LIGNES;
using moteur::Matrice;

// Column x of row r is bit 15 − x, so x = 0 reads bit 15 and x = 3 reads bit 12; any x from 16 up
// reads unlit instead of shifting past the word.
bool allume_glyphe(const moteur::Glyphe& g, std::size_t x, std::size_t r) {
    return x < 16 && (g.lignes[r] >> (15 - x) & 1u) != 0;
}

// Whether a j or ĵ slid n columns under the end of the picture touches no lit LED of
// its row, left, above or right.
bool chevauchement_possible(const Matrice& m, const moteur::Glyphe& g, std::size_t n) {
    // Where the glyph's column 0 lands when slid n columns back; for a 20-column picture and n = 3
    // it is column 17. The caller keeps n between 1 and the width, so this never wraps.
    const std::size_t debut = m.largeur() - n;
    for (std::size_t x = 0; x < g.largeur; ++x)
        for (std::size_t r = 0; r < LIGNES; ++r) {
            if (!allume_glyphe(g, x, r)) continue;
            const std::size_t c = debut + x;
            // The left neighbour is read only when c > 0; c + 1, or any column past the width,
            // reads unlit through Matrice::allume. Only row r of the picture is read.
            if ((c > 0 && m.allume(c - 1, r)) || m.allume(c, r) || m.allume(c + 1, r)) return false;
        }
    return true;
}

// Glyphs go left to right. For j or ĵ after something already drawn, the overlap is tried from
// min(width, 4) down to 1, and the first that fits is kept; with none, n stays 0 and the glyph is
// simply appended.
Matrice dessiner(const std::u32string& texte, moteur::Police police) {
    Matrice m;
    for (const char32_t c : moteur::preparer_texte(texte, police)) {
        const moteur::Glyphe g = moteur::chercher_glyphe(police, c);
        const std::size_t fin = m.largeur();
        std::size_t n = 0;
        if ((c == U'j' || c == U'\u0135') && fin > 0)
            for (std::size_t essai = std::min<std::size_t>(fin, 4); essai >= 1 && n == 0; --essai)
                if (chevauchement_possible(m, g, essai)) n = essai;
        // Only the part of the glyph past the old end widens the picture; when the overlap is at
        // least the glyph's width, every lit LED falls inside the existing columns.
        if (g.largeur > n) m.elargir(g.largeur - n);
        for (std::size_t x = 0; x < g.largeur; ++x)
            for (std::size_t r = 0; r < LIGNES; ++r)
                if (allume_glyphe(g, x, r)) m.allumer(fin - n + x, r);
    }
    return m;
}

// The code points taken as word separators: tab through carriage return, space, 0x85, no-break
// space, the 0x2000..0x200A run and a few others.
bool espace_blanc(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Runs of separators give no empty word: "  a  b " gives {"a", "b"}. An empty or all-blank text
// gives no word, because the empty word left last is removed.
std::vector<std::u32string> mots(std::string_view texte) {
    std::vector<std::u32string> mots(1);
    for (const char32_t c : moteur::decoder_utf8(texte)) {
        if (!espace_blanc(c))
            mots.back() += c;
        else if (!mots.back().empty())
            mots.emplace_back();
    }
    if (mots.back().empty()) mots.pop_back();
    return mots;
}

// Candidates are measured by the engine's drawing, itself checked against `dessiner` on
// the whole text of every input.
std::size_t largeur(const std::u32string& texte, moteur::Police police) {
    return moteur::dessiner_texte(moteur::encoder_utf8(texte), police).largeur();
}

void centrer(Matrice& resultat, const Matrice& page) {
    const std::size_t w = page.largeur();
    // The page is first centred within the 44 visible columns, then padded to 48. For w = 30:
    // gauche 7, droite 11. For w = 45: gauche 0, droite 3. From w = 48 up there is no padding and
    // the page keeps its width.
    const std::size_t gauche = w > COLONNES_VISIBLES ? 0 : (COLONNES_VISIBLES - w) / 2;
    const std::size_t droite = w + gauche >= COLONNES_PAGE ? 0 : COLONNES_PAGE - (w + gauche);
    Matrice centree(gauche);
    centree.ajouter_a_droite(page);
    centree.elargir(droite);
    resultat.ajouter_a_droite(centree);
}

// Greedy: a word joins the current page after one space while the candidate's drawn width stays
// within 44 columns. A word that does not fit closes the page and starts a new one. Each finished
// page is centred into its own 48 columns.
Matrice paginer(std::string_view texte, moteur::Police police) {
    std::vector<std::u32string> pages;
    std::u32string courant;
    for (const std::u32string& mot : mots(texte)) {
        const std::u32string candidat = courant.empty() ? mot : courant + U' ' + mot;
        if (largeur(candidat, police) <= COLONNES_VISIBLES) {
            courant = candidat;
            continue;
        }
        // The word that did not fit now starts on an empty page. If it is still too wide, it is
        // cut character by character, and the part left over stays open for the next word.
        if (!courant.empty()) pages.push_back(std::exchange(courant, {}));
        for (const char32_t c : mot) {
            // The emptiness test lets a page take its first character even when that character
            // alone is wider than 44 columns, so every character lands on some page.
            if (!courant.empty() && largeur(courant + c, police) > COLONNES_VISIBLES)
                pages.push_back(std::exchange(courant, std::u32string(1, c)));
            else
                courant += c;
        }
    }
    if (!courant.empty()) pages.push_back(courant);
    Matrice resultat;
    for (const std::u32string& page : pages) centrer(resultat, dessiner(page, police));
    return resultat;
}

// Only the first 11 rows are read. The width is the longest row in code points, and shorter rows
// are padded with unlit columns.
Matrice dessin(const std::vector<std::string>& lignes) {
    std::vector<std::u32string> rangees;
    std::size_t w = 0;
    for (std::size_t r = 0; r < std::min(lignes.size(), LIGNES); ++r) {
        rangees.push_back(moteur::decoder_utf8(lignes[r]));
        w = std::max(w, rangees.back().size());
    }
    Matrice m(w);
    for (std::size_t r = 0; r < rangees.size(); ++r)
        for (std::size_t x = 0; x < rangees[r].size(); ++x)
            if (rangees[r][x] == U'#') m.allumer(x, r);
    return m;
}

bool defilant(moteur::Effet effet) {
    return effet == moteur::Effet::Gauche || effet == moteur::Effet::Droite;
}

// A picture stays as drawn when it scrolls or is at least 44 columns wide; a narrower one is
// centred into one 48-column page. A text is drawn whole when it scrolls and paged otherwise.
Matrice page_attendue(const moteur::Message& message) {
    if (const auto* image = std::get_if<moteur::Image>(&message.contenu)) {
        Matrice m = dessin(image->lignes);
        if (defilant(message.effet) || m.largeur() >= COLONNES_VISIBLES) return m;
        Matrice page;
        centrer(page, m);
        return page;
    }
    const auto& texte = std::get<moteur::Texte>(message.contenu);
    if (defilant(message.effet)) return dessiner(moteur::decoder_utf8(texte.texte), texte.police);
    return paginer(texte.texte, texte.police);
}

// Only paged text can cut a word: the answer is the first word wider than the visible columns.
// Pictures and scrolling effects have none.
std::optional<std::string> mot_coupe_attendu(const moteur::Message& message) {
    const auto* texte = std::get_if<moteur::Texte>(&message.contenu);
    if (texte == nullptr || defilant(message.effet)) return std::nullopt;
    for (const std::u32string& mot : mots(texte->texte))
        if (largeur(mot, texte->police) > COLONNES_VISIBLES) return moteur::encoder_utf8(mot);
    return std::nullopt;
}

// An inactive message is always empty. A text is judged by its bytes alone, a picture by its lit
// LEDs.
bool vide(const moteur::Message& message, const Matrice& page) {
    if (!message.actif) return true;
    if (const auto* texte = std::get_if<moteur::Texte>(&message.contenu))
        return texte->texte.empty();
    for (std::size_t x = 0; x < page.largeur(); ++x)
        if (page.colonne(x) != 0) return false;
    return true;
}

// The caller guarantees at least two bytes. Example: second byte 0x8C gives effect 4 (Fixe), bit 3
// makes the message inactive, and bit 7 reads the rest as a picture.
moteur::Message lire_entree(const std::uint8_t* donnees, std::size_t taille) {
    moteur::Message message;
    const auto police = static_cast<moteur::Police>(donnees[0] % moteur::NOMBRE_POLICES);
    message.effet = static_cast<moteur::Effet>(donnees[1] & 0x07);
    message.actif = (donnees[1] & 0x08) == 0;
    const std::string_view reste(reinterpret_cast<const char*>(donnees + 2), taille - 2);
    if ((donnees[1] & 0x80) == 0) {
        message.contenu = moteur::Texte{.texte = std::string(reste), .police = police};
        return message;
    }
    moteur::Image image;
    std::size_t debut = 0;
    while (true) {
        // With no line feed left, fin is npos and substr takes the rest. A final line feed
        // therefore adds an empty row: "a\n" gives {"a", ""}.
        const std::size_t fin = reste.find('\n', debut);
        image.lignes.emplace_back(reste.substr(debut, fin - debut));
        if (fin == std::string_view::npos) break;
        debut = fin + 1;
    }
    message.contenu = std::move(image);
    return message;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    // Both header bytes must exist before lire_entree reads them.
    if (taille < 2) return 0;
    const moteur::Message message = lire_entree(donnees, taille);

    const Matrice page = moteur::mettre_en_page(message);
    VERIFIER(page == page_attendue(message));
    if (const auto* texte = std::get_if<moteur::Texte>(&message.contenu))
        VERIFIER(moteur::dessiner_texte(texte->texte, texte->police) ==
                 dessiner(moteur::decoder_utf8(texte->texte), texte->police));
    VERIFIER(moteur::chercher_mot_coupe(message) == mot_coupe_attendu(message));

    // Paged text: whole pages, nothing lit past the visible columns of each.
    if (!defilant(message.effet) && std::holds_alternative<moteur::Texte>(message.contenu)) {
        // Every page of paged text is exactly 48 columns wide, so the picture is a whole number of
        // pages.
        VERIFIER(page.largeur() % COLONNES_PAGE == 0);
        for (std::size_t x = 0; x < page.largeur(); ++x)
            if (x % COLONNES_PAGE >= COLONNES_VISIBLES) VERIFIER(page.colonne(x) == 0);
    }

    // The page's answer: 11 rows as wide as the picture, "#" where it is lit.
    const moteur::Json rendu = moteur::rendu_json(message);
    VERIFIER(rendu.at("largeur").get<std::size_t>() == page.largeur());
    const auto& lignes = rendu.at("lignes");
    VERIFIER(lignes.size() == LIGNES);
    for (std::size_t r = 0; r < LIGNES; ++r) {
        const auto& ligne = lignes[r].get_ref<const std::string&>();
        VERIFIER(ligne.size() == page.largeur());
        for (std::size_t x = 0; x < ligne.size(); ++x)
            VERIFIER(ligne[x] == (page.allume(x, r) ? '#' : '.'));
    }

    // The badge's blocks: one per 8 columns, bit 7 the leftmost, rows 0 to 10.
    const std::vector<std::uint8_t> blocs = moteur::blocs_message(message);
    if (vide(message, page)) {
        VERIFIER(blocs.empty());
        return 0;
    }
    // The width is rounded up to whole blocks of 8 columns, 11 bytes each: a width of 45 or 48
    // gives 6 blocks, 66 bytes.
    VERIFIER(blocs.size() == (page.largeur() + 7) / 8 * LIGNES);
    // Padding columns of the last block are checked too; page.allume reads them unlit, so they
    // must be clear.
    for (std::size_t x = 0; x < blocs.size() / LIGNES * 8; ++x)
        for (std::size_t r = 0; r < LIGNES; ++r) {
            // Column 13, row 2 is in block 1, byte 1 × 11 + 2 = 13, mask 0x80 >> 5 = 0x04.
            const bool bit = (blocs[x / 8 * LIGNES + r] & (0x80u >> (x % 8))) != 0;
            VERIFIER(bit == page.allume(x, r));
        }
    return 0;
}
