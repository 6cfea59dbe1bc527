/*
 * Builds the JSON programme a command works on from exactly one source: a programme file or
 * standard input, a programme saved under a name, the saved session, or messages given by --texte
 * and --dessin. ajouter_options_source registers the options that fill a Source. After parsing,
 * programme_de_la_source checks how they combine, reads the message and picture settings, and goes
 * to the one source given. For inline messages, a --dessin is read either as a text drawing or as
 * a GIF/PNG turned into LED rows by the thresholding code, and animations are checked against the
 * badge memory. Mistakes in the options come back through usage, failures to read or fit through
 * echec.
 */
#include "sources.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <optional>
#include <tuple>
#include <utility>

#include "aide.hpp"
#include "decodage_image.hpp"
#include "fichiers.hpp"
#include "moteur/encodage.hpp"
#include "moteur/rendu.hpp"
#include "moteur/texte.hpp"
#include "seuillage.hpp"
#include "stockage.hpp"
#include "traduction.hpp"

namespace outil {
namespace {

namespace fs = std::filesystem;
using moteur::Json;
using noyau::_;
using noyau::remplir;

// Police values 0 to NOMBRE_POLICES − 1 are taken by cast and joined with commas for the
// unknown-font sentence.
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
    // Effects are listed from value 0 through Centre, Centre included.
    for (int i = 0; i <= static_cast<int>(moteur::Effet::Centre); ++i) {
        if (i > 0) liste += ", ";
        liste += moteur::nom_effet(static_cast<moteur::Effet>(i));
    }
    return liste;
}

// A missing file is a mistake on the command line; any other failure is the reader's.
bool absent(const std::string& chemin) {
    struct stat etat{};
    // Only ENOENT or ENOTDIR count as absent; ENOTDIR covers a path that goes through a regular
    // file. A stat failure for any other reason returns false, so the read is still tried and its
    // failure is reported as unreadable.
    return ::stat(chemin.c_str(), &etat) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// A failed noyau result becomes an echec carrying its message; a success is passed through.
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
    // Parsing is left to noyau::lire_programme_octets, and the engine programme is then turned
    // into JSON like the other sources.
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

// The first problem found is returned; options not given keep the defaults of Reglages.
std::expected<Reglages, Refus> lire_reglages(const Source& source) {
    // Options collect their values in vectors, so a repeated option is refused here rather than by
    // the parser.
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
        // from_chars stops at the first non-digit and accepts no sign for an unsigned target. So
        // "4x", "+4" and " 4" are refused, overflow sets an error code, and "04" reads as 4. Then
        // only 1 to 8 passes.
        if (texte.empty() || erreur != std::errc() || fin != texte.data() + texte.size() ||
            vitesse < 1 || vitesse > 8)
            return std::unexpected(
                usage(remplir(_("Vitesse invalide : « {vitesse} ». Donnez un nombre de 1 à 8."),
                              {{"vitesse", texte}})));
        reglages.vitesse = static_cast<std::uint8_t>(vitesse);
    }
    return reglages;
}

// A whole number from `minimum` to `maximum`, written in decimal digits only.
std::optional<unsigned> nombre_entre(const std::string& texte, unsigned minimum, unsigned maximum) {
    unsigned nombre = 0;
    const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), nombre);
    if (texte.empty() || erreur != std::errc() || fin != texte.data() + texte.size() ||
        nombre < minimum || nombre > maximum)
        return std::nullopt;
    return nombre;
}

// How the pictures of --dessin are read: the threshold, and which frames of an animation
// are kept (all, one every `pas`, or the first `premieres`).
struct ReglagesImage {
    unsigned seuil = SEUIL_DEFAUT;
    std::size_t pas = 1;
    std::size_t premieres = 0;  // 0: no limit
    // Records that one of the three image options was given. It is checked against --dessin in
    // lire_reglages_image and again, in messages_en_ligne, against a picture actually being read.
    bool donnes = false;
};

// Pictures may be megabytes where a text drawing is a few kilobytes.
constexpr std::size_t TAILLE_MAX_IMAGE = 16 * 1024 * 1024;

std::expected<ReglagesImage, Refus> lire_reglages_image(const Source& source) {
    for (const auto& [nom, valeurs] :
         {std::pair<const char*, const std::vector<std::string>*>{"--seuil", &source.seuils},
          {"--une-image-sur", &source.pas_images},
          {"--images", &source.nombres_images}}) {
        if (valeurs->size() > 1) return std::unexpected(usage(donnee_plusieurs_fois(nom)));
    }
    ReglagesImage reglages;
    reglages.donnes =
        !source.seuils.empty() || !source.pas_images.empty() || !source.nombres_images.empty();
    // First check: no --dessin at all. A --dessin that turns out to be a text drawing is caught
    // only after the files are read.
    if (reglages.donnes && source.dessins.empty())
        return std::unexpected(
            usage(_("--seuil, --une-image-sur et --images ne s'appliquent qu'aux images données "
                    "par --dessin.")));
    if (!source.pas_images.empty() && !source.nombres_images.empty())
        return std::unexpected(usage(
            _("Choisissez --une-image-sur ou --images, pas les deux : l'un garde une image sur K, "
              "l'autre les N premières.")));
    if (!source.seuils.empty()) {
        const auto seuil = nombre_entre(source.seuils.front(), 0, 255);
        if (!seuil)
            return std::unexpected(
                usage(remplir(_("Seuil invalide : « {seuil} ». Donnez un nombre de 0 à 255."),
                              {{"seuil", source.seuils.front()}})));
        reglages.seuil = *seuil;
    }
    // Both counts share the range 1 to 100000; cible points into reglages, so this one loop fills
    // pas or premieres.
    for (const auto& [nom, valeurs, cible] :
         {std::tuple<const char*, const std::vector<std::string>*, std::size_t*>{
              "--une-image-sur", &source.pas_images, &reglages.pas},
          {"--images", &source.nombres_images, &reglages.premieres}}) {
        if (valeurs->empty()) continue;
        const auto nombre = nombre_entre(valeurs->front(), 1, 100000);
        if (!nombre)
            return std::unexpected(usage(
                remplir(_("Valeur invalide pour {option} : « {valeur} ». Donnez un nombre entier à "
                          "partir de 1."),
                        {{"option", nom}, {"valeur", valeurs->front()}})));
        *cible = *nombre;
    }
    return reglages;
}

// A message of --dessin: a text drawing, or a picture file, still or animated.
struct Dessin {
    moteur::Image image;
    std::string chemin;
    std::size_t images = 0;  // frames of an animation kept as its pages; 0 for a still
    // The number of frames in the file, before any were dropped.
    std::size_t images_fichier = 0;
    bool est_image = false;
};

std::expected<Dessin, Refus> lire_dessin_ou_image(const std::string& chemin,
                                                  const ReglagesImage& reglages) {
    const auto octets = lire_petit_fichier(chemin, TAILLE_MAX_IMAGE);
    if (!octets) return std::unexpected(octets.error());
    Dessin dessin{.image = {}, .chemin = chemin};
    // A file not recognised as a picture is read as a text drawing, under the smaller
    // TAILLE_MAX_FICHIER limit rather than TAILLE_MAX_IMAGE. Its format errors are usage mistakes.
    if (format_image(*octets) == FormatImage::Aucun) {
        if (octets->size() > noyau::TAILLE_MAX_FICHIER)
            return std::unexpected(echec(noyau::phrase(noyau::ErreurStockage::FichierIllisible)));
        auto image = lire_dessin(*octets, chemin);
        if (!image) return std::unexpected(usage(image.error()));
        dessin.image = std::move(*image);
        return dessin;
    }
    dessin.est_image = true;
    const auto images = decoder_image(*octets);
    if (!images) return std::unexpected(echec(_("Cette image ne peut pas être ouverte.")));
    // A single frame is a still: images stays 0, so the message is not treated as an animation.
    if (images->size() == 1) {
        for (std::string& ligne : lignes_image(images->front(), reglages.seuil))
            dessin.image.lignes.push_back(std::move(ligne));
        return dessin;
    }
    // premieres wins when set, and lire_reglages_image refuses both options together; the default
    // pas of 1 keeps every frame.
    const std::vector<std::size_t> gardees =
        reglages.premieres > 0 ? premieres_images(images->size(), reglages.premieres)
                               : une_image_sur(images->size(), reglages.pas);
    std::vector<ImageRvba> choisies;
    for (const std::size_t i : gardees) choisies.push_back((*images)[i]);
    for (std::string& ligne : pages_animation(choisies, reglages.seuil))
        dessin.image.lignes.push_back(std::move(ligne));
    dessin.images = choisies.size();
    dessin.images_fichier = images->size();
    return dessin;
}

// An animation whose frames the badge memory cannot hold beside the other messages is
// refused with the number that fits and the options that keep fewer frames.
std::expected<void, Refus> verifier_animations(const moteur::Programme& programme,
                                               const std::vector<Dessin*>& animations) {
    // animations has one entry per message, in the same order. blocs[k] is the size of
    // blocs_message divided by LIGNES for message k, and total is their sum over the programme.
    std::vector<std::size_t> blocs;
    std::size_t total = 0;
    for (const moteur::Message& message : programme.messages) {
        blocs.push_back(moteur::blocs_message(message).size() / moteur::LIGNES);
        total += blocs.back();
    }
    for (std::size_t k = 0; k < programme.messages.size(); ++k) {
        const Dessin* dessin = animations[k];
        if (dessin == nullptr) continue;
        // The room for this animation is what the other messages leave, other animations included
        // at their current size. Only the first animation that does not fit is reported.
        const std::size_t tiennent = images_qui_tiennent(total - blocs[k], moteur::CAPACITE_BLOCS);
        if (dessin->images <= tiennent) continue;
        if (tiennent == 0)
            return std::unexpected(echec(
                remplir(_("Animation « {dessin} » : la mémoire du badge n'a plus de place pour une "
                          "image à côté des autres messages."),
                        {{"dessin", dessin->chemin}})));
        // This is the smallest step that brings the frames within the room. 20 frames with 6
        // fitting gives (20 + 6 − 1) / 6 = 4, and one in 4 of 20 keeps 0, 4, 8, 12, 16: five
        // frames.
        const std::size_t pas = (dessin->images + tiennent - 1) / tiennent;
        return std::unexpected(echec(remplir(
            _("Animation « {dessin} » : {images} images, la mémoire du badge n'en tient que "
              "{maximum} à côté des autres messages. Gardez-en une sur {pas} avec "
              "--une-image-sur {pas}, ou les {maximum} premières avec --images {maximum}."),
            {{"dessin", dessin->chemin},
             {"images", std::to_string(dessin->images)},
             {"maximum", std::to_string(tiennent)},
             {"pas", std::to_string(pas)}})));
    }
    return {};
}

// The messages of --texte and --dessin, in the order of the command line.
std::expected<Json, Refus> messages_en_ligne(const CLI::App& commande, const Source& source,
                                             const Reglages& reglages,
                                             const ReglagesImage& reglages_image) {
    std::vector<moteur::Contenu> contenus;
    std::vector<std::optional<Dessin>> animations;
    bool image_lue = false;
    std::size_t texte = 0;
    std::size_t dessin = 0;
    // parse_order yields one entry per occurrence of an option, in command-line order, so the n-th
    // --texte met is textes[n]. The two counters walk their vectors in step, and the bounds tests
    // stop at the last value.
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
            // Each message also adds one entry to animations, keeping the two vectors aligned by
            // index with the messages built below.
            animations.emplace_back();
        } else if (option == source.option_dessin && dessin < source.dessins.size()) {
            const std::string& chemin = source.dessins[dessin++];
            auto lu = lire_dessin_ou_image(chemin, reglages_image);
            if (!lu) return std::unexpected(lu.error());
            // Remembers whether any --dessin was a picture, for the check after the loop.
            image_lue = image_lue || lu->est_image;
            contenus.emplace_back(lu->image);
            if (lu->images > 0)
                animations.emplace_back(std::move(*lu));
            else
                animations.emplace_back();
        }
    }
    // Second check: image options were given, but every --dessin was a text drawing.
    if (reglages_image.donnes && !image_lue)
        return std::unexpected(
            usage(_("--seuil, --une-image-sur et --images ne s'appliquent qu'aux images données "
                    "par --dessin.")));
    moteur::Programme programme;
    for (std::size_t k = 0; k < contenus.size(); ++k) {
        auto& contenu = contenus[k];
        moteur::Message message;
        message.contenu = std::move(contenu);
        // An animated picture plays its frames, unless another effect is asked for.
        message.effet =
            animations[k] && source.effets.empty() ? moteur::Effet::Animation : reglages.effet;
        message.vitesse = reglages.vitesse;
        message.clignotement = source.clignotement;
        message.bordure = source.bordure;
        programme.messages.push_back(std::move(message));
    }
    std::vector<Dessin*> a_verifier;
    // Pointers are taken only once animations is complete, since a later emplace_back could
    // reallocate it and leave them dangling. A null entry marks a message that is not an
    // animation.
    for (auto& animation : animations) a_verifier.push_back(animation ? &*animation : nullptr);
    if (const auto verifie = verifier_animations(programme, a_verifier); !verifie)
        return std::unexpected(verifie.error());
    // The programme becomes JSON only after every animation fits.
    return moteur::vers_json(programme);
}

}  // namespace

std::expected<std::string, Refus> lire_petit_fichier(const std::string& chemin,
                                                     std::size_t taille_max) {
    // An absent path is a usage mistake with the not-found sentence; any failure of the read
    // itself is an echec.
    if (absent(chemin)) return std::unexpected(usage(noyau::phrase_fichier_introuvable(chemin)));
    // Read as `cat` would: a pipe (`--dessin <(commande)`) or a FIFO is waited for until its
    // writer has written everything and closed it. Anything but a regular file or a pipe (a
    // folder, a device) is unreadable. Drawing files are small: 11 rows of at most a few
    // thousand columns.
    auto texte = noyau::lire_fichier(chemin, taille_max, noyau::Lecture::AvecTubes);
    if (!texte)
        return std::unexpected(echec(noyau::phrase(noyau::ErreurStockage::FichierIllisible)));
    return std::move(*texte);
}

// Every option writes into source. option_texte and option_dessin are kept so messages_en_ligne
// can tell the two apart in parse order. Values that may be repeated are gathered in vectors and
// checked for repetition in lire_reglages, lire_reglages_image and programme_de_la_source.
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
    // The Option pointer returned here is what parse_order later yields for each --texte.
    source.option_texte = commande
                              .add_option("--texte", source.textes,
                                          _("Ajoute un message de texte (huit messages au plus)"))
                              ->option_text(_("TEXTE"))
                              ->group(groupe_source);
    source.option_dessin = commande
                               .add_option("--dessin", source.dessins,
                                           _("Ajoute un dessin : fichier texte de 11 lignes au\n"
                                             "plus, « # » allumé, « . » éteint, ou image GIF\n"
                                             "ou PNG (un GIF animé donne une animation)"))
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

    const std::string groupe_images = titre(_("Images de --dessin (GIF, PNG) :"));
    commande
        .add_option("--seuil", source.seuils,
                    _("de 0 à 255 (128 par défaut) : la clarté qui sépare\n"
                      "la figure du fond"))
        ->option_text(_("N"))
        ->group(groupe_images);
    commande
        .add_option("--une-image-sur", source.pas_images,
                    _("d'un GIF animé, garde la première image puis une\nsur K"))
        ->option_text(_("K"))
        ->group(groupe_images);
    commande
        .add_option("--images", source.nombres_images,
                    _("d'un GIF animé, garde les N premières images"))
        ->option_text(_("N"))
        ->group(groupe_images);
}

// To be called after the command line is parsed. Refusals come in a fixed order: the source count,
// a repeated --programme, message settings without messages, too many messages, then the two
// settings groups. Only then is the programme built.
std::expected<Json, Refus> programme_de_la_source(const CLI::App& commande, const Source& source,
                                                  const noyau::TableCommandes& table,
                                                  noyau::Contexte& contexte) {
    const std::size_t messages = source.textes.size() + source.dessins.size();
    // All inline messages, text or drawing, count together as one source; "--texte a --session"
    // gives 2 and is refused.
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
    // Both settings groups are read whatever the source. Without messages they hold their
    // defaults, because the checks above and in lire_reglages_image refuse them otherwise.
    const auto reglages = lire_reglages(source);
    if (!reglages) return std::unexpected(reglages.error());
    const auto reglages_image = lire_reglages_image(source);
    if (!reglages_image) return std::unexpected(reglages_image.error());

    if (messages > 0) return messages_en_ligne(commande, source, *reglages, *reglages_image);
    // A named programme is loaded through the table's charger_programme command, as any command
    // run through the table.
    if (!source.programme.empty())
        return en_programme(
            table.executer("charger_programme", Json{{"nom", source.programme.front()}}, contexte));
    if (source.session) {
        // Two failures are told apart: the session could not be read, or it was read and none is
        // stored (an empty optional).
        const auto session = noyau::lire_session(contexte.hote);
        if (!session) return std::unexpected(echec(noyau::phrase(session.error())));
        if (!*session) return std::unexpected(echec(_("Aucune session enregistrée.")));
        return moteur::vers_json(**session);
    }
    // "-" reads standard input, not a file of that name.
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

// Each '\n' ends a row and one trailing '\r' is dropped, so CRLF files read alike. A final newline
// adds no empty row, while empty rows in between are kept. Example: "#.\r\n.#\n" gives the rows
// "#." and ".#".
std::expected<moteur::Image, std::string> lire_dessin(std::string_view texte,
                                                      std::string_view nom) {
    moteur::Image image;
    while (!texte.empty()) {
        const auto fin = texte.find('\n');
        std::string_view ligne = texte.substr(0, fin);
        texte = fin == std::string_view::npos ? std::string_view() : texte.substr(fin + 1);
        if (ligne.ends_with('\r')) ligne.remove_suffix(1);
        const auto intrus = ligne.find_first_not_of("#.");
        // Rows are numbered from 1 in the error sentences.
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
    // The row count is checked once every row is read, so the sentence gives the full count.
    if (image.lignes.size() > moteur::LIGNES)
        return std::unexpected(
            remplir(_("Dessin « {dessin} » : {lignes} lignes, le badge n'en a que {maximum}."),
                    {{"dessin", nom},
                     {"lignes", std::to_string(image.lignes.size())},
                     {"maximum", std::to_string(moteur::LIGNES)}}));
    return image;
}

}  // namespace outil
