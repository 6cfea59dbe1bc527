/*
 * Turns each outcome the command layer reports into a sentence for the user: unknown commands,
 * send refusals, badge and storage errors, list and template errors, the steps of a badge series
 * and the memory gauge. Each sentence is written in French, marked with _ or, when a count decides
 * the grammar, n_, and its {name} placeholders are filled by remplir. The phrase overloads pick a
 * sentence by the error's kind; the kind left last falls out of the switch to a shared final
 * return. Values taken from a list go through sur_une_ligne, and those quoted for searching
 * through a_citer.
 */
#include "phrases.hpp"

#include "boucle_serie.hpp"
#include "export_gif.hpp"
#include "gabarit.hpp"
#include "liste.hpp"
#include "moteur/encodage.hpp"
#include "moteur/transport.hpp"
#include "stockage.hpp"
#include "suivi_badge.hpp"
#include "traduction.hpp"

namespace noyau {

// ---------------------------------------------------------------- the command table

std::string phrase_commande_inconnue(std::string_view commande) {
    return remplir(_("Commande inconnue : « {commande} »."), {{"commande", commande}});
}

// The key and the command name are placed as given, with no flattening of line breaks.
std::string phrase_argument_invalide(std::string_view cle, std::string_view commande) {
    return remplir(
        _("Argument « {argument} » manquant ou invalide pour la commande « {commande} »."),
        {{"argument", cle}, {"commande", commande}});
}

std::string phrase_erreur_interne(std::string_view commande) {
    return remplir(_("Erreur interne pendant la commande « {commande} »."),
                   {{"commande", commande}});
}

// ---------------------------------------------------------------- sending to the badge

std::string phrase_encodage(const moteur::ErreurEncodage& erreur) {
    // Every kind other than Vide is told as messages too long for the badge memory.
    if (erreur.genre == moteur::ErreurEncodage::Genre::Vide)
        return _(
            "Aucun message à envoyer. Écrivez un texte et cochez « Envoyer » sur au moins un "
            "message.");
    return _(
        "Vos messages sont trop longs pour la mémoire du badge (environ 80 caractères au total "
        "pour les 8 messages). Raccourcissez-les ou décochez « Envoyer » sur un message.");
}

std::string phrase(RefusEnvoi refus) {
    // Any refusal other than Occupe gets the try-again sentence below.
    if (refus == RefusEnvoi::Occupe) return _("Une programmation est déjà en cours.");
    // Neither the user's send name nor the lock file could be taken: writing anyway could
    // mix this send with another one, so it waits for the user to try again.
    return _("Impossible de réserver le badge pour cet envoi : réessayez dans un instant.");
}

std::string phrase(const moteur::ErreurBadge& erreur) {
    switch (erreur.genre) {
        case moteur::ErreurBadge::Genre::AucunBadge:
            return _("Aucun badge détecté. Branchez votre badge LED sur un port USB.");
        case moteur::ErreurBadge::Genre::PlusieursBadges:
            return _(
                "Plusieurs badges sont branchés. Ne laissez qu'un seul badge branché, puis "
                "réessayez.");
        case moteur::ErreurBadge::Genre::AccesRefuse:
            // Unplugging cannot cure a refused access: the sentence names the remedy instead.
            return _(
                "Le système refuse l'accès au badge. Installez le paquet Lumivane LED Badge ou "
                "la règle d'accès USB (voir l'aide), puis rebranchez le badge.");
        case moteur::ErreurBadge::Genre::Communication:
            // Communication leaves the switch for the shared sentence after it, which also answers
            // any value outside the enumeration.
            break;
    }
    return _("Impossible de communiquer avec le badge. Débranchez-le puis rebranchez-le.");
}

std::string phrase(const moteur::PanneFilUsb&) {
    // A USB wire failure is told with exactly the Communication sentence, so the user gets the
    // same unplug-and-replug advice.
    return phrase(moteur::ErreurBadge{moteur::ErreurBadge::Genre::Communication, {}});
}

std::string phrase_programmation_terminee() {
    return _("Programmation terminée.");
}

std::string texte_mode_debug(std::string_view longueurs, unsigned total,
                             std::string_view rapports) {
    // The reports follow the header untranslated: longueurs "3 5" and total 8 give "MODE DEBUG —
    // rien n'a été envoyé.\nLongueurs : 3 5 (total 8 blocs)" then a blank line, then rapports.
    return remplir(_("MODE DEBUG — rien n'a été envoyé.\nLongueurs : {longueurs} (total {total} "
                     "blocs)\n\n"),
                   {{"longueurs", longueurs}, {"total", std::to_string(total)}}) +
           std::string(rapports);
}

std::string titre_rapport(std::size_t numero) {
    // Numbers 7 and 12 give "Rapport  7 :" and "Rapport 12 :", the same width up to 99.
    const std::string chiffres = std::to_string(numero);
    // TRANSLATORS: {numero} comes with a leading space below 10, so that the titles align.
    return remplir(_("Rapport {numero} :"), {{"numero", numero < 10 ? " " + chiffres : chiffres}});
}

// ---------------------------------------------------------------- storage

std::string phrase(ErreurStockage erreur) {
    // Enregistrement, and any value outside the enumeration, fall through to the final
    // "Enregistrement impossible."
    switch (erreur) {
        case ErreurStockage::DossierIntrouvable:
            return _("Dossier de l'application introuvable.");
        case ErreurStockage::CreationDossier:
            return _("Impossible de créer le dossier des programmes.");
        case ErreurStockage::LectureDossier:
            return _("Lecture des programmes impossible.");
        case ErreurStockage::Introuvable:
            return _("Fichier introuvable.");
        case ErreurStockage::FichierIllisible:
            return _("Fichier illisible.");
        case ErreurStockage::PasUnProgramme:
            return _("Ce fichier n'est pas un programme Lumivane LED Badge.");
        case ErreurStockage::Suppression:
            return _("Suppression impossible.");
        case ErreurStockage::NomReserve:
            return _("Ce nom est réservé par l'application : choisissez un autre nom.");
        case ErreurStockage::Enregistrement:
            break;
    }
    return _("Enregistrement impossible.");
}

std::string phrase_session_mise_de_cote(std::string_view chemin) {
    return remplir(
        _("La session enregistrée n'a pas pu être lue : elle a été mise de côté dans « {chemin} ». "
          "Le travail repart d'un programme vide."),
        {{"chemin", chemin}});
}

// Unlike phrase_session_mise_de_cote, the file stayed where it was, so the sentence promises it
// will not be overwritten.
std::string phrase_session_bloquee(std::string_view chemin) {
    return remplir(_("La session enregistrée n'a pas pu être lue ni mise de côté : elle reste dans "
                     "« {chemin} » "
                     "et ne sera pas remplacée."),
                   {{"chemin", chemin}});
}

// ---------------------------------------------------------------- badge series

namespace {

// Plain decimal digits, with no grouping of thousands, in every language.
std::string nombre(std::size_t n) {
    return std::to_string(n);
}

// "« prenom », « nom »"
std::string noms_entre_guillemets(const std::vector<std::string>& noms) {
    // {"prenom", "nom"} gives "« prenom », « nom »"; an empty vector gives an empty string. Each
    // name goes through a translatable pattern so a language can use its own quotation marks.
    std::string texte;
    for (const std::string& nom : noms) {
        if (!texte.empty()) texte += ", ";
        texte += remplir(_("« {nom} »"), {{"nom", nom}});
    }
    return texte;
}

// A value of the list on one line of a sentence: each run of line breaks inside it (a
// spreadsheet cell may hold several lines) becomes " / ", which every font, terminal and
// screen reader has and which reads as a two-line name or address written on one line.
// The tool's "Badge k/N — …" line stays one line, and the window shows the same text.
std::string sur_une_ligne(std::string_view valeur) {
    std::string texte;
    bool coupure = false;
    // Breaks are matched as UTF-8 bytes; any other byte, including those of multi-byte characters,
    // is copied unchanged one at a time.
    for (std::size_t i = 0; i < valeur.size();) {
        std::size_t saut = 0;
        if (valeur[i] == '\n' || valeur[i] == '\r' || valeur[i] == '\v' || valeur[i] == '\f')
            saut = 1;
        else if (valeur.substr(i, 2) == "\xC2\x85")  // NEL
            saut = 2;
        else if (valeur.substr(i, 3) == "\xE2\x80\xA8" || valeur.substr(i, 3) == "\xE2\x80\xA9")
            saut = 3;  // line and paragraph separators
        if (saut != 0) {
            coupure = true;
            i += saut;
            continue;
        }
        // A run of breaks, mixed or not, gives one " / ", and only between text: "\nA\r\n\nB\n"
        // becomes "A / B", leading and trailing breaks being dropped.
        if (coupure && !texte.empty()) texte += " / ";
        coupure = false;
        texte += valeur[i++];
    }
    return texte;
}

// A value quoted to be searched for in the list: on one line, and its first 100 characters
// followed by "…" when longer (a field may hold megabytes).
std::string a_citer(std::string_view valeur) {
    constexpr std::size_t MAX_CARACTERES = 100;
    std::string texte = sur_une_ligne(valeur);
    std::size_t caracteres = 0;
    for (std::size_t i = 0; i < texte.size(); ++i) {
        // Only lead bytes are counted, continuation bytes (10xxxxxx) skipped, so the count is of
        // code points.
        if ((static_cast<unsigned char>(texte[i]) & 0xC0) == 0x80) continue;
        // The cut falls at the 101st character's lead byte, never inside a character: 150 ASCII
        // letters give the first 100 plus "…", exactly 100 stay whole.
        if (++caracteres > MAX_CARACTERES) {
            texte.resize(i);
            return texte + "…";
        }
    }
    return texte;
}

}  // namespace

std::string phrase(ErreurExportGif erreur, std::string_view chemin) {
    // RienAExporter is the only kind without the path; any other kind is told as a failure to
    // write the file.
    if (erreur == ErreurExportGif::RienAExporter)
        return _(
            "Rien à exporter : aucun des messages choisis n'est affiché (vide ou "
            "désactivé).");
    return remplir(_("Impossible d'écrire le GIF « {chemin} » : vérifiez le dossier et la place "
                     "libre."),
                   {{"chemin", chemin}});
}

std::string phrase_gif_exporte(std::string_view chemin) {
    return remplir(_("Aperçu exporté en GIF : « {chemin} »."), {{"chemin", chemin}});
}

std::string phrase_fichier_introuvable(std::string_view chemin) {
    return remplir(_("Fichier introuvable : « {chemin} »."), {{"chemin", chemin}});
}

std::string phrase(const ErreurListe& erreur) {
    // Both the line and the flattened detail are offered to every sentence, whether it names them
    // or not; the detail may be a header name taken from a quoted cell holding line breaks.
    const auto ligne = [&erreur](const char* texte) {
        return remplir(texte,
                       {{"ligne", nombre(erreur.ligne)}, {"detail", sur_une_ligne(erreur.detail)}});
    };
    switch (erreur.genre) {
        case ErreurListe::Genre::Vide:
            return _("La liste est vide : sa première ligne doit nommer les colonnes.");
        case ErreurListe::Genre::Utf8Invalide:
            return ligne(
                _("La liste est illisible à la ligne {ligne} : ce texte n'est pas "
                  "en UTF-8. Enregistrez-la en « CSV UTF-8 »."));
        case ErreurListe::Genre::Utf16:
            return _(
                "La liste n'est pas en UTF-8 : ses octets nuls sont ceux d'un texte en "
                "UTF-16. Enregistrez-la en « CSV UTF-8 ».");
        case ErreurListe::Genre::GuillemetNonFerme:
            return ligne(
                _("La liste est illisible à la ligne {ligne} : un guillemet ouvert "
                  "n'est jamais refermé."));
        case ErreurListe::Genre::GuillemetMalPlace:
            return ligne(
                _("La liste est illisible à la ligne {ligne} : un guillemet est mal "
                  "placé dans un champ."));
        case ErreurListe::Genre::NombreDeChamps:
            // For this kind the detail is fields/columns: a row of 3 fields under 2 columns reads
            // "(3/2)".
            return ligne(
                _("La liste est illisible à la ligne {ligne} : le nombre de champs "
                  "n'est pas celui des colonnes ({detail})."));
        case ErreurListe::Genre::ColonneSansNom:
            return ligne(
                _("La liste est illisible à la ligne {ligne} : une colonne n'a pas "
                  "de nom."));
        case ErreurListe::Genre::ColonneEnDouble:
            // ColonneEnDouble, and any value outside the enumeration, take the final sentence,
            // whose detail is the repeated name.
            break;
    }
    return ligne(
        _("La liste est illisible à la ligne {ligne} : la colonne « {detail} » est "
          "nommée deux fois."));
}

std::string phrase(const ErreurModele& erreur, const std::vector<std::string>& colonnes) {
    const std::string message = nombre(erreur.message);
    // Every brace the user should see is doubled, since remplir takes single braces as
    // placeholders: the sentence shows {{ and }} for a brace and {colonne} for a value.
    if (erreur.genre == ErreurModele::Genre::AccoladeSeule)
        return remplir(_("Le message {message} a une accolade seule : écrivez {{{{ ou }}}} pour "
                         "une accolade, {{colonne}} pour une valeur de la liste."),
                       {{"message", message}});
    // Without any column the sentence says no list was given, instead of listing an empty set of
    // names.
    if (colonnes.empty())
        return remplir(_("Le message {message} nomme la colonne « {place} », mais aucune liste "
                         "n'est donnée."),
                       {{"message", message}, {"place", erreur.place}});
    return remplir(_("Le message {message} nomme la colonne « {place} », absente de la liste. "
                     "Colonnes : {colonnes}."),
                   {{"message", message},
                    {"place", erreur.place},
                    {"colonnes", noms_entre_guillemets(colonnes)}});
}

// The line is the file's, as the list's own refusals give it. The value that makes a row too
// long is one to search for; a row with nothing to send is told by its first value.
std::string phrase(const ErreurRangee& erreur) {
    const std::string ligne = nombre(erreur.ligne);
    if (erreur.genre == ErreurRangee::Genre::RienAEnvoyer)
        return remplir(_("Ligne {ligne} de la liste (« {premiere} ») : aucun message à envoyer "
                         "une fois les valeurs placées."),
                       {{"ligne", ligne}, {"premiere", a_citer(erreur.premiere)}});
    if (erreur.genre == ErreurRangee::Genre::TexteTropLong)
        return remplir(_("Ligne {ligne} de la liste : un message devient trop long avec "
                         "« {valeur} »."),
                       {{"ligne", ligne}, {"valeur", a_citer(erreur.valeur)}});
    // Any kind other than the two above reaches this sentence: a row totalling 90 blocks against
    // 80 reads "(90 blocs sur 80)".
    return remplir(_("Ligne {ligne} de la liste : les messages sont trop longs pour la "
                     "mémoire du badge avec « {valeur} » ({total} blocs sur {max})."),
                   {{"ligne", ligne},
                    {"valeur", a_citer(erreur.valeur)},
                    {"total", nombre(erreur.total)},
                    {"max", nombre(erreur.max)}});
}

std::string phrase_serie_deja_en_cours() {
    return _("Une série de badges est déjà en cours.");
}

std::string phrase_serie_liste_changee() {
    return _(
        "La liste a changé depuis qu'elle a été vérifiée : rien n'a été envoyé. "
        "Choisissez-la à nouveau pour voir ses lignes.");
}

std::string phrase_serie_depart_au_dela(std::size_t depuis, std::size_t total) {
    // The count that picks singular or plural is total; depuis is only placed.
    return remplir(
        n_("La série compte {total} badge : elle ne peut pas commencer au badge {depuis}.",
           "La série compte {total} badges : elle ne peut pas commencer au badge {depuis}.",
           static_cast<unsigned long>(total)),
        {{"total", nombre(total)}, {"depuis", nombre(depuis)}});
}

std::string phrase_serie_branchez(std::size_t numero, std::optional<std::size_t> total,
                                  std::string_view libelle) {
    // No total means a series without a known end, so only the rank is shown; a label, when given,
    // is flattened to one line.
    if (!total) return remplir(_("Badge {rang} : branchez-le."), {{"rang", nombre(numero)}});
    if (libelle.empty())
        return remplir(_("Badge {rang}/{total} : branchez-le."),
                       {{"rang", nombre(numero)}, {"total", nombre(*total)}});
    return remplir(
        _("Badge {rang}/{total} — {libelle} : branchez-le."),
        {{"rang", nombre(numero)}, {"total", nombre(*total)}, {"libelle", sur_une_ligne(libelle)}});
}

std::string phrase_liste_sans_rangee(std::string_view chemin) {
    return remplir(_("La liste « {chemin} » n'a aucune ligne après ses noms de colonnes."),
                   {{"chemin", chemin}});
}

std::string phrase_liste_trop_grande(std::string_view chemin, std::size_t max_mio) {
    return remplir(_("La liste « {chemin} » est trop grande : une liste peut faire au plus "
                     "{max} Mio."),
                   {{"chemin", chemin}, {"max", nombre(max_mio)}});
}

std::string phrase_serie_plusieurs() {
    return _("Plusieurs badges sont branchés : n'en laissez qu'un.");
}

std::string phrase_serie_programme(std::size_t numero, std::optional<std::size_t> total) {
    // As in phrase_serie_branchez, the total is shown only when the series has one.
    if (!total)
        return remplir(_("Badge {rang} programmé : débranchez-le."), {{"rang", nombre(numero)}});
    return remplir(_("Badge {rang}/{total} programmé : débranchez-le."),
                   {{"rang", nombre(numero)}, {"total", nombre(*total)}});
}

std::string phrase_serie_rebranchez() {
    return _("Rebranchez-le pour réessayer.");
}

std::string phrase_consigne(const Consigne& consigne, std::optional<std::size_t> total,
                            std::string_view libelle, std::string_view panne) {
    switch (consigne.genre) {
        case Consigne::Genre::Annoncer:
            return phrase_serie_branchez(consigne.numero, total, libelle);
        case Consigne::Genre::Plusieurs:
            return phrase_serie_plusieurs();
        case Consigne::Genre::Programme:
            return phrase_serie_programme(consigne.numero, total);
        case Consigne::Genre::Echec:
            // The failure sentence comes from the caller, and the replug advice follows it after
            // one space.
            return std::string(panne) + " " + phrase_serie_rebranchez();
        case Consigne::Genre::Envoyer:
        case Consigne::Genre::Terminer:
            // Envoyer and Terminer have no sentence: they, and any value outside the enumeration,
            // give an empty string.
            break;
    }
    return {};
}

std::string phrase_serie_bilan(std::size_t programmes, std::optional<std::size_t> total,
                               std::size_t suivant) {
    // The plural follows programmes. With 3 programmed, a total of 5 and suivant 4: "3 badges
    // programmés sur 5 : la série s'est arrêtée avant le badge 4."
    const auto n = static_cast<unsigned long>(programmes);
    if (!total)
        return remplir(n_("{n} badge programmé.", "{n} badges programmés.", n),
                       {{"n", nombre(programmes)}});
    // Reaching the total is the only case told as a finished series.
    if (programmes == *total)
        return remplir(n_("{n} badge programmé : la série est terminée.",
                          "{n} badges programmés : la série est terminée.", n),
                       {{"n", nombre(programmes)}});
    return remplir(
        n_("{n} badge programmé sur {total} : la série s'est arrêtée avant le "
           "badge {suivant}.",
           "{n} badges programmés sur {total} : la série s'est arrêtée avant le "
           "badge {suivant}.",
           n),
        {{"n", nombre(programmes)}, {"total", nombre(*total)}, {"suivant", nombre(suivant)}});
}

// ---------------------------------------------------------------- the memory gauge

std::string texte_memoire(unsigned total, unsigned max) {
    // Checked first so that max - total below never wraps around for an unsigned total above max.
    if (max == 0 || total > max) return _("trop long !");
    // Integer arithmetic rounds down: total 50 of max 80 leaves 30 × 8 / 6 = 40 characters, 31
    // left would give 41; the plural follows reste.
    const unsigned reste = (max - total) * 8 / 6;
    return remplir(n_("{pourcentage} % · encore ≈ {reste} caractère",
                      "{pourcentage} % · encore ≈ {reste} caractères", reste),
                   {{"pourcentage", std::to_string(pourcentage_arrondi(total, max))},
                    {"reste", std::to_string(reste)}});
}

}  // namespace noyau
