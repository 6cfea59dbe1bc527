// Values built from the fuzzer's bytes: texts that are hard on the engine (every kind of
// space, combining marks, j and ĵ, ill-formed UTF-8, the largest code points, NUL), JSON
// values of the model's shape with wrong types and extreme numbers mixed in, and
// programmes of the model itself. The shape lets the fuzzer past argument decoding; the
// mix keeps it testing the refusals too.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>

#include "moteur/modele.hpp"
#include "moteur/texte.hpp"

namespace fuzz {

using moteur::Json;

class Fabrique {
  public:
    // A piece of text or of a drawing's row is repeated at most `repetitions` times.
    explicit Fabrique(FuzzedDataProvider& octets, std::size_t repetitions = 1200)
        : octets_(octets), repetitions_(repetitions) {}

    [[nodiscard]] bool reste() const { return octets_.remaining_bytes() > 0; }
    [[nodiscard]] std::size_t entre(std::size_t min, std::size_t max) {
        return octets_.ConsumeIntegralInRange(min, max);
    }
    [[nodiscard]] bool pile_ou_face() { return octets_.ConsumeBool(); }

    // A text of up to `morceaux` pieces; a piece may be repeated, up to past the
    // longest text the application reads.
    [[nodiscard]] std::string texte(std::size_t morceaux = 8) {
        static constexpr std::string_view DURS[] = {
            " ",
            "\u00A0",
            "\u3000",
            "\t",
            "\n",
            "\u2028",
            "\u0085",
            "\u200B",
            "\u0301",
            "e\u0301",
            "\u0327",
            "a\u0323\u0302",
            "\u0135",
            "j",
            "J",
            "jj",
            "\u00DF",
            "\u01F0",
            "\uFB03",
            "\u0130",
            "\u0345",
            "\u1100\u1161",
            "\uAC00",
            "\U0010FFFF",
            "\U0001F600",
            "\u2665",
            "\u2600",
            "\uFFFD",
            "\xFF",
            "\xC0\x80",
            "\xED\xA0\x80",
            "\xF4\x90\x80\x80",
            "\xE2\x82",
            std::string_view("\0", 1),
            "\"",
            "\\",
            "W",
            "Bonjour",
            "anniversaire",
            "#",
            ".",
            "/",
            "..",
            "_session",
        };
        std::string texte;
        const std::size_t n = entre(0, morceaux);
        for (std::size_t i = 0; i < n && reste(); ++i) {
            std::string morceau;
            switch (entre(0, 3)) {
                case 0:
                    morceau = octets_.ConsumeRandomLengthString(12);
                    break;
                case 1:
                    morceau = std::string(DURS[entre(0, std::size(DURS) - 1)]);
                    break;
                case 2:
                    morceau = moteur::encoder_utf8(
                        std::u32string(1, octets_.ConsumeIntegralInRange<char32_t>(0, 0x10FFFF)));
                    break;
                default: {
                    const std::string motif = octets_.ConsumeRandomLengthString(4);
                    for (std::size_t k = entre(0, repetitions_); k > 0; --k) morceau += motif;
                    break;
                }
            }
            texte += morceau;
        }
        return texte;
    }

    [[nodiscard]] Json nombre() {
        switch (entre(0, 3)) {
            case 0:
                return Json(octets_.ConsumeIntegral<std::int64_t>());
            case 1:
                return Json(octets_.ConsumeIntegral<std::uint64_t>());
            case 2:
                return Json(octets_.ConsumeFloatingPoint<double>());
            default: {
                static const Json EXTREMES[] = {Json(0),
                                                Json(1),
                                                Json(4),
                                                Json(8),
                                                Json(9),
                                                Json(255),
                                                Json(256),
                                                Json(-1),
                                                Json(std::numeric_limits<std::int64_t>::min()),
                                                Json(std::numeric_limits<std::uint64_t>::max()),
                                                Json(4.0),
                                                Json(2.5),
                                                Json(-0.0),
                                                Json(1e300)};
                return EXTREMES[entre(0, std::size(EXTREMES) - 1)];
            }
        }
    }

    // Any JSON value, nested at most `profondeur` levels; now and then far deeper than
    // the readers accept.
    [[nodiscard]] Json valeur(int profondeur = 3) {
        switch (entre(0, 7)) {
            case 0:
                return Json(nullptr);
            case 1:
                return Json(pile_ou_face());
            case 2:
                return nombre();
            case 3:
            case 4:
                return Json(texte(3));
            case 5: {
                Json tableau = Json::array();
                if (profondeur > 0)
                    for (std::size_t n = entre(0, 4); n > 0 && reste(); --n)
                        tableau.push_back(valeur(profondeur - 1));
                return tableau;
            }
            case 6: {
                Json objet = Json::object();
                if (profondeur > 0)
                    for (std::size_t n = entre(0, 4); n > 0 && reste(); --n)
                        objet[cle()] = valeur(profondeur - 1);
                return objet;
            }
            default: {
                // Around the readers' depth limit; around a plain text, so that deep
                // values never nest in one another.
                Json profond = Json(texte(1));
                for (std::size_t n = entre(90, 110); n > 0; --n) {
                    Json tableau = Json::array();
                    tableau.push_back(std::move(profond));
                    profond = std::move(tableau);
                }
                return profond;
            }
        }
    }

    [[nodiscard]] Json nom(std::initializer_list<std::string_view> justes) {
        if (entre(0, 7) == 0) return valeur(1);
        if (entre(0, 3) == 0) return Json(texte(2));
        const auto i = entre(0, justes.size() - 1);
        return Json(std::string(justes.begin()[i]));
    }

    [[nodiscard]] Json contenu_json() {
        if (entre(0, 15) == 0) return valeur();
        Json contenu = Json::object();
        contenu["type"] = nom({"texte", "image", "Texte", "dessin"});
        if (pile_ou_face()) contenu["texte"] = entre(0, 7) == 0 ? valeur(1) : Json(texte());
        if (pile_ou_face())
            contenu["police"] = nom({"standard", "gras", "grand", "petite", "ronde", "machine",
                                     "large", "haute", "etroite", "étroite", "Standard"});
        if (pile_ou_face()) contenu["lignes"] = entre(0, 7) == 0 ? valeur(2) : lignes();
        if (entre(0, 3) == 0) contenu["ordi"] = valeur();
        return contenu;
    }

    // A message in JSON, sometimes with members of the wrong type or out of range.
    [[nodiscard]] Json message_json() {
        if (entre(0, 15) == 0) return valeur();
        Json message = Json::object();
        if (entre(0, 7) != 0) message["contenu"] = contenu_json();
        if (pile_ou_face())
            message["effet"] = nom({"gauche", "droite", "haut", "bas", "fixe", "animation", "neige",
                                    "centre", "Gauche", "défilement"});
        if (pile_ou_face()) message["vitesse"] = entre(0, 3) == 0 ? valeur(1) : nombre();
        for (const char* drapeau : {"clignotement", "bordure", "actif"})
            if (entre(0, 3) == 0)
                message[drapeau] = entre(0, 7) == 0 ? valeur(1) : Json(pile_ou_face());
        if (entre(0, 7) == 0) message[cle()] = valeur(2);
        return message;
    }

    [[nodiscard]] Json programme_json() {
        if (entre(0, 15) == 0) return valeur();
        Json programme = Json::object();
        if (pile_ou_face()) programme["nom"] = entre(0, 7) == 0 ? valeur(1) : Json(texte(3));
        if (entre(0, 15) != 0) {
            Json messages = Json::array();
            for (std::size_t n = entre(0, 10); n > 0 && reste(); --n)
                messages.push_back(message_json());
            programme["messages"] = entre(0, 15) == 0 ? valeur(1) : std::move(messages);
        }
        return programme;
    }

    // Programmes of the model itself, as the page and the files give them.
    [[nodiscard]] moteur::Message message() {
        moteur::Message message;
        if (entre(0, 2) == 0) {
            moteur::Image image;
            for (const Json& ligne : lignes()) image.lignes.push_back(ligne.get<std::string>());
            message.contenu = std::move(image);
        } else {
            message.contenu = moteur::Texte{
                .texte = texte(4),
                .police = static_cast<moteur::Police>(entre(0, moteur::NOMBRE_POLICES - 1))};
        }
        message.effet = static_cast<moteur::Effet>(entre(0, 7));
        message.vitesse = octets_.ConsumeIntegral<std::uint8_t>();
        message.clignotement = pile_ou_face();
        message.bordure = pile_ou_face();
        message.actif = entre(0, 7) != 0;
        return message;
    }

    [[nodiscard]] moteur::Programme programme() {
        moteur::Programme programme{.nom = texte(2)};
        for (std::size_t n = entre(0, 10); n > 0 && reste(); --n)
            programme.messages.push_back(message());
        return programme;
    }

  private:
    [[nodiscard]] std::string cle() {
        static constexpr std::string_view CLES[] = {
            "nom",  "messages", "contenu", "effet",  "vitesse", "clignotement", "bordure",  "actif",
            "type", "texte",    "police",  "lignes", "ordi",    "message",      "programme"};
        if (entre(0, 3) == 0) return texte(2);
        return std::string(CLES[entre(0, std::size(CLES) - 1)]);
    }

    // Rows of a drawing: up to a few more than the eleven that count, each a pattern of
    // lit and unlit columns (other characters, multi-byte ones included, count as unlit)
    // repeated up to beyond the widest drawing the application reads.
    [[nodiscard]] Json lignes() {
        Json lignes = Json::array();
        for (std::size_t n = entre(0, 13); n > 0 && reste(); --n) {
            std::string motif;
            for (std::size_t k = entre(0, 8); k > 0; --k) {
                static constexpr std::string_view CASES[] = {"#", ".", "#", " ", "\u2588", "x"};
                motif += CASES[entre(0, std::size(CASES) - 1)];
            }
            std::string ligne;
            const std::size_t fois = entre(0, 3) == 0 ? entre(0, repetitions_) : entre(0, 8);
            for (std::size_t k = 0; k < fois; ++k) ligne += motif;
            lignes.push_back(std::move(ligne));
        }
        return lignes;
    }

    FuzzedDataProvider& octets_;
    std::size_t repetitions_;
};

}  // namespace fuzz
