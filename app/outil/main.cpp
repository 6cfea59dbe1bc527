// lumivane-badge: the badge's work from a terminal or a script. A thin front over the
// command table the window's bridge calls: the same engine, programme files, sentences
// and journal. Exit status 0 on success, 1 when the work fails, 2 for a usage error.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "barre.hpp"
#include "commandes.hpp"
#include "hote_outil.hpp"
#include "issue.hpp"
#include "sources.hpp"
#include "suivi_badge.hpp"
#include "travaux.hpp"

namespace {

using namespace outil;

constexpr const char* NOM = "lumivane-badge";
// CLI11 puts ":" right after a label or a group name; French wants a space before it.
constexpr const char* GROUPE_COMMANDES = "Commandes ";

constexpr const char* DESCRIPTION =
    "Programme le badge LED « Mini LED Display » (USB 0483:5750) depuis un terminal ou un\n"
    "script, avec les programmes, les phrases et le journal de l'application Lumivane LED Badge.\n";

constexpr const char* PIED =
    "SOURCE (pour envoyer, apercu et rapports), une seule à la fois :\n"
    "  FICHIER.json              un fichier de programme ; « - » le lit sur l'entrée standard\n"
    "  --programme NOM           un programme enregistré\n"
    "  --session                 la session de travail de l'application\n"
    "  --texte TEXTE, --dessin FICHIER\n"
    "                            jusqu'à huit messages, dans l'ordre donné\n"
    "\n"
    "Statut de sortie : 0 réussite, 1 échec (badge, fichier, refus), 2 erreur d'utilisation.\n"
    "Aide d'une commande : lumivane-badge COMMANDE --help";

bool ecrire(std::FILE* flux, std::string_view texte) {
    return std::fwrite(texte.data(), 1, texte.size(), flux) == texte.size() &&
           std::fflush(flux) == 0;
}

int statut(Statut s) {
    return static_cast<int>(s);
}

// The sentence, then where to find help.
int erreur_usage(const std::string& phrase, const std::string& commande) {
    ecrire(stderr,
           phrase + "\nAide : " + NOM + (commande.empty() ? "" : " " + commande) + " --help\n");
    return statut(Statut::Usage);
}

// CLI11's own errors, in French. Unknown options and surplus arguments are not among
// them: every command keeps its extras, checked after the parse.
std::string phrase_analyse(const CLI::ParseError& erreur) {
    const std::string message = erreur.what();
    const std::string option = message.substr(0, message.find(':'));
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&erreur) != nullptr) {
        if (message.find("missing") != std::string::npos)
            return "L'option « " + option + " » attend une valeur.";
        return "L'option « " + option + " » est donnée plusieurs fois ou avec trop de valeurs.";
    }
    if (dynamic_cast<const CLI::ConversionError*>(&erreur) != nullptr)
        return "Valeur invalide pour « " + option + " ».";
    return "Ligne de commande invalide.";
}

std::string phrase_en_trop(const std::string& argument, bool commande_principale) {
    if (argument.size() > 1 && argument.front() == '-')
        return "Option inconnue : « " + argument + " ».";
    if (commande_principale) return "Commande inconnue : « " + argument + " ».";
    return "Argument en trop : « " + argument + " ».";
}

void en_francais(CLI::App& app) {
    auto format = app.get_formatter();
    format->label("Usage", "Utilisation ");
    format->label("OPTIONS", "OPTIONS");
    format->label("SUBCOMMAND", "COMMANDE");
    format->label("SUBCOMMANDS", "COMMANDES");
    format->label("Positionals", "Arguments ");
    format->label("REQUIRED", "OBLIGATOIRE");
    format->label("TEXT", "TEXTE");
    format->column_width(24);
    app.option_defaults()->group("Options ");
    app.set_help_flag("-h,--help", "Affiche cette aide");
}

CLI::App* sous_commande(CLI::App& app, const char* nom, const char* description) {
    CLI::App* commande = app.add_subcommand(nom, description);
    commande->group(GROUPE_COMMANDES);
    commande->set_help_flag("-h,--help", "Affiche cette aide");
    commande->allow_extras();
    return commande;
}

int executer(int argc, char** argv) {
    CLI::App app(DESCRIPTION, NOM);
    en_francais(app);
    app.require_subcommand(0, 1);
    app.allow_extras();

    CLI::App* detecter = sous_commande(
        app, "detecter",
        "Dit en une phrase si un badge est branché\n(statut 0 pour « Badge connecté. », 1 sinon)");

    Source source_envoi;
    bool debug = false;
    CLI::App* envoyer =
        sous_commande(app, "envoyer", "Écrit les huit messages de SOURCE dans le badge");
    ajouter_options_source(*envoyer, source_envoi);
    envoyer->add_flag("--debug", debug,
                      "Affiche les rapports USB comme le mode debug de\n"
                      "l'application, sans rien écrire dans le badge");
    envoyer->footer(
        "Pendant l'écriture, une barre de progression s'affiche sur la sortie d'erreur quand\n"
        "c'est un terminal. « Programmation terminée. » sur la sortie standard en cas de succès,\n"
        "sinon la raison de l'échec sur la sortie d'erreur et le statut 1.");

    Source source_apercu;
    CLI::App* apercu = sous_commande(
        app, "apercu", "Montre les messages qui seraient envoyés et la\nmémoire qu'ils occupent");
    ajouter_options_source(*apercu, source_apercu);

    Source source_rapports;
    CLI::App* rapports =
        sous_commande(app, "rapports", "Affiche les rapports USB que l'envoi écrirait");
    ajouter_options_source(*rapports, source_rapports);

    CLI::App* programmes =
        sous_commande(app, "programmes", "Liste les programmes enregistrés, un par ligne");
    CLI::App* version = sous_commande(app, "version", "Affiche la version");
    std::string aide_de;
    CLI::App* aide = sous_commande(app, "aide", "Affiche cette aide, ou celle d'une commande");
    aide->add_option("COMMANDE", aide_de, "La commande dont afficher l'aide")->type_name("");
    // Given last, so that the commands do not inherit it.
    app.footer(PIED);

    std::string commande;  // for the pointer to the right help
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
    if (choisies.empty()) return erreur_usage("Commande manquante.", "");
    CLI::App* choisie = choisies.front();
    commande = choisie->get_name();
    if (!choisie->remaining(false).empty())
        return erreur_usage(phrase_en_trop(choisie->remaining(false).front(), false), commande);

    if (choisie == aide) {
        if (aide_de.empty())
            return ecrire(stdout,
                          app.get_formatter()->make_help(&app, NOM, CLI::AppFormatMode::Normal))
                       ? 0
                       : statut(Statut::Echec);
        CLI::App* cible = nullptr;
        for (CLI::App* sous : app.get_subcommands({}))
            if (sous->get_name() == aide_de) cible = sous;
        if (cible == nullptr) return erreur_usage("Commande inconnue : « " + aide_de + " ».", "");
        return ecrire(stdout, cible->help(NOM)) ? 0 : statut(Statut::Echec);
    }

    HoteOutil hote;
    noyau::SuiviBadge suivi;
    noyau::Contexte contexte{hote, suivi};
    const noyau::TableCommandes table = noyau::table_commandes();

    const auto programme_de = [&](const Source& source) {
        return programme_de_la_source(*choisie, source, table, contexte);
    };

    Sortie sortie = std::unexpected(Refus{Statut::Usage, "Commande manquante."});
    if (choisie == detecter) {
        const auto etat = outil::detecter(table, contexte);
        if (!ecrire(stdout, etat.phrase)) return statut(Statut::Echec);
        return statut(etat.statut);
    }
    if (choisie == envoyer) {
        const auto programme = programme_de(source_envoi);
        if (!programme) {
            sortie = std::unexpected(programme.error());
        } else {
            BarreProgression barre(STDERR_FILENO);
            hote.ecouter([&barre](const std::string& evenement, const moteur::Json& charge) {
                if (evenement == "progression")
                    barre.montrer(charge.value("envoyes", 0u), charge.value("total", 0u));
            });
            sortie = outil::envoyer(table, contexte, *programme, debug);
            barre.terminer();
        }
    } else if (choisie == apercu) {
        const auto programme = programme_de(source_apercu);
        sortie = programme ? outil::apercu(*programme)
                           : Sortie(std::unexpected(programme.error()));
    } else if (choisie == rapports) {
        const auto programme = programme_de(source_rapports);
        sortie = programme ? outil::rapports(table, contexte, *programme)
                           : Sortie(std::unexpected(programme.error()));
    } else if (choisie == programmes) {
        sortie = outil::programmes(table, contexte);
    } else if (choisie == version) {
        sortie = outil::version(table, contexte);
    }

    if (!sortie) {
        if (sortie.error().statut == Statut::Usage)
            return erreur_usage(sortie.error().phrase, commande);
        ecrire(stderr, sortie.error().phrase + "\n");
        return statut(sortie.error().statut);
    }
    if (!ecrire(stdout, *sortie)) {
        ecrire(stderr, "Écriture impossible sur la sortie standard.\n");
        return statut(Statut::Echec);
    }
    return statut(Statut::Reussite);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return executer(argc, argv);
    } catch (const std::exception&) {
        ecrire(stderr, "Erreur interne de lumivane-badge.\n");
    } catch (...) {
        ecrire(stderr, "Erreur interne de lumivane-badge.\n");
    }
    return statut(Statut::Echec);
}
