/*
 * Checks the programme model's JSON reading and writing from both sides. Reading is checked for
 * defaults, member order, enumeration names, kept and dropped members, strict integer speeds, a
 * long list of programmes that must be refused, size and nesting limits, and text-level refusals
 * such as duplicate keys or malformed UTF-8. Writing is compared byte by byte in both the indented
 * file form and the compact form, and the file form is read back to the same programme. normaliser
 * and emplacements are then checked to give exactly eight messages, with speeds brought into 1..8.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "moteur/modele.hpp"

namespace moteur {
namespace {

// Records a failure with the reader's own detail, then still returns an empty Programme, so the
// checks that follow fail visibly instead of stopping at a missing value.
Programme lire_ou_echouer(std::string_view texte) {
    auto lu = lire_programme_texte(texte);
    EXPECT_TRUE(lu.has_value()) << texte << " : " << (lu ? "" : lu.error().detail);
    return lu.value_or(Programme{});
}

// std::get throws if the content holds an Image, so this is only used where the message is known
// to carry text.
const Texte& texte_de(const Message& m) {
    return std::get<Texte>(m.contenu);
}

// An empty message object takes every default, and compact writing then spells out every field in
// a fixed order, so defaults are written out rather than left out.
TEST(LectureModele, UnObjetVideDonneLeMessageParDefaut) {
    const auto p = lire_ou_echouer(R"({"messages":[{}]})");
    EXPECT_EQ(p.nom, "");
    ASSERT_EQ(p.messages.size(), 1u);
    const Message& m = p.messages[0];
    EXPECT_EQ(texte_de(m).texte, "");
    EXPECT_EQ(texte_de(m).police, Police::Standard);
    EXPECT_FALSE(texte_de(m).ordi.has_value());
    EXPECT_EQ(m.effet, Effet::Gauche);
    EXPECT_EQ(m.vitesse, 4);
    EXPECT_FALSE(m.clignotement);
    EXPECT_FALSE(m.bordure);
    EXPECT_TRUE(m.actif);
    EXPECT_EQ(
        ecrire_compact(p),
        R"({"nom":"","messages":[{"contenu":{"type":"texte","texte":"","police":"standard"},)"
        R"("effet":"gauche","vitesse":4,"clignotement":false,"bordure":false,"actif":true}]})");
}

// Members are given in reverse order and every field has a value other than its default, so the
// comparison shows that order is ignored and that each value is read.
TEST(LectureModele, MembresDansNimporteQuelOrdreEtValeursExplicites) {
    const auto p = lire_ou_echouer(
        R"({"messages":[{"actif":false,"bordure":true,"clignotement":true,"vitesse":7,)"
        R"("effet":"centre","contenu":{"police":"etroite","texte":"Salut","type":"texte"}}],)"
        R"("nom":"Essai"})");
    EXPECT_EQ(p.nom, "Essai");
    ASSERT_EQ(p.messages.size(), 1u);
    const Message attendu{.contenu = Texte{.texte = "Salut", .police = Police::Etroite},
                          .effet = Effet::Centre,
                          .vitesse = 7,
                          .clignotement = true,
                          .bordure = true,
                          .actif = false};
    EXPECT_EQ(p.messages[0], attendu);
}

// Casts 0 through 7 to Effet and each police index up to NOMBRE_POLICES, and checks that each name
// is non-empty and maps back to the same value.
TEST(LectureModele, ChaqueNomDEnumerationEstLuEtReecrit) {
    for (int i = 0; i < 8; ++i) {
        const auto effet = static_cast<Effet>(i);
        ASSERT_FALSE(nom_effet(effet).empty());
        EXPECT_EQ(effet_nomme(nom_effet(effet)), effet);
    }
    for (int i = 0; i < NOMBRE_POLICES; ++i) {
        const auto police = static_cast<Police>(i);
        ASSERT_FALSE(nom_police(police).empty());
        EXPECT_EQ(police_nommee(nom_police(police)), police);
    }
    EXPECT_EQ(nom_effet(Effet::Neige), "neige");
    EXPECT_EQ(nom_police(Police::Haute), "haute");
}

// An empty "lignes" array is accepted, unlike an absent one, which REFUS lists as refused.
TEST(LectureModele, UneImageSansLigneEstAcceptee) {
    const auto p = lire_ou_echouer(R"({"messages":[{"contenu":{"type":"image","lignes":[]}}]})");
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(std::get<Image>(p.messages[0].contenu).lignes.size(), 0u);
}

// Unknown members at the root, in a message, and inside both kinds of content are accepted while
// reading, and none of them comes back out in the compact form.
TEST(LectureModele, LesMembresInconnusSontIgnoresEtNonReecrits) {
    const auto p = lire_ou_echouer(
        R"({"x":1,"nom":"n","messages":[{"_texte":"a","contenu":{"type":"image",)"
        R"("lignes":["#."],"_y":[1]}},{"contenu":{"type":"texte","texte":"t","z":{}}}]})");
    ASSERT_EQ(p.messages.size(), 2u);
    const auto compact = ecrire_compact(p);
    for (const char* absent : {"\"x\"", "_texte", "_y", "\"z\""}) {
        EXPECT_EQ(compact.find(absent), std::string::npos) << absent;
    }
}

// The expected output keeps "z" before "a" inside ordi, so ordi keeps its own member order, and it
// is written after "police".
TEST(LectureModele, OrdiEstGardeEntierEtReecritApresPolice) {
    const auto p =
        lire_ou_echouer(R"({"messages":[{"contenu":{"ordi":{"z":[1,2.5,null,{"b":"é"}],"a":true},)"
                        R"("texte":"x","type":"texte"}}]})");
    ASSERT_EQ(p.messages.size(), 1u);
    ASSERT_TRUE(texte_de(p.messages[0]).ordi.has_value());
    EXPECT_EQ(ecrire_compact(p),
              R"({"nom":"","messages":[{"contenu":{"type":"texte","texte":"x","police":"standard",)"
              R"("ordi":{"z":[1,2.5,null,{"b":"é"}],"a":true}},"effet":"gauche","vitesse":4,)"
              R"("clignotement":false,"bordure":false,"actif":true}]})");
}

// Even a JSON null counts as present: has_value is true and dump gives back "null", so an absent
// ordi and a null one stay distinct.
TEST(LectureModele, OrdiPeutEtreNimporteQuelleValeurJson) {
    for (const char* ordi : {"null", "0", "\"x\"", "[]", "false"}) {
        const auto p = lire_ou_echouer(std::string(R"({"messages":[{"contenu":{"type":"texte",)") +
                                       R"("texte":"","ordi":)" + ordi + "}}]}");
        ASSERT_EQ(p.messages.size(), 1u);
        ASSERT_TRUE(texte_de(p.messages[0]).ordi.has_value()) << ordi;
        EXPECT_EQ(texte_de(p.messages[0]).ordi->dump(), ordi);
    }
}

// One speed written as JSON text, with the speed it must read as.
struct CasVitesse {
    const char* json;
    int attendue;  // -1: refused
};

// Only a plain integer literal from 0 to 255 is accepted. Forms that are integral in value but
// written as floats or exponents ("4.0", "4e0") are refused, as are strings, null, booleans,
// arrays and numbers too large for any integer type.
TEST(LectureModele, VitesseUniquementEntiereDe0A255) {
    const CasVitesse cas[] = {
        {"0", 0},      {"1", 1},      {"8", 8},
        {"12", 12},    {"255", 255},  {"256", -1},
        {"300", -1},   {"-1", -1},    {"2.5", -1},
        {"4.0", -1},   {"4e0", -1},   {"4E2", -1},
        {"\"4\"", -1}, {"null", -1},  {"true", -1},
        {"[4]", -1},   {"1e999", -1}, {"18446744073709551616", -1},
    };
    for (const auto& c : cas) {
        const auto lu =
            lire_programme_texte(std::string(R"({"messages":[{"vitesse":)") + c.json + "}]}");
        if (c.attendue < 0) {
            EXPECT_FALSE(lu.has_value()) << c.json;
        } else {
            ASSERT_TRUE(lu.has_value()) << c.json;
            EXPECT_EQ(lu->messages.at(0).vitesse, c.attendue) << c.json;
        }
    }
}

// Built as a Json value rather than as text, 4.0 is a floating-point value and is refused for its
// type. -3 is refused for its sign, and only the plain integer 6 is accepted.
TEST(LectureModele, VitesseFlottanteDonneeCommeValeurJsonEstRefusee) {
    Json programme = {{"messages", Json::array({Json::object()})}};
    programme["messages"][0]["vitesse"] = 4.0;
    EXPECT_FALSE(lire_programme(programme).has_value());
    programme["messages"][0]["vitesse"] = -3;
    EXPECT_FALSE(lire_programme(programme).has_value());
    programme["messages"][0]["vitesse"] = 6;
    ASSERT_TRUE(lire_programme(programme).has_value());
}

// A labelled programme, as JSON text, that the reader must refuse.
struct CasRefus {
    const char* nom;
    const char* json;
};

// Each row is a whole programme that must be refused, whether it comes as a JSON value
// or as file text.
const CasRefus REFUS[] = {
    {"racine non objet", R"([])"},
    {"messages absent", R"({"nom":"a"})"},
    {"messages null", R"({"messages":null})"},
    {"messages objet", R"({"messages":{}})"},
    {"nom nombre", R"({"nom":3,"messages":[]})"},
    {"nom null", R"({"nom":null,"messages":[]})"},
    {"message non objet", R"({"messages":[4]})"},
    {"message null", R"({"messages":[null]})"},
    {"actif texte", R"({"messages":[{"actif":"true"}]})"},
    {"clignotement nombre", R"({"messages":[{"clignotement":1}]})"},
    {"bordure null", R"({"messages":[{"bordure":null}]})"},
    {"effet capitale", R"({"messages":[{"effet":"Gauche"}]})"},
    {"effet inconnu", R"({"messages":[{"effet":"zigzag"}]})"},
    {"effet nombre", R"({"messages":[{"effet":0}]})"},
    {"effet avec espace", R"({"messages":[{"effet":"gauche "}]})"},
    {"contenu texte", R"({"messages":[{"contenu":"Bonjour"}]})"},
    {"contenu sans type", R"({"messages":[{"contenu":{"texte":"a"}}]})"},
    {"type inconnu", R"({"messages":[{"contenu":{"type":"video","texte":"a"}}]})"},
    {"type capitale", R"({"messages":[{"contenu":{"type":"Texte","texte":"a"}}]})"},
    {"type nombre", R"({"messages":[{"contenu":{"type":0,"texte":"a"}}]})"},
    {"texte absent", R"({"messages":[{"contenu":{"type":"texte"}}]})"},
    {"texte nombre", R"({"messages":[{"contenu":{"type":"texte","texte":1}}]})"},
    {"texte null", R"({"messages":[{"contenu":{"type":"texte","texte":null}}]})"},
    {"police accentuee",
     R"({"messages":[{"contenu":{"type":"texte","texte":"","police":"étroite"}}]})"},
    {"police capitale",
     R"({"messages":[{"contenu":{"type":"texte","texte":"","police":"Standard"}}]})"},
    {"police nombre", R"({"messages":[{"contenu":{"type":"texte","texte":"","police":0}}]})"},
    {"lignes absent", R"({"messages":[{"contenu":{"type":"image"}}]})"},
    {"lignes texte", R"({"messages":[{"contenu":{"type":"image","lignes":"#"}}]})"},
    {"ligne nombre", R"({"messages":[{"contenu":{"type":"image","lignes":["#",1]}}]})"},
    {"image sans lignes mais texte", R"({"messages":[{"contenu":{"type":"image","texte":"a"}}]})"},
    {"deuxieme message fautif", R"({"messages":[{},{"vitesse":-1}]})"},
};

// Json::parse would throw on malformed text, so every REFUS row is valid JSON. Each refusal comes
// from the model's own rules, and it must happen on both the value path and the text path.
TEST(LectureModele, RefusDUneValeurJson) {
    for (const auto& c : REFUS) {
        const Json valeur = Json::parse(c.json);
        EXPECT_FALSE(lire_programme(valeur).has_value()) << c.nom;
        EXPECT_FALSE(lire_programme_texte(c.json).has_value()) << c.nom;
    }
}

// A single message object is read with the same rules: the capitalised effect name and the
// non-object value are both refused.
TEST(LectureModele, LireMessageSeul) {
    const auto m =
        lire_message(Json::parse(R"({"effet":"bas","contenu":{"type":"image","lignes":["#"]}})"));
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->effet, Effet::Bas);
    EXPECT_EQ(std::get<Image>(m->contenu).lignes, std::vector<std::string>{"#"});
    EXPECT_FALSE(lire_message(Json::parse(R"({"effet":"Bas"})")).has_value());
    EXPECT_FALSE(lire_message(Json::parse(R"("texte")")).has_value());
}

// Text-level refusals: empty or blank input, a byte order mark, anything after the value,
// comments, duplicate keys at any depth (including inside ordi and among unknown members),
// malformed or truncated UTF-8, and an escaped lone surrogate.
TEST(LectureTexte, RefusDuTexteDeFichier) {
    const CasRefus cas[] = {
        {"vide", ""},
        {"blancs seuls", " \n"},
        {"marque d'ordre des octets", "\xEF\xBB\xBF{\"messages\":[]}"},
        {"mal forme", R"({"messages":[})"},
        {"virgule finale", R"({"messages":[],})"},
        {"texte apres la valeur", R"({"messages":[]} x)"},
        {"deux valeurs", R"({"messages":[]}{"messages":[]})"},
        {"commentaire", "{\"messages\":[]} // fin"},
        {"tabulation verticale apres", "{\"messages\":[]}\v"},
        {"espace insecable avant", "\xC2\xA0{\"messages\":[]}"},
        {"doublon a la racine", R"({"messages":[],"nom":"a","nom":"a"})"},
        {"doublon de messages", R"({"messages":[],"messages":[]})"},
        {"doublon dans un message", R"({"messages":[{"effet":"bas","effet":"bas"}]})"},
        {"doublon dans le contenu",
         R"({"messages":[{"contenu":{"type":"texte","texte":"a","texte":"b"}}]})"},
        {"doublon dans ordi",
         R"({"messages":[{"contenu":{"type":"texte","texte":"","ordi":{"a":{"k":1,"k":1}}}}]})"},
        {"doublon d'un membre inconnu", R"({"messages":[],"x":1,"x":2})"},
        {"UTF-8 mal forme dans une chaine", "{\"nom\":\"\xC3\x28\",\"messages\":[]}"},
        {"UTF-8 tronque", "{\"nom\":\"\xE2\x82\",\"messages\":[]}"},
        {"octet isole hors chaine", "{\"messages\":[]}\xFF"},
        {"substitut isole echappe", R"({"nom":"\uD800","messages":[]})"},
    };
    for (const auto& c : cas) {
        EXPECT_FALSE(lire_programme_texte(c.json).has_value()) << c.nom;
    }
    // A NUL byte after the value, alone or followed by anything.
    using namespace std::string_view_literals;
    // The sv literal keeps the embedded NUL in the view's length; a plain char pointer would end
    // the text at it and hide the trailing byte.
    EXPECT_FALSE(lire_programme_texte("{\"messages\":[]}\0"sv).has_value());
    EXPECT_FALSE(lire_programme_texte("{\"messages\":[]}\0{,,"sv).has_value());
}

// The keys "texte" and "k" repeat only across separate objects, so the duplicate check works per
// object. Leading tab, CR and LF and trailing space are accepted, unlike the vertical tab and
// no-break space refused above.
TEST(LectureTexte, MemeCleDansDesObjetsDifferentsAcceptee) {
    const auto p = lire_ou_echouer(
        "\t\r\n {\"messages\":[{\"contenu\":{\"type\":\"texte\",\"texte\":\"a\",\"ordi\":"
        "{\"texte\":{\"texte\":1},\"l\":[{\"k\":1},{\"k\":2}]}}},{\"contenu\":{\"type\":"
        "\"texte\",\"texte\":\"b\"}}],\"nom\":\"texte\"} \n");
    EXPECT_EQ(p.messages.size(), 2u);
}

TEST(LectureTexte, ImbricationExtremeRefuseeSansPlantage) {
    // 100000 opening and closing brackets inside ordi: this depth must be refused as an error, not
    // crash the reader.
    const std::string profond = R"({"messages":[{"contenu":{"type":"texte","texte":"","ordi":)" +
                                std::string(100000, '[') + std::string(100000, ']') + "}}]}";
    EXPECT_FALSE(lire_programme_texte(profond).has_value());

    Json ordi = Json::array();
    // Each step moves the previous array into a new one-element array, giving 5000 levels without
    // any deep copy.
    for (int i = 0; i < 5000; ++i) ordi = Json::array({std::move(ordi)});
    // Moved, never copied: a copy of such a value would itself exhaust the stack.
    Json contenu = {{"type", "texte"}, {"texte", ""}};
    contenu["ordi"] = std::move(ordi);
    Json programme = {{"messages", Json::array({Json::object()})}};
    programme["messages"][0]["contenu"] = std::move(contenu);
    EXPECT_FALSE(lire_programme(programme).has_value());

    // A reasonable depth is kept.
    Json raisonnable = Json::array();
    // Twenty levels are small enough to be copied into programme on the next line and must still
    // be accepted.
    for (int i = 0; i < 20; ++i) raisonnable = Json::array({std::move(raisonnable)});
    programme["messages"][0]["contenu"]["ordi"] = raisonnable;
    EXPECT_TRUE(lire_programme(programme).has_value());
}

// A message far larger than the application makes is refused at reading, so that no
// rendering or preview of it can hold the window.
TEST(LectureModele, LimitesDesTextesEtDesDessins) {
    // Each lambda builds a message with a text of t, or a drawing of the given number of rows,
    // each of that many '#' characters.
    const auto texte = [](const std::string& t) {
        return Json{{"contenu", {{"type", "texte"}, {"texte", t}}}};
    };
    const auto dessin = [](std::size_t lignes, std::size_t colonnes) {
        return Json{{"contenu",
                     {{"type", "image"},
                      {"lignes", std::vector<std::string>(lignes, std::string(colonnes, '#'))}}}};
    };
    // 1000 copies of "é" take 2000 bytes and are accepted, so the text limit counts characters
    // rather than bytes.
    std::string e_accents;
    for (int i = 0; i < 1000; ++i) e_accents += "é";
    const struct {
        const char* nom;
        Json message;
        bool accepte;
    } cas[] = {
        {"1000 caracteres", texte(std::string(1000, 'W')), true},
        {"1001 caracteres", texte(std::string(1001, 'W')), false},
        {"1000 caracteres de deux octets", texte(e_accents), true},
        {"1001 octets mal formes", texte(std::string(1001, '\x80')), false},
        {"8192 colonnes", dessin(11, 8192), true},
        {"8193 colonnes", dessin(11, 8193), false},
        {"64 lignes", dessin(64, 1), true},
        {"65 lignes", dessin(65, 1), false},
    };
    // Each case goes through both paths. The text is dumped with the replace handler, so the 0x80
    // bytes do not make dump throw.
    for (const auto& c : cas) {
        EXPECT_EQ(lire_message(c.message).has_value(), c.accepte) << c.nom;
        const Json programme = {{"messages", Json::array({c.message})}};
        EXPECT_EQ(
            lire_programme_texte(programme.dump(-1, ' ', false, Json::error_handler_t::replace))
                .has_value(),
            c.accepte)
            << c.nom;
    }
}

// Crafted files of many objects or many members are read whole, in one pass.
TEST(LectureTexte, FichiersFabriquesLus) {
    // 80000 empty messages in one array must all be read.
    std::string vides = R"({"messages":[)";
    for (int i = 0; i < 80000; ++i) vides += i ? ",{}" : "{}";
    vides += "]}";
    EXPECT_EQ(lire_ou_echouer(vides).messages.size(), 80000u);

    // 80000 distinct unknown members in one message are ignored, and the last member, actif, must
    // still be read.
    std::string membres = R"({"messages":[{)";
    for (int i = 0; i < 80000; ++i) membres += "\"m" + std::to_string(i) + "\":0,";
    membres += R"("actif":false}]})";
    const auto p = lire_ou_echouer(membres);
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_FALSE(p.messages[0].actif);
}

// The programme covers quotes, a backslash, non-ASCII text, a control character, an ordi with
// nested members, an empty Image and a default message.
TEST(EcritureModele, FormeDeFichierOctetParOctet) {
    Programme p{.nom = "Fête \"été\"\\",
                .messages = {
                    Message{.contenu = Texte{.texte = "Café ♥\n\t\x01",
                                             .police = Police::Gras,
                                             .ordi = Json::parse(R"({"z":[],"a":{"b":1}})")},
                            .effet = Effet::Neige,
                            .vitesse = 8,
                            .clignotement = true,
                            .bordure = false,
                            .actif = false},
                    Message{.contenu = Image{}, .effet = Effet::Fixe, .vitesse = 0},
                    Message{.contenu = Image{.lignes = {"#.", ""}}},
                }};
    const std::string attendu = R"({
  "nom": "Fête \"été\"\\",
  "messages": [
    {
      "contenu": {
        "type": "texte",
        "texte": "Café ♥\n\t\u0001",
        "police": "gras",
        "ordi": {
          "z": [],
          "a": {
            "b": 1
          }
        }
      },
      "effet": "neige",
      "vitesse": 8,
      "clignotement": true,
      "bordure": false,
      "actif": false
    },
    {
      "contenu": {
        "type": "image",
        "lignes": []
      },
      "effet": "fixe",
      "vitesse": 0,
      "clignotement": false,
      "bordure": false,
      "actif": true
    },
    {
      "contenu": {
        "type": "image",
        "lignes": [
          "#.",
          ""
        ]
      },
      "effet": "gauche",
      "vitesse": 4,
      "clignotement": false,
      "bordure": false,
      "actif": true
    }
  ]
})";
    EXPECT_EQ(ecrire_fichier(p), attendu);
    // Reading the exact file text gives back an equal programme, so writing and reading
    // round-trip.
    EXPECT_EQ(lire_ou_echouer(attendu), p);

    // Same content and order as the file form, with no whitespace at all.
    const std::string compact =
        R"({"nom":"Fête \"été\"\\","messages":[{"contenu":{"type":"texte",)"
        R"("texte":"Café ♥\n\t\u0001","police":"gras","ordi":{"z":[],"a":{"b":1}}},)"
        R"("effet":"neige","vitesse":8,"clignotement":true,"bordure":false,"actif":false},)"
        R"({"contenu":{"type":"image","lignes":[]},"effet":"fixe","vitesse":0,)"
        R"("clignotement":false,"bordure":false,"actif":true},{"contenu":{"type":"image",)"
        R"("lignes":["#.",""]},"effet":"gauche","vitesse":4,"clignotement":false,)"
        R"("bordure":false,"actif":true}]})";
    EXPECT_EQ(ecrire_compact(p), compact);
}

// Even with no message, the name and an empty array are both written.
TEST(EcritureModele, ProgrammeSansMessage) {
    const Programme p;
    EXPECT_EQ(ecrire_fichier(p), "{\n  \"nom\": \"\",\n  \"messages\": []\n}");
    EXPECT_EQ(ecrire_compact(p), R"({"nom":"","messages":[]})");
}

// "\xFF" and a lone "\xC3" are not valid UTF-8. Writing must not throw, must put U+FFFD (EF BF BD)
// in place of the bad byte, and the file it gives must read back.
TEST(EcritureModele, UTF8MalFormeRemplaceSansException) {
    Programme p{.nom =
                    "a\xFF"
                    "b",
                .messages = {Message{.contenu = Texte{.texte = "\xC3"}}}};
    std::string fichier;
    ASSERT_NO_THROW(fichier = ecrire_fichier(p));
    EXPECT_NE(fichier.find("a\xEF\xBF\xBD"
                           "b"),
              std::string::npos);
    EXPECT_TRUE(lire_programme_texte(fichier).has_value());
    ASSERT_NO_THROW((void)ecrire_compact(p));
}

// normaliser brings 0, 3 or 9 messages to exactly eight. Existing messages keep their place and
// fields, and the name is kept. Slots added to fill the eight are default messages, and a ninth
// message is dropped.
TEST(Normaliser, NombreDeMessages) {
    struct Cas {
        const char* nom;
        std::size_t avant;
    };
    for (const Cas c : {Cas{"aucun", 0}, Cas{"trois", 3}, Cas{"huit", 8}, Cas{"neuf", 9}}) {
        Programme p{.nom = "n"};
        for (std::size_t i = 0; i < c.avant; ++i) {
            p.messages.push_back(
                Message{.contenu = Texte{.texte = std::to_string(i + 1)}, .effet = Effet::Bas});
        }
        normaliser(p);
        ASSERT_EQ(p.messages.size(), 8u) << c.nom;
        EXPECT_EQ(p.nom, "n");
        for (std::size_t i = 0; i < 8; ++i) {
            if (i < c.avant) {
                EXPECT_EQ(texte_de(p.messages[i]).texte, std::to_string(i + 1)) << c.nom;
                EXPECT_EQ(p.messages[i].effet, Effet::Bas) << c.nom;
            } else {
                EXPECT_EQ(p.messages[i], Message{}) << c.nom << " emplacement " << i + 1;
            }
        }
    }
}

TEST(Normaliser, VitessesRameneesDe1A8EtRienDAutre) {
    // Pairs of speed before and after normaliser: 0 becomes 1, anything above 8 becomes 8, and 1
    // to 8 stay as they are.
    const std::pair<int, int> cas[] = {{0, 1}, {1, 1}, {4, 4}, {8, 8}, {9, 8}, {12, 8}, {255, 8}};
    for (const auto& [avant, apres] : cas) {
        Message m{.contenu = Texte{.texte = "x", .police = Police::Ronde, .ordi = Json(3)},
                  .effet = Effet::Animation,
                  .vitesse = static_cast<std::uint8_t>(avant),
                  .clignotement = true,
                  .bordure = true,
                  .actif = false};
        Programme p{.nom = "v", .messages = {m}};
        normaliser(p);
        // Only the speed is changed in the expected message, so any other field changed by
        // normaliser fails the comparison.
        m.vitesse = static_cast<std::uint8_t>(apres);
        EXPECT_EQ(p.messages[0], m) << avant;
    }
}

// A programme read with an empty array becomes eight default messages.
TEST(Normaliser, ProgrammeLuAvecTableauVide) {
    auto p = lire_ou_echouer(R"({"messages":[]})");
    EXPECT_TRUE(p.messages.empty());
    normaliser(p);
    EXPECT_EQ(p.messages, std::vector<Message>(8));
}

// The slots the badge receives are exactly the messages normaliser keeps, and the
// programme itself is left as it was.
TEST(Emplacements, LesHuitMessagesDeNormaliser) {
    for (const std::size_t avant : {0u, 3u, 8u, 9u}) {
        Programme p{.nom = "e"};
        for (std::size_t i = 0; i < avant; ++i) {
            // Speeds i*40 are cut to 8 bits (8*40 = 320 becomes 64), so several slots start above
            // 8 and exercise clamping.
            p.messages.push_back(Message{.contenu = Texte{.texte = std::to_string(i)},
                                         .vitesse = static_cast<std::uint8_t>(i * 40)});
        }
        const Programme original = p;
        // Compared against the untouched copy, emplacements must not change p. Its eight slots
        // must equal what normaliser then leaves in p.messages.
        const Emplacements huit = emplacements(p);
        EXPECT_EQ(p, original) << avant;
        normaliser(p);
        EXPECT_TRUE(std::equal(huit.begin(), huit.end(), p.messages.begin(), p.messages.end()))
            << avant;
    }
}

}  // namespace
}  // namespace moteur
