// UTF-8 text: what the reader of programme files and of the tool's texts accepts.
#include <gtest/gtest.h>

#include <string>

#include "moteur/texte.hpp"

// Well-formed UTF-8, as programme files and the tool's texts must be.
TEST(Texte, Utf8ValideOuNon) {
    const struct {
        std::string octets;
        bool valide;
    } cas[] = {
        {"", true},
        {"Café ♥ 😀", true},
        {"\xEF\xBF\xBD", true},       // U+FFFD written out is a character like any other
        {"caf\xE9", false},           // Latin-1
        {"\xC3", false},              // cut short
        {"\xC0\xAF", false},          // overlong
        {"\xED\xA0\x80", false},      // an encoded surrogate
        {"\xF4\x90\x80\x80", false},  // past U+10FFFF
    };
    for (const auto& c : cas) EXPECT_EQ(moteur::est_utf8_valide(c.octets), c.valide) << c.octets;
}
