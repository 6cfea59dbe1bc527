#include "stockage.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>
#include <system_error>
#include <utility>

#include "badge/texte.hpp"

namespace appli {

namespace fs = std::filesystem;
using std::unexpected;

namespace {

constexpr std::string_view EXTENSION = "json";
constexpr std::string_view SESSION = "_session";

// A path from UTF-8 text (names and paths coming from the page).
fs::path chemin_utf8(std::string_view texte) {
    return fs::path(std::u8string(texte.begin(), texte.end()));
}

fs::path fichier_du_nom(const fs::path& dossier, std::string_view nom) {
    return dossier / chemin_utf8(nom_de_fichier(nom) + ".json");
}

bool est_utf8_valide(std::string_view octets) {
    const auto* s = reinterpret_cast<const uint8_t*>(octets.data());
    // Files are at most TAILLE_MAX_FICHIER bytes long, well within int32_t.
    const auto longueur = static_cast<int32_t>(octets.size());
    int32_t i = 0;
    while (i < longueur) {
        UChar32 c;
        U8_NEXT(s, i, longueur, c);
        if (c < 0) return false;
    }
    return true;
}

// Closes a descriptor on every path out of a function.
class Descripteur {
  public:
    explicit Descripteur(int fd) : fd_(fd) {}
    Descripteur(const Descripteur&) = delete;
    Descripteur& operator=(const Descripteur&) = delete;
    ~Descripteur() {
        if (fd_ >= 0) ::close(fd_);
    }
    [[nodiscard]] int get() const { return fd_; }
    // Closes now and tells whether the close succeeded (it can report a late write error).
    [[nodiscard]] bool fermer() { return ::close(std::exchange(fd_, -1)) == 0; }

  private:
    int fd_;
};

std::expected<std::string, ErreurStockage> lire_octets(const fs::path& chemin) {
    // O_NONBLOCK so that opening a FIFO does not wait for a writer; only regular files pass.
    Descripteur fd(::open(chemin.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat etat {};
    if (fd.get() < 0 || ::fstat(fd.get(), &etat) != 0 || !S_ISREG(etat.st_mode) ||
        static_cast<std::uintmax_t>(etat.st_size) > TAILLE_MAX_FICHIER)
        return unexpected(ErreurStockage::FichierIllisible);
    std::string octets(static_cast<std::size_t>(etat.st_size), '\0');
    std::size_t lus = 0;
    for (;;) {
        if (lus == octets.size()) {
            // The file may have grown since fstat: keep reading up to the limit.
            if (octets.size() > TAILLE_MAX_FICHIER)
                return unexpected(ErreurStockage::FichierIllisible);
            octets.resize(std::min(octets.size() + 65536, TAILLE_MAX_FICHIER + 1));
        }
        const ssize_t n = ::read(fd.get(), octets.data() + lus, octets.size() - lus);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return unexpected(ErreurStockage::FichierIllisible);
        if (n == 0) break;
        lus += static_cast<std::size_t>(n);
    }
    octets.resize(lus);
    return octets;
}

bool ecrire_tout(int fd, std::string_view texte) {
    while (!texte.empty()) {
        const ssize_t n = ::write(fd, texte.data(), texte.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        texte.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// A new, empty file of that folder with a name that cannot be listed as a programme
// (a leading dot and the extension "tmp"), created with the usual permissions.
std::pair<int, fs::path> creer_temporaire(const fs::path& dossier) {
    std::random_device alea;
    for (int essai = 0; essai < 100; ++essai) {
        char suffixe[9];
        std::snprintf(suffixe, sizeof suffixe, "%08x", static_cast<unsigned>(alea()));
        fs::path chemin = dossier / (".lumivane-" + std::string(suffixe) + ".tmp");
        const int fd = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return {fd, std::move(chemin)};
        if (errno != EEXIST) break;
    }
    return {-1, {}};
}

void synchroniser_dossier(const fs::path& dossier) {
    Descripteur fd(::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) (void)::fsync(fd.get());
}

badge::Json en_json(const std::vector<std::string>& noms) {
    badge::Json tableau = badge::Json::array();
    for (const auto& nom : noms) tableau.push_back(nom);
    return tableau;
}

}  // namespace

std::string_view phrase(ErreurStockage erreur) {
    switch (erreur) {
        case ErreurStockage::DossierIntrouvable:
            return "Dossier de l'application introuvable.";
        case ErreurStockage::CreationDossier:
            return "Impossible de créer le dossier des programmes.";
        case ErreurStockage::LectureDossier:
            return "Lecture des programmes impossible.";
        case ErreurStockage::FichierIllisible:
            return "Fichier illisible.";
        case ErreurStockage::PasUnProgramme:
            return "Ce fichier n'est pas un programme Lumivane LED Badge.";
        case ErreurStockage::Enregistrement:
            return "Enregistrement impossible.";
        case ErreurStockage::Suppression:
            return "Suppression impossible.";
    }
    return "Enregistrement impossible.";
}

std::expected<fs::path, ErreurStockage> dossier_programmes(const Hote& hote) {
    const auto racine = hote.dossier_itinerant();
    if (!racine || racine->empty()) return unexpected(ErreurStockage::DossierIntrouvable);
    fs::path dossier = *racine / "programmes";
    std::error_code erreur;
    fs::create_directories(dossier, erreur);
    if (erreur || !fs::is_directory(dossier, erreur))
        return unexpected(ErreurStockage::CreationDossier);
    return dossier;
}

std::string nom_de_fichier(std::string_view nom) {
    std::u32string caracteres = badge::decoder_utf8(nom);
    for (char32_t& c : caracteres) {
        const auto point = static_cast<UChar32>(c);
        const bool garde = u_hasBinaryProperty(point, UCHAR_ALPHABETIC) ||
                           u_getIntPropertyValue(point, UCHAR_NUMERIC_TYPE) != U_NT_NONE ||
                           c == U'-' || c == U' ';
        if (!garde) c = U'_';
    }
    const auto debut = caracteres.find_first_not_of(U' ');
    if (debut == std::u32string::npos) return "Sans nom";
    const auto fin = caracteres.find_last_not_of(U' ');
    return badge::encoder_utf8(std::u32string_view(caracteres).substr(debut, fin - debut + 1));
}

std::expected<badge::Programme, ErreurStockage> lire_programme(const fs::path& chemin) {
    auto octets = lire_octets(chemin);
    if (!octets) return unexpected(octets.error());
    if (!est_utf8_valide(*octets)) return unexpected(ErreurStockage::FichierIllisible);
    auto programme = badge::lire_programme_texte(*octets);
    if (!programme) return unexpected(ErreurStockage::PasUnProgramme);
    badge::normaliser(*programme);
    return std::move(*programme);
}

std::expected<void, ErreurStockage> ecrire_programme(const fs::path& chemin,
                                                     const badge::Programme& programme) {
    const std::string texte = badge::ecrire_fichier(programme);
    // A link is written through, as an ordinary write would, not replaced by a file.
    fs::path cible = chemin;
    std::error_code erreur;
    if (fs::is_symlink(fs::symlink_status(chemin, erreur))) {
        if (auto resolu = fs::weakly_canonical(chemin, erreur); !erreur) cible = resolu;
    }
    fs::path dossier = cible.parent_path();
    if (dossier.empty()) dossier = ".";

    auto [fd_brut, temporaire] = creer_temporaire(dossier);
    if (fd_brut < 0) return unexpected(ErreurStockage::Enregistrement);
    Descripteur fd(fd_brut);
    struct stat ancien {};
    if (::stat(cible.c_str(), &ancien) == 0 && S_ISREG(ancien.st_mode))
        (void)::fchmod(fd.get(), ancien.st_mode & 07777);

    const bool ecrit = ecrire_tout(fd.get(), texte) && ::fsync(fd.get()) == 0 && fd.fermer() &&
                       ::rename(temporaire.c_str(), cible.c_str()) == 0;
    if (!ecrit) {
        ::unlink(temporaire.c_str());
        return unexpected(ErreurStockage::Enregistrement);
    }
    synchroniser_dossier(dossier);
    return {};
}

std::string minuscules(std::string_view texte) {
    UErrorCode etat = U_ZERO_ERROR;
    int32_t longueur = 0;
    std::u16string source(texte.size(), u'\0');
    u_strFromUTF8WithSub(source.data(), static_cast<int32_t>(source.size()), &longueur,
                         texte.data(), static_cast<int32_t>(texte.size()), 0xFFFD, nullptr, &etat);
    if (U_FAILURE(etat)) return std::string(texte);
    source.resize(static_cast<std::size_t>(longueur));

    // The empty locale is the root locale: no Turkish or Lithuanian special casing.
    std::u16string bas(source.size() + 16, u'\0');
    for (int essai = 0; essai < 2; ++essai) {
        etat = U_ZERO_ERROR;
        longueur = u_strToLower(bas.data(), static_cast<int32_t>(bas.size()), source.data(),
                                static_cast<int32_t>(source.size()), "", &etat);
        if (etat != U_BUFFER_OVERFLOW_ERROR) break;
        bas.resize(static_cast<std::size_t>(longueur));
    }
    if (U_FAILURE(etat)) return std::string(texte);
    bas.resize(static_cast<std::size_t>(longueur));

    std::string resultat(bas.size() * 3, '\0');
    etat = U_ZERO_ERROR;
    u_strToUTF8WithSub(resultat.data(), static_cast<int32_t>(resultat.size()), &longueur,
                       bas.data(), static_cast<int32_t>(bas.size()), 0xFFFD, nullptr, &etat);
    if (U_FAILURE(etat)) return std::string(texte);
    resultat.resize(static_cast<std::size_t>(longueur));
    return resultat;
}

std::expected<std::vector<std::string>, ErreurStockage> lister_dossier(const fs::path& dossier) {
    DIR* flux = ::opendir(dossier.c_str());
    if (flux == nullptr) return unexpected(ErreurStockage::LectureDossier);
    std::vector<std::pair<std::string, std::string>> entrees;  // (lower-case form, name)
    while (const dirent* entree = ::readdir(flux)) {
        const std::string_view nom_brut = entree->d_name;
        const auto point = nom_brut.rfind('.');
        if (point == std::string_view::npos || nom_brut.substr(point + 1) != EXTENSION) continue;
        // ".json" alone has no name to show, and no programme name maps to it.
        if (point == 0) continue;
        std::string nom = badge::encoder_utf8(badge::decoder_utf8(nom_brut.substr(0, point)));
        if (nom == SESSION) continue;
        std::string cle = minuscules(nom);
        entrees.emplace_back(std::move(cle), std::move(nom));
    }
    ::closedir(flux);
    std::stable_sort(entrees.begin(), entrees.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> noms;
    noms.reserve(entrees.size());
    for (auto& [cle, nom] : entrees) noms.push_back(std::move(nom));
    return noms;
}

std::expected<badge::Json, ErreurStockage> lister_programmes(const Hote& hote) {
    const auto dossier = dossier_programmes(hote);
    if (!dossier) return unexpected(dossier.error());
    const auto noms = lister_dossier(*dossier);
    if (!noms) return unexpected(noms.error());
    return en_json(*noms);
}

std::expected<badge::Json, ErreurStockage> charger_programme(const Hote& hote,
                                                             std::string_view nom) {
    const auto dossier = dossier_programmes(hote);
    if (!dossier) return unexpected(dossier.error());
    return importer_fichier(fichier_du_nom(*dossier, nom));
}

std::expected<badge::Json, ErreurStockage> enregistrer_programme(
    const Hote& hote, const badge::Programme& programme) {
    const std::string nom = nom_de_fichier(programme.nom);
    const auto dossier = dossier_programmes(hote);
    if (!dossier) return unexpected(dossier.error());
    const auto ecrit = ecrire_programme(*dossier / chemin_utf8(nom + ".json"), programme);
    if (!ecrit) return unexpected(ecrit.error());
    return badge::Json(nom);
}

std::expected<badge::Json, ErreurStockage> supprimer_programme(const Hote& hote,
                                                               std::string_view nom) {
    const auto dossier = dossier_programmes(hote);
    if (!dossier) return unexpected(dossier.error());
    if (::unlink(fichier_du_nom(*dossier, nom).c_str()) != 0)
        return unexpected(ErreurStockage::Suppression);
    return badge::Json(nullptr);
}

badge::Json fichier_programme(const Hote& hote, std::string_view nom) {
    std::string fichier = nom_de_fichier(nom);
    bool existe = false;
    const auto racine = hote.dossier_itinerant();
    if (racine && !racine->empty() && fichier != SESSION) {
        // Any entry the listing would show counts, a dangling link or a folder included.
        const fs::path chemin = *racine / "programmes" / chemin_utf8(fichier + ".json");
        std::error_code erreur;
        existe = fs::exists(fs::symlink_status(chemin, erreur));
    }
    return {{"fichier", std::move(fichier)}, {"existe", existe}};
}

std::expected<badge::Json, ErreurStockage> sauver_session(const Hote& hote,
                                                          const badge::Programme& programme) {
    const auto dossier = dossier_programmes(hote);
    if (!dossier) return unexpected(dossier.error());
    return exporter_fichier(*dossier / "_session.json", programme);
}

badge::Json charger_session(const Hote& hote) {
    const auto dossier = dossier_programmes(hote);
    if (!dossier) return nullptr;
    return importer_fichier(*dossier / "_session.json").value_or(badge::Json(nullptr));
}

std::expected<badge::Json, ErreurStockage> importer_fichier(const fs::path& chemin) {
    const auto programme = lire_programme(chemin);
    if (!programme) return unexpected(programme.error());
    return badge::vers_json(*programme);
}

std::expected<badge::Json, ErreurStockage> exporter_fichier(const fs::path& chemin,
                                                            const badge::Programme& programme) {
    const auto ecrit = ecrire_programme(chemin, programme);
    if (!ecrit) return unexpected(ecrit.error());
    return badge::Json(nullptr);
}

namespace {

// The table decodes every listed argument before a body runs; a body that still finds
// none answers with a short internal text instead of reading an empty value.
constexpr std::string_view SANS_PROGRAMME = "argument « programme » absent";

Resultat en_resultat(std::expected<badge::Json, ErreurStockage> r) {
    if (!r) return unexpected(std::string(phrase(r.error())));
    return std::move(*r);
}

void ajouter(TableCommandes& table, std::string nom, std::vector<Argument> arguments, Corps corps) {
    table.ajouter(std::move(nom),
                  Commande{Execution::Immediate, std::move(arguments), std::move(corps)});
}

}  // namespace

void ajouter_commandes_stockage(TableCommandes& table) {
    ajouter(table, "lister_programmes", {},
            [](const Arguments&, Contexte& c) { return en_resultat(lister_programmes(c.hote)); });
    ajouter(table, "charger_programme", {Argument::Nom}, [](const Arguments& a, Contexte& c) {
        return en_resultat(charger_programme(c.hote, a.nom));
    });
    ajouter(table, "enregistrer_programme", {Argument::Programme},
            [](const Arguments& a, Contexte& c) {
                if (!a.programme) return Resultat(unexpected(std::string(SANS_PROGRAMME)));
                return en_resultat(enregistrer_programme(c.hote, *a.programme));
            });
    ajouter(table, "supprimer_programme", {Argument::Nom}, [](const Arguments& a, Contexte& c) {
        return en_resultat(supprimer_programme(c.hote, a.nom));
    });
    ajouter(table, "fichier_programme", {Argument::Nom}, [](const Arguments& a, Contexte& c) {
        return Resultat(fichier_programme(c.hote, a.nom));
    });
    ajouter(table, "sauver_session", {Argument::Programme}, [](const Arguments& a, Contexte& c) {
        if (!a.programme) return Resultat(unexpected(std::string(SANS_PROGRAMME)));
        return en_resultat(sauver_session(c.hote, *a.programme));
    });
    ajouter(table, "charger_session", {},
            [](const Arguments&, Contexte& c) -> Resultat { return charger_session(c.hote); });
    ajouter(table, "importer_fichier", {Argument::Chemin}, [](const Arguments& a, Contexte&) {
        return en_resultat(importer_fichier(chemin_utf8(a.chemin)));
    });
    ajouter(table, "exporter_fichier", {Argument::Chemin, Argument::Programme},
            [](const Arguments& a, Contexte&) {
                if (!a.programme) return Resultat(unexpected(std::string(SANS_PROGRAMME)));
                return en_resultat(exporter_fichier(chemin_utf8(a.chemin), *a.programme));
            });
}

}  // namespace appli
