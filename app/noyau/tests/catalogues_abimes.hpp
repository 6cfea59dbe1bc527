// Damaged catalogues, made from a real one the build wrote (little-endian, as msgfmt writes
// on this machine), and small catalogues written here: each with the fault the check must
// name. Shared by the check's own tests and the tool's, which runs on each of them.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue.hpp"

namespace noyau::essai {

// Reads the whole file as raw bytes. Throws `runtime_error` when the file cannot be opened, so a
// missing build catalogue stops the test loudly rather than giving an empty string.
inline std::string lire_octets(const std::filesystem::path& chemin) {
    std::ifstream fichier(chemin, std::ios::binary);
    if (!fichier) throw std::runtime_error("illisible : " + chemin.string());
    return {std::istreambuf_iterator<char>(fichier), {}};
}

// Reads a little-endian 32-bit word. The loop starts at the byte at `position + 3` and shifts each
// earlier byte in below it, so bytes `de 12 04 95` give 0x950412de. `at` throws `out_of_range`
// when fewer than four bytes remain.
inline std::uint32_t mot_lu(const std::string& octets, std::size_t position) {
    std::uint32_t valeur = 0;
    for (int i = 3; i >= 0; --i)
        valeur = (valeur << 8) | static_cast<unsigned char>(octets.at(position + i));
    return valeur;
}

// Writes the low byte first; with `gros_boutien` the value is byte-swapped beforehand, so the high
// byte lands first. The four bytes must already exist, because `at` throws instead of growing the
// string.
inline void poser_mot(std::string& octets, std::size_t position, std::uint32_t valeur,
                      bool gros_boutien = false) {
    if (gros_boutien) valeur = std::byteswap(valeur);
    for (int i = 0; i < 4; ++i) octets.at(position + i) = static_cast<char>(valeur >> (8 * i));
}

// A catalogue of these texts (source → translation), without hash table, in either byte
// order.
inline std::string catalogue_ecrit(const std::map<std::string, std::string>& textes,
                                   bool gros_boutien = false) {
    // The header is seven words (28 bytes), and the source table starts right after it. The
    // translation table follows after 8 bytes per text, each entry being a length and an offset.
    // For two texts: sources at 28, translations at 44, and the tables end at 60.
    const auto nombre = static_cast<std::uint32_t>(textes.size());
    const std::uint32_t sources = 28, traductions = sources + 8 * nombre;
    std::string octets(traductions + 8 * nombre, '\0');
    poser_mot(octets, 0, 0x950412de, gros_boutien);
    poser_mot(octets, 8, nombre, gros_boutien);
    poser_mot(octets, 12, sources, gros_boutien);
    poser_mot(octets, 16, traductions, gros_boutien);
    // Word 24 is the hash table's offset, set to the end of the tables. Word 20, its size, stays
    // zero, so the file has no hash table. Word 4, the revision, stays zero too.
    poser_mot(octets, 24, static_cast<std::uint32_t>(octets.size()), gros_boutien);
    // Both entries of a pair are queued together, so the texts follow in map order: source 0,
    // translation 0, source 1, and so on. The empty header key therefore comes first.
    std::uint32_t rang = 0;
    std::vector<std::pair<std::uint32_t, std::string>> a_ecrire;
    for (const auto& [source, traduction] : textes) {
        for (const auto& [table, texte] : {std::pair{sources, source}, {traductions, traduction}})
            a_ecrire.emplace_back(table + 8 * rang, texte);
        ++rang;
    }
    // Each entry records the text's length without its NUL and the string's current size as its
    // offset. Only then are the text and its NUL appended, so every offset points just past the
    // previous text's terminator.
    for (const auto& [entree, texte] : a_ecrire) {
        poser_mot(octets, entree, static_cast<std::uint32_t>(texte.size()), gros_boutien);
        poser_mot(octets, entree + 4, static_cast<std::uint32_t>(octets.size()), gros_boutien);
        octets += texte;
        octets += '\0';
    }
    return octets;
}

inline const std::string EN_TETE_UTF8 =
    "Project-Id-Version: essai\nContent-Type: text/plain; charset=UTF-8\n"
    "Plural-Forms: nplurals=2; plural=(n != 1);\n";

// One damaged file: the name shown when a check fails, its bytes, and the fault it must be refused
// for.
struct CatalogueAbime {
    std::string nom;
    std::string octets;
    DefautCatalogue defaut;
};

// `intact`: the build's English catalogue. Every case is refused for the fault it names.
inline std::vector<CatalogueAbime> catalogues_abimes(const std::string& intact) {
    // The cases below read these header fields as little-endian words. The reference must carry
    // the little-endian magic and a hash table of more than two slots, otherwise the whole set is
    // refused.
    const std::uint32_t nombre = mot_lu(intact, 8), sources = mot_lu(intact, 12),
                        traductions = mot_lu(intact, 16), taille_hachage = mot_lu(intact, 20),
                        hachage = mot_lu(intact, 24);
    if (mot_lu(intact, 0) != 0x950412de || taille_hachage <= 2)
        throw std::runtime_error("catalogue de référence inattendu");
    const std::uint32_t milieu = nombre / 2;
    // Each case starts from its own copy of the intact bytes, so no damage leaks into another
    // case.
    const auto modifie = [&intact](auto changer) {
        std::string octets = intact;
        changer(octets);
        return octets;
    };
    // Refuses a text that is absent or a replacement of another length. Keeping the length leaves
    // every recorded length and offset valid, so only the text itself is wrong.
    const auto remplace = [&modifie](std::string_view avant, std::string_view apres) {
        return modifie([=](std::string& octets) {
            const auto position = octets.find(avant);
            if (position == std::string::npos || avant.size() != apres.size())
                throw std::runtime_error("absent du catalogue : " + std::string(avant));
            octets.replace(position, avant.size(), apres);
        });
    };
    // The offset of the middle translation's text, taken from the intact file; the two byte cases
    // overwrite its first byte.
    const auto traduction_du_milieu = mot_lu(intact, traductions + 8 * milieu + 4);
    using enum DefautCatalogue;
    // "coupe_dans_les_tables" stops halfway through the source table (4 of each 8 bytes per text).
    // In "nombre_demesure", a count of 0x10000000 needs 2 GiB of table. The plural replacement
    // holds two spaces so it keeps the 15-byte length `remplace` demands.
    return {
        {"vide", "", PasUnCatalogue},
        {"magique_seule", intact.substr(0, 4), PasUnCatalogue},
        {"zeros", std::string(intact.size(), '\0'), PasUnCatalogue},
        {"en_tete_seul", intact.substr(0, 28), HorsDuFichier},
        {"coupe_dans_les_tables", intact.substr(0, sources + 4 * nombre), HorsDuFichier},
        {"coupe_au_milieu", intact.substr(0, intact.size() / 2), HorsDuFichier},
        {"coupe_d_un_octet", intact.substr(0, intact.size() - 1), HorsDuFichier},
        {"revision_inconnue", modifie([](std::string& o) { poser_mot(o, 4, 1); }), Revision},
        {"nombre_demesure", modifie([](std::string& o) { poser_mot(o, 8, 0x10000000); }),
         HorsDuFichier},
        {"table_hors_du_fichier",
         modifie([&](std::string& o) { poser_mot(o, 16, static_cast<std::uint32_t>(o.size())); }),
         HorsDuFichier},
        {"texte_hors_du_fichier", modifie([&](std::string& o) {
             // Moves the middle translation's offset 64 bytes past the file's end.
             poser_mot(o, traductions + 8 * milieu + 4, static_cast<std::uint32_t>(o.size()) + 64);
         }),
         HorsDuFichier},
        {"longueur_d_un_texte_fausse", modifie([&](std::string& o) {
             // One more byte than the text holds, so the length would take in its NUL.
             const auto entree = traductions + 8 * milieu;
             poser_mot(o, entree, mot_lu(o, entree) + 1);
         }),
         HorsDuFichier},
        {"octet_de_controle_dans_un_texte",
         modifie([&](std::string& o) { o[traduction_du_milieu] = '\x02'; }), TexteInvalide},
        {"octet_hors_utf8_dans_un_texte",
         modifie([&](std::string& o) { o[traduction_du_milieu] = '\xff'; }), TexteInvalide},
        {"hachage_sans_case_vide", modifie([&](std::string& o) {
             // Every slot names entry 0 and none is zero, so the table has no empty slot to end a
             // search.
             for (std::uint32_t i = 0; i < taille_hachage; ++i) poser_mot(o, hachage + 4 * i, 1);
         }),
         Hachage},
        {"hachage_vers_un_texte_absent",
         modifie([&](std::string& o) { poser_mot(o, hachage, nombre + 1); }), Hachage},
        {"hachage_de_taille_non_premiere",
         modifie([&](std::string& o) { poser_mot(o, 20, taille_hachage - 1); }), Hachage},
        {"jeu_de_caracteres", remplace("charset=UTF-8", "charset=UTF-7"), EnTete},
        {"pluriel_divise_par_zero", remplace("plural=(n != 1)", "plural=(n /  0)"), Pluriel},
        {"sans_en_tete", catalogue_ecrit({{TEXTE_TEMOIN, "English"}}), EnTete},
        {"autre_programme",
         catalogue_ecrit({{"", EN_TETE_UTF8}, {"Fichier introuvable.", "File not found."}}),
         SansTemoin},
    };
}

}  // namespace noyau::essai
