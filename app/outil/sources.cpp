#include "sources.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <utility>

#include "aide.hpp"
#include "fichiers.hpp"
#include "moteur/rendu.hpp"
#include "moteur/texte.hpp"
#include "stockage.hpp"
#include "traduction.hpp"

namespace outil {
namespace {

namespace fs = std::filesystem;
using moteur::Json;
using noyau::_;
using noyau::remplir;

std::string liste_polices() {
    std::string liste;
    for (int i = 0; i < moteur::NOMBRE_POLICES; ++i) {
        if (i > 0) liste += ", ";
        liste += moteur::nom_police(static_cast<moteur::Police>(i));
    }
    return liste;
}

std::string liste_effets() {
    std::string liste;
    for (int i = 0; i <= static_cast<int>(moteur::Effet::Centre); ++i) {
        if (i > 0) liste += ", ";
        liste += moteur::nom_effet(static_cast<moteur::Effet>(i));
    }
    return liste;
}

// A missing file is a mistake on the command line; any other failure is the reader's.
bool absent(const std::string& chemin) {
    struct stat etat{};
    return ::stat(chemin.c_str(), &etat) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

std::expected<Json, Refus> en_programme(const noyau::Resultat& resultat) {
    if (!resultat) return std::unexpected(echec(resultat.error()));
    return *resultat;
}

// Standard input, read whole (one byte past the size limit at most) and given to the
// storage's reader: the same limit, the same checks, the same sentences as a file.
std::expected<Json, Refus> lire_entree_standard() {
    const auto octets = noyau::lire_au_plus(STDIN_FILENO, noyau::TAILLE_MAX_FICHIER);
    if (!octets)
        return std::unexpected(echec(noyau::phrase(noyau::ErreurStockage::FichierIllisible)));
    const auto programme = noyau::lire_programme_octets(*octets);
    if (!programme) return std::unexpected(echec(noyau::phrase(programme.error())));
    return moteur::vers_json(*programme);
}

struct Reglages {
    moteur::Police police = moteur::Police::Standard;
    moteur::Effet effet = moteur::Effet::Gauche;
    std::uint8_t vitesse = 4;
};

std::string donnee_plusieurs_fois(std::string_view option) {
    return remplir(_("L'option « {option} » est donnée plusieurs fois."), {{"option", option}});
}

std::expected<Reglages, Refus> lire_reglages(const Source& source) {
    for (const auto& [nom, valeurs] :
         {std::pair<const char*, const std::vector<std::string>*>{"--police", &source.polices},
          {"--effet", &source.effets},
          {"--vitesse", &source.vitesses}}) {
        if (valeurs->size() > 1) return std::unexpected(usage(donnee_plusieurs_fois(nom)));
    }
    Reglages reglages;
    if (!source.polices.empty()) {
        const auto police = moteur::police_nommee(source.polices.front());
        if (!police)
            return std::unexpected(
                usage(remplir(_("Police inconnue : « {police} ». Polices : {polices}."),
                              {{"police", source.polices.front()}, {"polices", liste_polices()}})));
        reglages.police = *police;
    }
    if (!source.effets.empty()) {
        const auto effet = moteur::effet_nomme(source.effets.front());
        if (!effet)
            return std::unexpected(
                usage(remplir(_("Effet inconnu : « {effet} ». Effets : {effets}."),
                              {{"effet", source.effets.front()}, {"effets", liste_effets()}})));
        reglages.effet = *effet;
    }
    if (!source.vitesses.empty()) {
        const std::string& texte = source.vitesses.front();
        unsigned vitesse = 0;
        const auto [fin, erreur] =
            std::from_chars(texte.data(), texte.data() + texte.size(), vitesse);
        if (texte.empty() || erreur != std::errc() || fin != texte.data() + texte.size() ||
            vitesse < 1 || vitesse > 8)
            return std::unexpected(
                usage(remplir(_("Vitesse invalide : « {vitesse} ». Donnez un nombre de 1 à 8."),
                              {{"vitesse", texte}})));
        reglages.vitesse = static_cast<std::uint8_t>(vitesse);
    }
    return reglages;
}

// The messages of --texte and --dessin, in the order of the command line.
std::expected<Json, Refus> messages_en_ligne(const CLI::App& commande, const Source& source,
                                             const Reglages& reglages) {
    std::vector<moteur::Contenu> contenus;
    std::size_t texte = 0;
    std::size_t dessin = 0;
    for (const CLI::Option* option : commande.parse_order()) {
        if (option == source.option_texte && texte < source.textes.size()) {
            const std::string& valeur = source.textes[texte++];
            if (!moteur::est_utf8_valide(valeur))
                return std::unexpected(usage(_("Le texte d'un message n'est pas en UTF-8.")));
            // The limit of a message's text, said here rather than as the engine's refusal
            // of the whole programme.
            if (moteur::decoder_utf8(valeur).size() > moteur::TEXTE_MAX_CARACTERES)
                return std::unexpected(
                    usage(remplir(_("Texte trop long : {maximum} caractères au plus par message."),
                                  {{"maximum", std::to_string(moteur::TEXTE_MAX_CARACTERES)}})));
            contenus.emplace_back(moteur::Texte{valeur, reglages.police, std::nullopt});
        } else if (option == source.option_dessin && dessin < source.dessins.size()) {
            const std::string& chemin = source.dessins[dessin++];
            const auto texte_dessin = lire_petit_fichier(chemin);
            if (!texte_dessin) return std::unexpected(texte_dessin.error());
            auto image = lire_dessin(*texte_dessin, chemin);
            if (!image) return std::unexpected(usage(image.error()));
            contenus.emplace_back(std::move(*image));
        }
    }
    moteur::Programme programme;
    for (auto& contenu : contenus) {
        moteur::Message message;
        message.contenu = std::move(contenu);
        message.effet = reglages.effet;
        message.vitesse = reglages.vitesse;
        message.clignotement = source.clignotement;
        message.bordure = source.bordure;
        programme.messages.push_back(std::move(message));
    }
    return moteur::vers_json(programme);
}

}  // namespace

std::expected<std::string, Refus> lire_petit_fichier(const std::string& chemin) {
    if (absent(chemin)) return std::unexpected(usage(noyau::phrase_fichier_introuvable(chemin)));
    // Read as `cat` would: a pipe (`--dessin <(commande)`) or a FIFO is waited for until its
    // writer has written everything and closed it. Anything but a regular file or a pipe (a
    // folder, a device) is unreadable. Drawing files are small: 11 rows of at most a few
    // thousand columns.
    auto texte = noyau::lire_fichier(chemin, noyau::TAILLE_MAX_FICHIER, noyau::Lecture::AvecTubes);
    if (!texte)
        return std::unexpected(echec(noyau::phrase(noyau::ErreurStockage::FichierIllisible)));
    return std::move(*texte);
}

void ajouter_options_source(CLI::App& commande, Source& source) {
    // The names and values of the options never change; the help and the names standing
    // for what is given (NOM, TEXTE, FICHIER) are in the user's language.
    const std::string groupe_source = titre(_("Source (une seule) :"));
    commande
        .add_option(_("FICHIER"), source.fichier,
                    _("Fichier de programme (.json) enregistré par\n"
                      "l'application ; « - » le lit sur l'entrée standard"))
        ->type_name("");
    commande.add_option("--programme", source.programme, _("Programme enregistré sous ce nom"))
        ->option_text(_("NOM"))
        ->group(groupe_source);
    commande.add_flag("--session", source.session, _("Session de travail de l'application"))
        ->group(groupe_source);
    source.option_texte = commande
                              .add_option("--texte", source.textes,
                                          _("Ajoute un message de texte (huit messages au plus)"))
                              ->option_text(_("TEXTE"))
                              ->group(groupe_source);
    source.option_dessin = commande
                               .add_option("--dessin", source.dessins,
                                           _("Ajoute un dessin : fichier texte de 11 lignes au\n"
                                             "plus, « # » allumé, « . » éteint"))
                               ->option_text(_("FICHIER"))
                               ->group(groupe_source);

    const std::string groupe_messages = titre(_("Réglages des messages de --texte et --dessin :"));
    commande
        .add_option("--police", source.polices,
                    _("standard (par défaut), gras, grand, petite, ronde,\n"
                      "machine, large, haute, etroite"))
        ->option_text(_("NOM"))
        ->group(groupe_messages);
    commande
        .add_option("--effet", source.effets,
                    _("gauche (par défaut), droite, haut, bas, fixe,\n"
                      "animation, neige, centre"))
        ->option_text(_("NOM"))
        ->group(groupe_messages);
    commande.add_option("--vitesse", source.vitesses, _("de 1 (lente) à 8 (rapide), 4 par défaut"))
        ->option_text(_("N"))
        ->group(groupe_messages);
    commande.add_flag("--clignotement", source.clignotement, _("Fait clignoter les messages"))
        ->group(groupe_messages);
    commande.add_flag("--bordure", source.bordure, _("Ajoute une bordure animée"))
        ->group(groupe_messages);
}

std::expected<Json, Refus> programme_de_la_source(const CLI::App& commande, const Source& source,
                                                  const noyau::TableCommandes& table,
                                                  noyau::Contexte& contexte) {
    const std::size_t messages = source.textes.size() + source.dessins.size();
    const int sources = int(!source.fichier.empty()) + int(!source.programme.empty()) +
                        int(source.session) + int(messages > 0);
    if (sources == 0)
        return std::unexpected(
            usage(_("Aucune source : donnez un fichier de programme, --programme NOM, --session ou "
                    "--texte TEXTE.")));
    if (sources > 1)
        return std::unexpected(
            usage(_("Une seule source à la fois : un fichier, --programme, --session ou des "
                    "messages (--texte, --dessin).")));
    if (source.programme.size() > 1)
        return std::unexpected(usage(donnee_plusieurs_fois("--programme")));
    const bool reglages_donnes = !source.polices.empty() || !source.effets.empty() ||
                                 !source.vitesses.empty() || source.clignotement || source.bordure;
    if (reglages_donnes && messages == 0)
        return std::unexpected(
            usage(_("--police, --effet, --vitesse, --clignotement et --bordure ne s'appliquent "
                    "qu'aux messages donnés par --texte ou --dessin.")));
    // Nine messages or more: the sentence is always in the plural.
    if (messages > moteur::EMPLACEMENTS)
        return std::unexpected(
            usage(remplir(_("Huit messages au plus : le badge n'a que huit emplacements ({nombre} "
                            "messages donnés)."),
                          {{"nombre", std::to_string(messages)}})));
    const auto reglages = lire_reglages(source);
    if (!reglages) return std::unexpected(reglages.error());

    if (messages > 0) return messages_en_ligne(commande, source, *reglages);
    if (!source.programme.empty())
        return en_programme(
            table.executer("charger_programme", Json{{"nom", source.programme.front()}}, contexte));
    if (source.session) {
        const auto session = noyau::lire_session(contexte.hote);
        if (!session) return std::unexpected(echec(noyau::phrase(session.error())));
        if (!*session) return std::unexpected(echec(_("Aucune session enregistrée.")));
        return moteur::vers_json(**session);
    }
    if (source.fichier == "-") return lire_entree_standard();
    if (absent(source.fichier))
        return std::unexpected(usage(noyau::phrase_fichier_introuvable(source.fichier)));
    // The reader takes the absolute paths a dialog gives, as UTF-8 text; a name in another
    // encoding is passed as is. Without a current folder a relative name stays relative,
    // and the reader refuses it as unreadable.
    std::error_code erreur;
    const fs::path absolu = fs::absolute(source.fichier, erreur);
    return en_programme(table.executer(
        "importer_fichier", Json{{"chemin", erreur ? source.fichier : absolu.string()}}, contexte));
}

std::expected<moteur::Image, std::string> lire_dessin(std::string_view texte,
                                                      std::string_view nom) {
    moteur::Image image;
    while (!texte.empty()) {
        const auto fin = texte.find('\n');
        std::string_view ligne = texte.substr(0, fin);
        texte = fin == std::string_view::npos ? std::string_view() : texte.substr(fin + 1);
        if (ligne.ends_with('\r')) ligne.remove_suffix(1);
        const auto intrus = ligne.find_first_not_of("#.");
        const std::string numero = std::to_string(image.lignes.size() + 1);
        if (intrus != std::string_view::npos)
            return std::unexpected(remplir(
                _("Dessin « {dessin} » : seuls « # » (allumé) et « . » (éteint) y sont permis, "
                  "ligne {ligne}."),
                {{"dessin", nom}, {"ligne", numero}}));
        // Past the limit, the counts are always in the plural.
        if (ligne.size() > moteur::IMAGE_MAX_COLONNES)
            return std::unexpected(remplir(
                _("Dessin « {dessin} » : ligne {ligne} de {colonnes} colonnes, {maximum} au plus."),
                {{"dessin", nom},
                 {"ligne", numero},
                 {"colonnes", std::to_string(ligne.size())},
                 {"maximum", std::to_string(moteur::IMAGE_MAX_COLONNES)}}));
        image.lignes.emplace_back(ligne);
    }
    if (image.lignes.size() > moteur::LIGNES)
        return std::unexpected(
            remplir(_("Dessin « {dessin} » : {lignes} lignes, le badge n'en a que {maximum}."),
                    {{"dessin", nom},
                     {"lignes", std::to_string(image.lignes.size())},
                     {"maximum", std::to_string(moteur::LIGNES)}}));
    return image;
}

}  // namespace outil
