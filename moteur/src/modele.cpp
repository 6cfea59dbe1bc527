#include "moteur/modele.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "moteur/analyse_json.hpp"
#include "moteur/texte.hpp"

namespace moteur {

namespace {

constexpr std::array<std::string_view, 8> NOMS_EFFETS = {"gauche", "droite",    "haut",  "bas",
                                                         "fixe",   "animation", "neige", "centre"};
constexpr std::array<std::string_view, NOMBRE_POLICES> NOMS_POLICES = {
    "standard", "gras", "grand", "petite", "ronde", "machine", "large", "haute", "etroite"};

using Echec = std::unexpected<ErreurLecture>;

// Whether the text has at most `max` scalar values, each ill-formed sequence counting as
// one as the rendering decodes it.
bool au_plus(std::string_view texte, std::size_t max) {
    return texte.size() <= max || decoder_utf8(texte).size() <= max;
}

// A reading failure and its detail. The details are for tests and diagnostics: the user
// reads the command layer's own sentence ("not a programme", "invalid argument"), so they
// are not translated.
Echec echec(std::string detail) {
    return std::unexpected(ErreurLecture{std::move(detail)});
}

// Without recursion, so that the depth check itself cannot overflow the stack.
bool trop_profond(const Json& racine) {
    std::vector<std::pair<const Json*, std::size_t>> pile{{&racine, 1}};
    while (!pile.empty()) {
        auto [valeur, profondeur] = pile.back();
        pile.pop_back();
        if (!valeur->is_structured()) continue;
        if (profondeur > PROFONDEUR_MAX) return true;
        for (const auto& enfant : *valeur) pile.emplace_back(&enfant, profondeur + 1);
    }
    return false;
}

// Reads an optional member of the expected JSON type; false when present with another type.
template <typename Test>
bool membre(const Json& objet, const char* nom, Test&& du_bon_type, const Json*& trouve) {
    const auto it = objet.find(nom);
    trouve = it == objet.end() ? nullptr : &*it;
    return trouve == nullptr || du_bon_type(*trouve);
}

bool est_texte(const Json& v) {
    return v.is_string();
}
bool est_booleen(const Json& v) {
    return v.is_boolean();
}
bool est_tableau(const Json& v) {
    return v.is_array();
}
bool est_objet(const Json& v) {
    return v.is_object();
}

std::expected<Contenu, ErreurLecture> lire_contenu(const Json& objet) {
    // NON-TRADUIT: reading detail, never shown
    if (!objet.is_object()) return echec("\"contenu\" n'est pas un objet");
    const auto type = objet.find("type");
    // NON-TRADUIT: reading detail, never shown
    if (type == objet.end()) return echec("\"type\" manquant");
    // NON-TRADUIT: reading detail, never shown
    if (!type->is_string()) return echec("\"type\" n'est pas un texte");
    const auto& genre = type->get_ref<const std::string&>();

    if (genre == "texte") {
        const Json* texte = nullptr;
        const Json* police = nullptr;
        if (!membre(objet, "texte", est_texte, texte) || texte == nullptr) {
            // NON-TRADUIT: reading detail, never shown
            return echec("\"texte\" manquant ou pas un texte");
        }
        if (!membre(objet, "police", est_texte, police))
            // NON-TRADUIT: reading detail, never shown
            return echec("\"police\" pas un texte");
        if (!au_plus(texte->get_ref<const std::string&>(), TEXTE_MAX_CARACTERES))
            // NON-TRADUIT: reading detail, never shown
            return echec("texte trop long");
        Texte resultat{.texte = texte->get<std::string>()};
        if (police != nullptr) {
            const auto nommee = police_nommee(police->get_ref<const std::string&>());
            // NON-TRADUIT: reading detail, never shown
            if (!nommee) return echec("police inconnue");
            resultat.police = *nommee;
        }
        if (const auto ordi = objet.find("ordi"); ordi != objet.end()) {
            // NON-TRADUIT: reading detail, never shown
            if (trop_profond(*ordi)) return echec("\"ordi\" trop profond");
            resultat.ordi = *ordi;
        }
        return resultat;
    }
    if (genre == "image") {
        const Json* lignes = nullptr;
        if (!membre(objet, "lignes", est_tableau, lignes) || lignes == nullptr) {
            // NON-TRADUIT: reading detail, never shown
            return echec("\"lignes\" manquant ou pas un tableau");
        }
        // NON-TRADUIT: reading detail, never shown
        if (lignes->size() > IMAGE_MAX_LIGNES) return echec("dessin trop haut");
        Image resultat;
        resultat.lignes.reserve(lignes->size());
        for (const auto& ligne : *lignes) {
            // NON-TRADUIT: reading detail, never shown
            if (!ligne.is_string()) return echec("une ligne n'est pas un texte");
            if (!au_plus(ligne.get_ref<const std::string&>(), IMAGE_MAX_COLONNES))
                // NON-TRADUIT: reading detail, never shown
                return echec("dessin trop large");
            resultat.lignes.push_back(ligne.get<std::string>());
        }
        return resultat;
    }
    // NON-TRADUIT: reading detail, never shown
    return echec("type de contenu inconnu");
}

std::expected<std::uint8_t, ErreurLecture> lire_vitesse(const Json& valeur) {
    // Only a JSON integer: 4.0 and 4e0 are read as floating-point numbers and refused.
    if (valeur.is_number_unsigned()) {
        const auto v = valeur.get<std::uint64_t>();
        if (v <= 255) return static_cast<std::uint8_t>(v);
    } else if (valeur.is_number_integer()) {
        const auto v = valeur.get<std::int64_t>();
        if (v >= 0 && v <= 255) return static_cast<std::uint8_t>(v);
    }
    // NON-TRADUIT: reading detail, never shown
    return echec("\"vitesse\" n'est pas un entier de 0 à 255");
}

Json vers_json(const Contenu& contenu) {
    Json objet = Json::object();
    if (const auto* texte = std::get_if<Texte>(&contenu)) {
        objet["type"] = "texte";
        objet["texte"] = texte->texte;
        objet["police"] = nom_police(texte->police);
        if (texte->ordi) objet["ordi"] = *texte->ordi;
    } else {
        objet["type"] = "image";
        objet["lignes"] = std::get<Image>(contenu).lignes;
    }
    return objet;
}

}  // namespace

// A value outside the enumeration (a programming error) has no name.
std::string_view nom_effet(Effet effet) {
    const auto i = std::to_underlying(effet);
    return i < NOMS_EFFETS.size() ? NOMS_EFFETS[i] : std::string_view{};
}

std::string_view nom_police(Police police) {
    const auto i = std::to_underlying(police);
    return i < NOMS_POLICES.size() ? NOMS_POLICES[i] : std::string_view{};
}

std::optional<Effet> effet_nomme(std::string_view nom) {
    for (std::size_t i = 0; i < NOMS_EFFETS.size(); ++i) {
        if (NOMS_EFFETS[i] == nom) return static_cast<Effet>(i);
    }
    return std::nullopt;
}

std::optional<Police> police_nommee(std::string_view nom) {
    for (std::size_t i = 0; i < NOMS_POLICES.size(); ++i) {
        if (NOMS_POLICES[i] == nom) return static_cast<Police>(i);
    }
    return std::nullopt;
}

std::expected<Message, ErreurLecture> lire_message(const Json& objet) {
    // NON-TRADUIT: reading detail, never shown
    if (!objet.is_object()) return echec("un message n'est pas un objet");
    Message message;
    const Json* contenu = nullptr;
    const Json* effet = nullptr;
    if (!membre(objet, "contenu", est_objet, contenu))
        // NON-TRADUIT: reading detail, never shown
        return echec("\"contenu\" pas un objet");
    if (contenu != nullptr) {
        auto lu = lire_contenu(*contenu);
        if (!lu) return std::unexpected(std::move(lu.error()));
        message.contenu = std::move(*lu);
    }
    if (!membre(objet, "effet", est_texte, effet))
        // NON-TRADUIT: reading detail, never shown
        return echec("\"effet\" pas un texte");
    if (effet != nullptr) {
        const auto nomme = effet_nomme(effet->get_ref<const std::string&>());
        // NON-TRADUIT: reading detail, never shown
        if (!nomme) return echec("effet inconnu");
        message.effet = *nomme;
    }
    if (const auto vitesse = objet.find("vitesse"); vitesse != objet.end()) {
        const auto lue = lire_vitesse(*vitesse);
        if (!lue) return std::unexpected(lue.error());
        message.vitesse = *lue;
    }
    const std::array<std::pair<const char*, bool*>, 3> drapeaux = {{
        {"clignotement", &message.clignotement},
        {"bordure", &message.bordure},
        {"actif", &message.actif},
    }};
    for (const auto& [nom, cible] : drapeaux) {
        const Json* valeur = nullptr;
        if (!membre(objet, nom, est_booleen, valeur)) {
            std::string detail = std::string(1, '"') + nom;
            // NON-TRADUIT: reading detail, never shown
            detail += "\" n'est pas un booléen";
            return echec(detail);
        }
        if (valeur != nullptr) *cible = valeur->get<bool>();
    }
    return message;
}

std::expected<Programme, ErreurLecture> lire_programme(const Json& objet) {
    // NON-TRADUIT: reading detail, never shown
    if (!objet.is_object()) return echec("le programme n'est pas un objet");
    Programme programme;
    const Json* nom = nullptr;
    const Json* messages = nullptr;
    if (!membre(objet, "nom", est_texte, nom))
        // NON-TRADUIT: reading detail, never shown
        return echec("\"nom\" n'est pas un texte");
    if (nom != nullptr) programme.nom = nom->get<std::string>();
    if (!membre(objet, "messages", est_tableau, messages) || messages == nullptr) {
        // NON-TRADUIT: reading detail, never shown
        return echec("\"messages\" manquant ou pas un tableau");
    }
    programme.messages.reserve(messages->size());
    for (const auto& element : *messages) {
        auto message = lire_message(element);
        if (!message) return std::unexpected(std::move(message.error()));
        programme.messages.push_back(std::move(*message));
    }
    return programme;
}

std::expected<Programme, ErreurLecture> lire_programme_texte(std::string_view texte) {
    if (texte.starts_with("\xEF\xBB\xBF"))
        // NON-TRADUIT: reading detail, never shown
        return echec("marque d'ordre des octets");
    // Strict JSON; a member given twice would otherwise keep only one of its values
    // without a word.
    const auto valeur = analyser_json(texte, Doublons::Refuses, PROFONDEUR_MAX);
    if (!valeur) {
        switch (valeur.error()) {
            case ErreurAnalyse::OctetNul:
                // NON-TRADUIT: reading detail, never shown
                return echec("octet nul");
            case ErreurAnalyse::Doublon:
                // NON-TRADUIT: reading detail, never shown
                return echec("membre donné deux fois");
            case ErreurAnalyse::TropProfond:
                // NON-TRADUIT: reading detail, never shown
                return echec("JSON trop profond");
            case ErreurAnalyse::MalForme:
                break;
        }
        // NON-TRADUIT: reading detail, never shown
        return echec("JSON mal formé");
    }
    return lire_programme(*valeur);
}

Json vers_json(const Message& message) {
    Json objet = Json::object();
    objet["contenu"] = vers_json(message.contenu);
    objet["effet"] = nom_effet(message.effet);
    objet["vitesse"] = message.vitesse;
    objet["clignotement"] = message.clignotement;
    objet["bordure"] = message.bordure;
    objet["actif"] = message.actif;
    return objet;
}

Json vers_json(const Programme& programme) {
    Json objet = Json::object();
    objet["nom"] = programme.nom;
    Json messages = Json::array();
    for (const auto& message : programme.messages) messages.push_back(vers_json(message));
    objet["messages"] = std::move(messages);
    return objet;
}

// Ill-formed UTF-8 in a text becomes U+FFFD rather than an exception.
std::string ecrire_compact(const Programme& programme) {
    return vers_json(programme).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string ecrire_fichier(const Programme& programme) {
    return vers_json(programme).dump(2, ' ', false, Json::error_handler_t::replace);
}

namespace {

void ramener_vitesse(Message& message) {
    if (message.vitesse < 1) message.vitesse = 1;
    if (message.vitesse > 8) message.vitesse = 8;
}

}  // namespace

void normaliser(Programme& programme) {
    programme.messages.resize(EMPLACEMENTS);
    for (auto& message : programme.messages) ramener_vitesse(message);
}

Emplacements emplacements(const Programme& programme) {
    Emplacements huit;
    const std::size_t n = std::min(programme.messages.size(), EMPLACEMENTS);
    std::copy_n(programme.messages.begin(), n, huit.begin());
    for (auto& message : huit) ramener_vitesse(message);
    return huit;
}

}  // namespace moteur
