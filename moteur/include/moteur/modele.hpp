// The model of the badge's eight messages and its one JSON form.
//
// Reading accepts members in any order, fills in defaults and ignores members it does
// not know (except "ordi", kept whole). It fails as a whole on a wrong JSON type, a
// "vitesse" outside 0..255 or written with a fraction or exponent, an unknown effect,
// font or content type (compared exactly, lower case, no accents), a missing
// "messages", "type", "texte" (text) or "lignes" (picture), or a text or picture far
// larger than the application makes (see the limits below).
// Writing always gives every member, in a fixed order, UTF-8 unescaped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace moteur {

using Json = nlohmann::ordered_json;

// A programme is a few levels deep; far deeper input would only exhaust the stack of the
// recursive copy and writing of a JSON value. Values nested deeper are refused.
inline constexpr std::size_t PROFONDEUR_MAX = 100;

// The largest message read: the text field holds 250 characters, and a picture made from
// such a text is about 2,500 columns wide. Far above both, they keep the work of one
// message (its rendering, its preview) to a few milliseconds and its answer well under a
// megabyte. Characters and columns are Unicode scalar values, an ill-formed byte
// counting as one.
inline constexpr std::size_t TEXTE_MAX_CARACTERES = 1000;
inline constexpr std::size_t IMAGE_MAX_COLONNES = 8192;
inline constexpr std::size_t IMAGE_MAX_LIGNES = 64;

// The position is the value the badge receives.
enum class Effet : std::uint8_t { Gauche, Droite, Haut, Bas, Fixe, Animation, Neige, Centre };

// The position selects the glyph table.
enum class Police : std::uint8_t {
    Standard,
    Gras,
    Grand,
    Petite,
    Ronde,
    Machine,
    Large,
    Haute,
    Etroite
};
inline constexpr int NOMBRE_POLICES = 9;

struct Texte {
    std::string texte{};
    Police police = Police::Standard;
    std::optional<Json> ordi{};  // the page's own settings, never interpreted here
    bool operator==(const Texte&) const = default;
};

struct Image {
    std::vector<std::string> lignes{};  // top row first; '#' lit, any other character unlit
    bool operator==(const Image&) const = default;
};

using Contenu = std::variant<Texte, Image>;

struct Message {
    Contenu contenu = Texte{};
    Effet effet = Effet::Gauche;
    std::uint8_t vitesse = 4;  // 0..255 as read; 1..8 after normaliser
    bool clignotement = false;
    bool bordure = false;
    bool actif = true;
    bool operator==(const Message&) const = default;
};

// The badge holds eight messages, one per slot.
inline constexpr std::size_t EMPLACEMENTS = 8;
using Emplacements = std::array<Message, EMPLACEMENTS>;

struct Programme {
    std::string nom{};
    std::vector<Message> messages{};
    bool operator==(const Programme&) const = default;
};

// Why a read failed: for tests and developers only, never shown to the user.
struct ErreurLecture {
    std::string detail;
};

[[nodiscard]] std::string_view nom_effet(Effet);
[[nodiscard]] std::string_view nom_police(Police);
[[nodiscard]] std::optional<Effet> effet_nomme(std::string_view);
[[nodiscard]] std::optional<Police> police_nommee(std::string_view);

// From a JSON value (command arguments). Duplicate members cannot be seen here.
[[nodiscard]] std::expected<Message, ErreurLecture> lire_message(const Json&);
[[nodiscard]] std::expected<Programme, ErreurLecture> lire_programme(const Json&);

// From the text of a file: also refuses a byte-order mark, a member given twice in one
// object at any depth, malformed JSON and anything but white space around the value.
[[nodiscard]] std::expected<Programme, ErreurLecture> lire_programme_texte(std::string_view);

[[nodiscard]] Json vers_json(const Message&);
[[nodiscard]] Json vers_json(const Programme&);

// Compact form, as commands answer a programme: no space, no line break.
[[nodiscard]] std::string ecrire_compact(const Programme&);
// File form: two-space indentation, ": ", "[]" for an empty array, no final newline.
[[nodiscard]] std::string ecrire_fichier(const Programme&);

// Exactly eight messages (extra ones dropped, default ones appended) with speeds 1..8.
void normaliser(Programme&);

// The eight slots of a programme as normaliser makes them: what is rendered, counted and
// sent to the badge.
[[nodiscard]] Emplacements emplacements(const Programme&);

}  // namespace moteur
