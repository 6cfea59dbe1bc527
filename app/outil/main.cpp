// lumivane-badge: the badge's work from a terminal or a script. Each subcommand is a row
// of SOUS_COMMANDES (name, options, work), and every work goes through the command layer
// the window's bridge calls: its command table, or for `serie` the programmer_serie that
// the table's `serie` command runs, with its events drawn on the terminal; the same engine,
// programme files, sentences and journal. Only what no command takes is read beside the
// table, with the storage's own readers: a programme on standard input, the session,
// drawing files. Exit status 0 on success, 1 when the work fails, 2 for a usage error.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>

#include "aide.hpp"
#include "barre.hpp"
#include "commandes.hpp"
#include "hote_outil.hpp"
#include "issue.hpp"
#include "phrases.hpp"
#include "sources.hpp"
#include "suivi_badge.hpp"
#include "traduction.hpp"
#include "travail_serie.hpp"
#include "travaux.hpp"

namespace {

using namespace outil;
using noyau::_;
using noyau::N_;
using noyau::remplir;

constexpr const char* NOM = "lumivane-badge";

// The general help's text above and below CLI11's lists.
std::string description() {
    return _(
        "Programme le badge LED « Mini LED Display » (USB 0483:5750) depuis un terminal ou "
        "un\nscript, avec les programmes, les phrases et le journal de l'application "
        "Lumivane LED Badge.\n");
}

std::string pied() {
    return std::string(
               // TRANSLATORS: keep the descriptions in one column, as the French does.
               _("SOURCE (pour envoyer, serie, apercu et rapports), une seule à la fois :\n"
                 "  FICHIER.json              un fichier de programme ; « - » le lit sur "
                 "l'entrée standard\n"
                 "  --programme NOM           un programme enregistré\n"
                 "  --session                 la session de travail de l'application\n"
                 "  --texte TEXTE, --dessin FICHIER\n"
                 "                            jusqu'à huit messages, dans l'ordre donné\n")) +
           "\n" +
           _("Statut de sortie : 0 réussite, 1 échec (badge, fichier, refus), 2 erreur "
             "d'utilisation.") +
           "\n" + _("Aide d'une commande : lumivane-badge COMMANDE --help");
}

bool ecrire(std::FILE* flux, std::string_view texte) {
    return std::fwrite(texte.data(), 1, texte.size(), flux) == texte.size() &&
           std::fflush(flux) == 0;
}

int statut(Statut s) {
    return static_cast<int>(s);
}

// The sentence, then where to find help.
int erreur_usage(const std::string& phrase, const std::string& commande) {
    const std::string aide = std::string(NOM) + (commande.empty() ? "" : " " + commande);
    ecrire(stderr,
           phrase + "\n" + remplir(_("Aide : {commande} --help"), {{"commande", aide}}) + "\n");
    return statut(Statut::Usage);
}

// The option a CLI11 error names: its messages (English, never shown) start with it, or
// name it after "Could not convert: " or at their end.
std::string option_de(const std::string& message) {
    constexpr std::string_view conversion = "Could not convert: ";
    constexpr std::string_view valeur_refusee = " is not an allowed value for ";
    if (message.starts_with(conversion)) {
        const std::string reste = message.substr(conversion.size());
        return reste.substr(0, reste.find(" = "));
    }
    if (const auto position = message.find(valeur_refusee); position != std::string::npos)
        return message.substr(position + valeur_refusee.size());
    return message.substr(0, message.find(':'));
}

// CLI11's own errors, in the user's language. Unknown options and surplus arguments are
// not among them: every command keeps its extras, checked after the parse.
std::string phrase_analyse(const CLI::ParseError& erreur) {
    const std::string message = erreur.what();
    const std::string option = option_de(message);
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&erreur) != nullptr) {
        if (message.find("missing") != std::string::npos)
            return remplir(_("L'option « {option} » attend une valeur."), {{"option", option}});
        return remplir(
            _("L'option « {option} » est donnée plusieurs fois ou avec trop de valeurs."),
            {{"option", option}});
    }
    if (dynamic_cast<const CLI::ConversionError*>(&erreur) != nullptr)
        return remplir(_("Valeur invalide pour « {option} »."), {{"option", option}});
    return _("Ligne de commande invalide.");
}

std::string phrase_en_trop(const std::string& argument, bool commande_principale) {
    if (argument.size() > 1 && argument.front() == '-')
        return remplir(_("Option inconnue : « {option} »."), {{"option", argument}});
    if (commande_principale) return noyau::phrase_commande_inconnue(argument);
    return remplir(_("Argument en trop : « {argument} »."), {{"argument", argument}});
}

// CLI11's own words of the help, in the user's language.
void dans_la_langue(CLI::App& app) {
    auto format = app.get_formatter();
    // TRANSLATORS: a title before its list, with the colon as your language writes it.
    format->label("Usage", titre(_("Utilisation :")));
    format->label("OPTIONS", _("OPTIONS"));
    format->label("SUBCOMMAND", _("COMMANDE"));
    format->label("SUBCOMMANDS", _("COMMANDES"));
    format->label("Positionals", titre(_("Arguments :")));
    format->label("REQUIRED", _("OBLIGATOIRE"));
    format->label("TEXT", _("TEXTE"));
    format->column_width(24);
    // TRANSLATORS: a title before its list, with the colon as your language writes it.
    app.option_defaults()->group(titre(_("Options :")));
    app.set_help_flag("-h,--help", _("Affiche cette aide"));
}

CLI::App* sous_commande(CLI::App& app, const char* nom, const char* description) {
    CLI::App* commande = app.add_subcommand(nom, description);
    // TRANSLATORS: a title before its list, with the colon as your language writes it.
    commande->group(titre(_("Commandes :")));
    commande->set_help_flag("-h,--help", _("Affiche cette aide"));
    commande->allow_extras();
    return commande;
}

// What the command line gave one subcommand.
struct Saisie {
    Source source;
    bool debug = false;
    DemandeGif gif;
    std::string aide_de;
    DemandeSerie serie;
};

// What the chosen subcommand's work is given: the whole command line (for the help), the
// subcommand and what it was given, and the command layer.
struct Lancement {
    CLI::App& app;
    const CLI::App& choisie;
    const Saisie& saisie;
    HoteOutil& hote;
    noyau::Contexte& contexte;
    const noyau::TableCommandes& table;
};

// The end of a work that gives a text for standard output, or how it fails.
int terminer(const Sortie& sortie, const Lancement& lancement) {
    if (!sortie) {
        if (sortie.error().statut == Statut::Usage)
            return erreur_usage(sortie.error().phrase, lancement.choisie.get_name());
        ecrire(stderr, sortie.error().phrase + "\n");
        return statut(sortie.error().statut);
    }
    if (!ecrire(stdout, *sortie)) {
        ecrire(stderr, std::string(_("Écriture impossible sur la sortie standard.")) + "\n");
        return statut(Statut::Echec);
    }
    return statut(Statut::Reussite);
}

// A work that needs the programme of SOURCE: usage errors and unreadable sources end
// the run before the work is done.
int avec_programme(const Lancement& lancement,
                   const std::function<Sortie(const moteur::Json& programme)>& travail) {
    const auto programme = programme_de_la_source(lancement.choisie, lancement.saisie.source,
                                                  lancement.table, lancement.contexte);
    return terminer(programme ? travail(*programme) : Sortie(std::unexpected(programme.error())),
                    lancement);
}

// --- the subcommands: the options each adds, the work each does ---

void options_source(CLI::App& commande, Saisie& saisie) {
    ajouter_options_source(commande, saisie.source);
}

void options_envoyer(CLI::App& commande, Saisie& saisie) {
    ajouter_options_source(commande, saisie.source);
    commande.add_flag("--debug", saisie.debug,
                      _("Affiche les rapports USB comme le mode debug de\n"
                        "l'application, sans rien écrire dans le badge"));
    commande.footer(
        _("Pendant l'écriture, une barre de progression s'affiche sur la sortie d'erreur quand\n"
          "c'est un terminal. « Programmation terminée. » sur la sortie standard en cas de "
          "succès,\nsinon la raison de l'échec sur la sortie d'erreur et le statut 1."));
}

void options_serie(CLI::App& commande, Saisie& saisie) {
    ajouter_options_source(commande, saisie.source);
    commande
        .add_option("--liste", saisie.serie.liste,
                    _("La liste des badges (CSV, première ligne : les noms\n"
                      "des colonnes) ; pour le badge de chaque ligne, une\n"
                      "colonne nommée entre accolades dans un texte y est\n"
                      "remplacée par sa valeur"))
        ->type_name(_("FICHIER.csv"));
    commande
        .add_option("--nombre", saisie.serie.nombre,
                    _("Sans liste : le nombre de badges à programmer avec\n"
                      "le même programme (sinon, jusqu'à l'arrêt)"))
        ->type_name("N");
    commande
        .add_option("--depuis", saisie.serie.depuis,
                    _("Commence à la ligne (ou au badge) K, à partir de 1"))
        ->type_name("K");
    commande.footer(
        _("Demande les badges un par un : branchez le badge annoncé, attendez « débranchez-le »,\n"
          "puis branchez le suivant. {{ et }} écrivent une accolade dans un texte. Tout est\n"
          "vérifié avant le premier badge. Ctrl+C arrête la série (après l'envoi en cours) et\n"
          "dit d'où reprendre ; statut 0 quand tous les badges sont programmés, 1 sinon."));
}

void options_apercu(CLI::App& commande, Saisie& saisie) {
    ajouter_options_source(commande, saisie.source);
    DemandeGif& gif = saisie.gif;
    gif.option_gif = commande
                         .add_option("--gif", gif.fichier,
                                     _("Écrit l'aperçu animé dans ce fichier GIF, au lieu\n"
                                       "de montrer les messages"))
                         ->type_name(_("FICHIER.gif"));
    gif.option_message = commande
                             .add_option("--message", gif.message,
                                         _("Avec --gif : le message K seul (de 1 à 8), au lieu\n"
                                           "de tout le programme joué dans l'ordre"))
                             ->type_name("K");
    gif.option_echelle = commande
                             .add_option("--echelle", gif.echelle,
                                         _("Avec --gif : la taille des LED, 1, 2 ou 3 (1 par\n"
                                           "défaut ; 2 est la taille de l'aperçu de la fenêtre)"))
                             ->type_name("N");
}

void options_aide(CLI::App& commande, Saisie& saisie) {
    commande.add_option(_("COMMANDE"), saisie.aide_de, _("La commande dont afficher l'aide"))
        ->type_name("");
}

// The state's sentence goes to standard output whatever it is.
int travail_detecter(Lancement& lancement) {
    const auto etat = detecter(lancement.table, lancement.contexte);
    if (!ecrire(stdout, etat.phrase)) return statut(Statut::Echec);
    return statut(etat.statut);
}

// The window's send, with the progress bar on standard error when it is a terminal.
Sortie envoyer_avec_barre(const Lancement& lancement, const moteur::Json& programme, bool debug) {
    BarreProgression barre(STDERR_FILENO);
    lancement.hote.ecouter([&barre](const std::string& evenement, const moteur::Json& charge) {
        if (evenement == "progression")
            barre.montrer(charge.value("envoyes", 0u), charge.value("total", 0u));
    });
    Sortie sortie = envoyer(lancement.table, lancement.contexte, programme, debug);
    barre.terminer();
    lancement.hote.ecouter(nullptr);
    return sortie;
}

int travail_envoyer(Lancement& lancement) {
    return avec_programme(lancement, [&lancement](const moteur::Json& programme) {
        return envoyer_avec_barre(lancement, programme, lancement.saisie.debug);
    });
}

// The series says what it does as it goes: only a refusal before the first badge ends
// the run as the other works end.
int travail_serie(Lancement& lancement) {
    const auto modele = programme_de_la_source(lancement.choisie, lancement.saisie.source,
                                               lancement.table, lancement.contexte);
    if (!modele) return terminer(Sortie(std::unexpected(modele.error())), lancement);
    const auto issue = serie(*modele, lancement.saisie.serie, lancement.contexte, lancement.hote);
    if (!issue) return terminer(Sortie(std::unexpected(issue.error())), lancement);
    return statut(*issue);
}

int travail_apercu(Lancement& lancement) {
    const DemandeGif& gif = lancement.saisie.gif;
    if (const auto refus = verifier_demande_gif(gif))
        return terminer(Sortie(std::unexpected(*refus)), lancement);
    return avec_programme(lancement, [&lancement, &gif](const moteur::Json& programme) {
        if (gif.option_gif->count() > 0)
            return apercu_gif(lancement.table, lancement.contexte, programme, gif);
        return apercu(lancement.table, lancement.contexte, programme);
    });
}

int travail_rapports(Lancement& lancement) {
    return avec_programme(lancement, [&lancement](const moteur::Json& programme) {
        return rapports(lancement.table, lancement.contexte, programme);
    });
}

int travail_programmes(Lancement& lancement) {
    return terminer(programmes(lancement.table, lancement.contexte), lancement);
}

int travail_version(Lancement& lancement) {
    return terminer(version(lancement.table, lancement.contexte), lancement);
}

// The general help, or the help of the command named.
int travail_aide(Lancement& lancement) {
    CLI::App& app = lancement.app;
    const std::string& aide_de = lancement.saisie.aide_de;
    if (aide_de.empty())
        return ecrire(stdout, app.get_formatter()->make_help(&app, NOM, CLI::AppFormatMode::Normal))
                   ? 0
                   : statut(Statut::Echec);
    CLI::App* cible = nullptr;
    for (CLI::App* sous : app.get_subcommands({}))
        if (sous->get_name() == aide_de) cible = sous;
    if (cible == nullptr) return erreur_usage(noyau::phrase_commande_inconnue(aide_de), "");
    return ecrire(stdout, cible->help(NOM)) ? 0 : statut(Statut::Echec);
}

// One subcommand: its name and description in the help (marked, translated when shown), the options
// it adds (filling its Saisie when it is parsed), and its work, which writes its output and gives
// the exit status. The help lists them in this order.
struct SousCommande {
    const char* nom;
    const char* description;
    void (*options)(CLI::App&, Saisie&);  // nullptr: none
    int (*travail)(Lancement&);
};

constexpr SousCommande SOUS_COMMANDES[] = {
    {"detecter",
     N_("Dit en une phrase si un badge est branché\n(statut 0 pour « Badge connecté. », 1 sinon)"),
     nullptr, travail_detecter},
    {"envoyer", N_("Écrit les huit messages de SOURCE dans le badge"), options_envoyer,
     travail_envoyer},
    {"serie",
     N_("Programme des badges l'un après l'autre, chacun avec\nsa ligne de la liste (--liste)"),
     options_serie, travail_serie},
    {"apercu", N_("Montre les messages qui seraient envoyés et la\nmémoire qu'ils occupent"),
     options_apercu, travail_apercu},
    {"rapports", N_("Affiche les rapports USB que l'envoi écrirait"), options_source,
     travail_rapports},
    {"programmes", N_("Liste les programmes enregistrés, un par ligne"), nullptr,
     travail_programmes},
    {"version", N_("Affiche la version"), nullptr, travail_version},
    {"aide", N_("Affiche cette aide, ou celle d'une commande"), options_aide, travail_aide},
};
constexpr std::size_t NOMBRE_SOUS_COMMANDES = std::size(SOUS_COMMANDES);

int executer(int argc, char** argv) {
    CLI::App app(description(), NOM);
    dans_la_langue(app);
    app.require_subcommand(0, 1);
    app.allow_extras();

    std::array<Saisie, NOMBRE_SOUS_COMMANDES> saisies;
    std::array<CLI::App*, NOMBRE_SOUS_COMMANDES> commandes{};
    for (std::size_t i = 0; i < NOMBRE_SOUS_COMMANDES; ++i) {
        const SousCommande& ligne = SOUS_COMMANDES[i];
        commandes[i] = sous_commande(app, ligne.nom, _(ligne.description));
        if (ligne.options != nullptr) ligne.options(*commandes[i], saisies[i]);
    }
    // Given last, so that the commands do not inherit it.
    app.footer(pied());

    // The parser's protocol: help and errors of the command line come as exceptions.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return ecrire(stdout, app.help()) ? 0 : statut(Statut::Echec);
    } catch (const CLI::ParseError& erreur) {
        const auto choisies = app.get_subcommands();
        return erreur_usage(phrase_analyse(erreur),
                            choisies.empty() ? "" : choisies.front()->get_name());
    }

    if (!app.remaining(false).empty())
        return erreur_usage(phrase_en_trop(app.remaining(false).front(), true), "");
    const auto choisies = app.get_subcommands();
    if (choisies.empty()) return erreur_usage(_("Commande manquante."), "");
    CLI::App* choisie = choisies.front();
    if (!choisie->remaining(false).empty())
        return erreur_usage(phrase_en_trop(choisie->remaining(false).front(), false),
                            choisie->get_name());

    const auto rang = static_cast<std::size_t>(
        std::find(commandes.begin(), commandes.end(), choisie) - commandes.begin());
    HoteOutil hote;
    noyau::SuiviBadge suivi;
    noyau::ArretSerie arret;
    noyau::Contexte contexte{hote, suivi, nullptr, &arret};
    const noyau::TableCommandes table = noyau::table_commandes();
    Lancement lancement{app, *choisie, saisies[rang], hote, contexte, table};
    return SOUS_COMMANDES[rang].travail(lancement);
}

}  // namespace

int main(int argc, char** argv) {
    noyau::activer_langue(noyau::dossier_catalogues_du_programme());
    // Last resort: what the command table does not already turn into a sentence (the
    // command line's own set-up, a source file's reading) ends the run with one sentence
    // and status 1 instead of an abort.
    try {
        return executer(argc, argv);
    } catch (...) {
        ecrire(stderr, std::string(_("Erreur interne de lumivane-badge.")) + "\n");
    }
    return statut(Statut::Echec);
}
