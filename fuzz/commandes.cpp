// The command table with the commands that touch neither the badge nor a disk: rendre,
// capacite, rapports_debug and version. The first byte chooses the command and how the
// arguments come: even, the rest is the arguments' JSON text as the page sends it; odd,
// the rest builds an arguments object of the right shape with wrong types, extreme
// numbers and hard texts mixed in, which goes to the table as JSON text too. Every
// answer is a result of the command's form or one sentence, and at most a megabyte.
#include "commandes.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>

#include "fabrique.hpp"
#include "moteur/encodage.hpp"
#include "moteur/modele.hpp"
#include "moteur/rendu.hpp"
#include "verifier.hpp"

namespace {

using moteur::Json;

constexpr std::string_view COMMANDES[] = {"rendre", "capacite", "rapports_debug", "version",
                                          "Rendre"};

class HoteSansDossier : public noyau::Hote {
  public:
    [[nodiscard]] std::optional<std::filesystem::path> dossier_itinerant() const override {
        return std::nullopt;
    }
    [[nodiscard]] std::optional<std::filesystem::path> dossier_local() const override {
        return std::nullopt;
    }
    [[nodiscard]] std::optional<std::filesystem::path> dossier_execution() const override {
        return std::nullopt;
    }
    void emettre(const std::string&, const Json&) override {}
};

Json construire(FuzzedDataProvider& octets) {
    fuzz::Fabrique fabrique(octets);
    if (fabrique.entre(0, 15) == 0) return fabrique.valeur();
    Json arguments = Json::object();
    if (fabrique.entre(0, 7) != 0) arguments["message"] = fabrique.message_json();
    if (fabrique.entre(0, 7) != 0) arguments["programme"] = fabrique.programme_json();
    if (fabrique.entre(0, 7) == 0) arguments["debug"] = fabrique.valeur(1);
    return arguments;
}

// How many arrays and objects enclose the deepest value inside `valeur`.
std::size_t imbrication(const Json& valeur) {
    std::size_t plus_profond = 0;
    if (valeur.is_structured() && !valeur.empty()) {
        for (const Json& enfant : valeur)
            plus_profond = std::max(plus_profond, imbrication(enfant));
        ++plus_profond;
    }
    return plus_profond;
}

// The programme as the command decodes it, when it does.
std::optional<moteur::Programme> programme(const Json& arguments) {
    if (!arguments.is_object() || !arguments.contains("programme")) return std::nullopt;
    const Json& valeur = arguments.at("programme");
    if (!valeur.is_object()) return std::nullopt;
    auto lu = moteur::lire_programme(valeur);
    return lu ? std::optional(std::move(*lu)) : std::nullopt;
}

bool decode_message(const Json& arguments) {
    return arguments.is_object() && arguments.contains("message") &&
           arguments.at("message").is_object() &&
           moteur::lire_message(arguments.at("message")).has_value();
}

void verifier_rendu(const Json& rendu) {
    VERIFIER(rendu.is_object() && rendu.size() == 3);
    const std::size_t largeur = rendu.at("largeur").get<std::size_t>();
    const Json& lignes = rendu.at("lignes");
    VERIFIER(lignes.is_array() && lignes.size() == moteur::LIGNES);
    for (const Json& ligne : lignes) {
        const auto& texte = ligne.get_ref<const std::string&>();
        VERIFIER(texte.size() == largeur);
        VERIFIER(texte.find_first_not_of("#.") == std::string::npos);
    }
    const Json& mot = rendu.at("mot_coupe");
    VERIFIER(mot.is_null() || (mot.is_string() && !mot.get_ref<const std::string&>().empty()));
}

void verifier_capacite(const Json& capacite) {
    const Json& blocs = capacite.at("blocs");
    VERIFIER(blocs.is_array() && blocs.size() == moteur::EMPLACEMENTS);
    unsigned somme = 0;
    for (const Json& n : blocs) somme += n.get<unsigned>();
    VERIFIER(capacite.at("total").get<unsigned>() == somme);
    VERIFIER(capacite.at("max").get<unsigned>() == moteur::CAPACITE_BLOCS);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    if (taille == 0) return 0;
    static const noyau::TableCommandes table = noyau::table_commandes();
    static HoteSansDossier hote;
    static noyau::SuiviBadge suivi;
    noyau::Contexte contexte{hote, suivi};

    const std::string_view commande = COMMANDES[(donnees[0] >> 1) % std::size(COMMANDES)];
    std::string texte;
    std::size_t profondeur = 0;
    if (donnees[0] % 2 == 0) {
        texte.assign(reinterpret_cast<const char*>(donnees + 1), taille - 1);
    } else {
        FuzzedDataProvider octets(donnees + 1, taille - 1);
        const Json construit = construire(octets);
        profondeur = imbrication(construit);
        texte = construit.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    const Json arguments = noyau::lire_arguments(texte);
    // The page's text reads as the JSON library's own reader reads it (a member given
    // twice keeps its last value in its first place), unless it is nested deeper than
    // the readers accept. Ill-formed UTF-8 in the built keys becomes U+FFFD when written,
    // so that two keys may become one.
    if (donnees[0] % 2 != 0 && texte.size() <= noyau::TAILLE_MAX_ARGUMENTS &&
        profondeur <= moteur::PROFONDEUR_MAX)
        VERIFIER(arguments == Json::parse(texte));

    const noyau::Resultat resultat = table.executer(commande, arguments, contexte);
    if (!resultat) {
        const std::string& phrase = resultat.error();
        VERIFIER(!phrase.empty() && fuzz::utf8_valide(phrase));
        VERIFIER(phrase.size() < 1000);
    } else {
        VERIFIER(resultat->dump(-1, ' ', false, Json::error_handler_t::strict).size() <=
                 1024 * 1024);
    }

    if (commande == "Rendre") {
        VERIFIER(!resultat);
    } else if (commande == "version") {
        VERIFIER(resultat && *resultat == Json(noyau::VERSION));
    } else if (commande == "rendre") {
        // Rendering cannot fail: only an undecodable message is refused.
        VERIFIER(resultat.has_value() == decode_message(arguments));
        if (resultat) verifier_rendu(*resultat);
    } else {
        const auto lu = programme(arguments);
        if (!lu) {
            VERIFIER(!resultat);
            return 0;
        }
        const moteur::Capacite capacite = moteur::compter_blocs(moteur::emplacements(*lu));
        if (commande == "capacite") {
            VERIFIER(resultat.has_value());
            verifier_capacite(*resultat);
            VERIFIER(resultat->at("total").get<unsigned>() == capacite.total);
        } else {
            // A dump exactly when the programme is neither empty nor too long.
            const bool envoyable = capacite.total >= 1 && capacite.total <= moteur::CAPACITE_BLOCS;
            VERIFIER(resultat.has_value() == envoyable);
            if (resultat)
                VERIFIER(resultat->get_ref<const std::string&>().starts_with("Rapport  1 :"));
        }
    }
    return 0;
}
