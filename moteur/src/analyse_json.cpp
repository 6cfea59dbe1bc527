#include "moteur/analyse_json.hpp"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace moteur {
namespace {

// Builds the value as the parser reads it. Members are appended to the object's storage
// directly: the ordered object would otherwise look for each new key among all the
// members before it.
class Constructeur : public nlohmann::json_sax<Json> {
  public:
    Constructeur(Doublons doublons, std::size_t profondeur_max)
        : doublons_(doublons), profondeur_max_(profondeur_max) {}

    bool null() override { return valeur(Json()); }
    bool boolean(bool b) override { return valeur(Json(b)); }
    bool number_integer(number_integer_t n) override { return valeur(Json(n)); }
    bool number_unsigned(number_unsigned_t n) override { return valeur(Json(n)); }
    bool number_float(number_float_t x, const string_t&) override { return valeur(Json(x)); }
    bool string(string_t& s) override { return valeur(Json(std::move(s))); }
    bool binary(binary_t&) override { return echec(ErreurAnalyse::MalForme); }

    bool start_object(std::size_t) override { return ouvrir(Json::object()); }
    bool start_array(std::size_t) override { return ouvrir(Json::array()); }
    bool end_object() override { return fermer(); }
    bool end_array() override { return fermer(); }

    bool key(string_t& cle) override {
        Ouvert& objet = pile_.back();
        // The ordered object is a vector of members underneath: append without a search.
        auto& stockage =
            static_cast<Json::object_t::Container&>(objet.valeur->get_ref<Json::object_t&>());
        const auto [position, nouvelle] = objet.cles.try_emplace(cle, stockage.size());
        if (!nouvelle) {
            if (doublons_ == Doublons::Refuses) return echec(ErreurAnalyse::Doublon);
            cible_ = &stockage[position->second].second;
            return true;
        }
        stockage.emplace_back(std::move(cle), Json());
        cible_ = &stockage.back().second;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return echec(ErreurAnalyse::MalForme);
    }

    [[nodiscard]] ErreurAnalyse erreur() const { return erreur_; }
    [[nodiscard]] Json& racine() { return racine_; }

  private:
    struct Ouvert {
        Json* valeur;
        std::unordered_map<std::string, std::size_t> cles;  // objects only: key → position
    };

    bool echec(ErreurAnalyse erreur) {
        erreur_ = erreur;
        return false;
    }

    // Where the next value goes: the root, the member named by the last key, or the end
    // of the open array. Pointers into a container stay valid while it is the innermost
    // open one, as nothing is appended to it before the value is complete.
    Json* placer(Json&& v) {
        if (pile_.empty()) {
            racine_ = std::move(v);
            return &racine_;
        }
        Json& parent = *pile_.back().valeur;
        if (parent.is_array()) {
            auto& elements = parent.get_ref<Json::array_t&>();
            elements.push_back(std::move(v));
            return &elements.back();
        }
        *cible_ = std::move(v);
        return cible_;
    }

    bool valeur(Json&& v) {
        if (pile_.size() > profondeur_max_) return echec(ErreurAnalyse::TropProfond);
        placer(std::move(v));
        return true;
    }

    bool ouvrir(Json&& conteneur) {
        if (pile_.size() > profondeur_max_) return echec(ErreurAnalyse::TropProfond);
        pile_.push_back(Ouvert{placer(std::move(conteneur)), {}});
        return true;
    }

    bool fermer() {
        pile_.pop_back();
        return true;
    }

    Doublons doublons_;
    std::size_t profondeur_max_;
    Json racine_;
    Json* cible_ = nullptr;
    std::vector<Ouvert> pile_;
    ErreurAnalyse erreur_ = ErreurAnalyse::MalForme;
};

}  // namespace

std::expected<Json, ErreurAnalyse> analyser_json(std::string_view texte, Doublons doublons,
                                                 std::size_t profondeur_max) {
    // The JSON library takes a NUL byte for the end of the text and would accept whatever
    // follows it; a NUL byte is never valid in JSON text.
    if (texte.find('\0') != std::string_view::npos) return std::unexpected(ErreurAnalyse::OctetNul);
    Constructeur constructeur(doublons, profondeur_max);
    const bool lu = Json::sax_parse(texte.begin(), texte.end(), &constructeur,
                                    nlohmann::detail::input_format_t::json, /*strict=*/true);
    if (!lu) return std::unexpected(constructeur.erreur());
    return std::move(constructeur.racine());
}

}  // namespace moteur
