// The list of a badge series: a spreadsheet exported as CSV text, its first row naming the
// columns, each following row giving one badge. UTF-8 (a byte-order mark is skipped),
// NUL bytes or a UTF-16 byte-order mark are refused as UTF-16, not read as odd fields;
// fields quoted as RFC 4180 writes them (a quoted field may hold the separator, doubled
// quotes and line breaks), line ends LF or CRLF, empty lines (and rows of empty fields) skipped.
// The separator is the one the header row uses: ';' (as French spreadsheets write it), a tab or
// ','.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace noyau {

struct LigneListe {
    std::size_t ligne = 0;  // the line of the file where the row starts, from 1
    std::vector<std::string> valeurs;
};

struct Liste {
    std::vector<std::string> colonnes;  // the header's names, spaces around them removed
    std::vector<LigneListe> lignes;     // the rows after the header, empty lines left out
    char separateur = ';';
};

struct ErreurListe {
    enum class Genre {
        Vide,               // no header row
        Utf8Invalide,       // bytes that are not UTF-8
        Utf16,              // NUL bytes or a UTF-16 byte-order mark: UTF-16 text, saved as such
        GuillemetNonFerme,  // a quoted field that never ends
        GuillemetMalPlace,  // a quote inside an unquoted field, or text after a closing quote
        NombreDeChamps,     // a row with more or fewer fields than the header
        ColonneSansNom,     // an empty name in the header
        ColonneEnDouble,    // a name given twice in the header
    };
    Genre genre;
    std::size_t ligne = 0;  // where it was found, from 1
    std::string detail{};   // the column's name, or the counts "3/2" (fields/columns)
};

// The list in `octets`, or why it cannot be read and at which line.
[[nodiscard]] std::expected<Liste, ErreurListe> lire_liste(std::string_view octets);

}  // namespace noyau
