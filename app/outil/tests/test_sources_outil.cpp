// Where the tool's programme comes from: a programme file, standard input, a stored
// programme, the session, or messages given on the command line; and what `apercu`
// shows of it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "lanceur.hpp"
#include "moteur/encodage.hpp"
#include "moteur/gif.hpp"
#include "moteur/rendu.hpp"
#include "moteur/sequence.hpp"
#include "phrases.hpp"

namespace outil::essai {
namespace {

// Slot 2 is not sent, slots 4 to 8 are completed empty: only 1 and 3 are shown.
constexpr const char* SALON = R"({
  "nom": "Salon",
  "messages": [
    {"contenu": {"type": "texte", "texte": "Salut", "police": "gras"}, "effet": "fixe", "vitesse": 7},
    {"contenu": {"type": "texte", "texte": "caché"}, "actif": false},
    {"contenu": {"type": "image", "lignes": ["#.#", ".#.", "#.#"]}, "vitesse": 0}
  ]
})";

// What `apercu` must print for SALON, built from the engine's own render and count.
std::string apercu_attendu() {
    // Parses SALON with the engine, expands it into slots, and counts the memory blocks the slots
    // take, giving the total and the maximum used on the last line.
    const auto programme = moteur::lire_programme(moteur::Json::parse(SALON));
    const auto messages = moteur::emplacements(*programme);
    const auto capacite = moteur::compter_blocs(messages);
    std::string texte;
    // Only indices 0 and 2 are printed, because slot 2 is switched off. A render 3 columns wide
    // gives "Message 3 (3 colonnes)"; a width of 1 would take the singular "colonne".
    for (std::size_t k : {0u, 2u}) {
        const auto rendu = moteur::rendu_json(messages[k]);
        const auto largeur = rendu["largeur"].get<std::size_t>();
        texte += "Message " + std::to_string(k + 1) + " (" + std::to_string(largeur) +
                 (largeur > 1 ? " colonnes" : " colonne") + ")\n";
        for (const auto& ligne : rendu["lignes"]) texte += ligne.get<std::string>() + "\n";
        texte += "\n";
    }
    return texte + "Mémoire du badge : " + noyau::texte_memoire(capacite.total, capacite.max) +
           "\n";
}

// Reads a whole file as bytes; a file that cannot be opened gives an empty string.
std::string octets(const fs::path& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// gtest builds a new fixture for each test, so every test gets its own `Maison`: a root folder, a
// programmes folder, a session file, and a way to run the tool and read what it wrote.
class SourcesOutil : public ::testing::Test {
  protected:
    Maison maison;
};

TEST_F(SourcesOutil, ApercuPareilDeChaqueSourceDuMemeProgramme) {
    const std::string attendu = apercu_attendu();
    // Checks the expected text itself: it must show message 1 and must not show message 2, so the
    // comparison below tests the inactive slot.
    ASSERT_NE(attendu.find("Message 1 ("), std::string::npos);
    ASSERT_EQ(attendu.find("Message 2"), std::string::npos);

    // The same programme is written as a plain file, as the stored programme "Salon", and as the
    // session, so that each source below reads identical bytes.
    const fs::path fichier = maison.racine() / "salon.json";
    maison.ecrire(fichier, SALON);
    maison.ecrire(maison.dossier_programmes() / "Salon.json", SALON);
    maison.ecrire(maison.fichier_session(), SALON);
    const struct {
        const char* nom;
        std::vector<std::string> arguments;
        std::string entree;
    } cas[] = {
        {"fichier", commande({"apercu", fichier.string()}), ""},
        {"fichier_relatif", commande({"apercu", "salon.json"}), ""},
        {"entree_standard", commande({"apercu", "-"}), SALON},
        {"programme", commande({"apercu", "--programme", "Salon"}), ""},
        {"session", commande({"apercu", "--session"}), ""},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto issue = maison.lancer(c.arguments, c.entree);
        EXPECT_EQ(issue.statut, 0) << issue.erreur;
        EXPECT_EQ(issue.sortie, attendu);
        EXPECT_EQ(issue.erreur, "");
    }
}

TEST_F(SourcesOutil, ApercuGifEcritLeGifDuMoteurDeChaqueSource) {
    const auto programme = moteur::lire_programme(moteur::Json::parse(SALON));
    const auto messages = moteur::emplacements(*programme);
    // The whole programme plays slots 1 and 3 (2 is not sent); --message 3 plays slot 3.
    const std::string tout = *moteur::ecrire_gif(moteur::lecture(messages), 1);
    const std::string trois =
        *moteur::ecrire_gif(moteur::lecture(std::span(messages).subspan(2, 1)), 2);
    const fs::path fichier = maison.racine() / "salon.json";
    maison.ecrire(fichier, SALON);
    maison.ecrire(maison.fichier_session(), SALON);
    const fs::path gif = maison.racine() / "apercu.gif";
    const struct {
        const char* nom;
        std::vector<std::string> arguments;
        fs::path ecrit;
        // Held by reference: `tout` and `trois` are declared above and outlive the loop that uses
        // this table.
        const std::string& attendu;
    } cas[] = {
        {"fichier", commande({"apercu", fichier.string(), "--gif", gif.string()}), gif, tout},
        {"session, message 3 à l'échelle 2",
         commande(
             {"apercu", "--session", "--gif", gif.string(), "--message", "3", "--echelle", "2"}),
         gif, trois},
        {"chemin relatif", commande({"apercu", "salon.json", "--gif", "relatif.gif"}),
         maison.racine() / "relatif.gif", tout},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto issue = maison.lancer(c.arguments);
        EXPECT_EQ(issue.statut, 0) << issue.erreur;
        EXPECT_EQ(issue.sortie, "Aperçu exporté en GIF : « " + c.ecrit.string() + " ».\n");
        EXPECT_EQ(octets(c.ecrit), c.attendu);
    }

    // Nowhere to write, or nothing that plays: the sentence, status 1, no file.
    const fs::path absent = maison.racine() / "absent" / "a.gif";
    // The folder "absent" is never created, so the write must fail. The last check below confirms
    // the tool does not create the folder itself.
    const auto sans_dossier =
        maison.lancer(commande({"apercu", "--texte", "a", "--gif", absent.string()}));
    EXPECT_EQ(sans_dossier.statut, 1);
    EXPECT_EQ(sans_dossier.erreur, "Impossible d'écrire le GIF « " + absent.string() +
                                       " » : vérifiez le dossier et la place libre.\n");
    // `--message 2` picks only the slot that is switched off, so nothing is left to play.
    const auto cache = maison.lancer(
        commande({"apercu", fichier.string(), "--gif", gif.string(), "--message", "2"}));
    EXPECT_EQ(cache.statut, 1);
    EXPECT_EQ(cache.erreur,
              "Rien à exporter : aucun des messages choisis n'est affiché (vide ou désactivé).\n");
    EXPECT_FALSE(fs::exists(absent.parent_path()));
}

// A fresh home with nothing saved: no session, no stored programme.
TEST_F(SourcesOutil, MaisonNeuveRienDEnregistre) {
    const struct {
        std::vector<std::string> arguments;
        int statut;
        std::string sortie;
        std::string erreur;
    } cas[] = {
        {commande({"apercu", "--session"}), 1, "", "Aucune session enregistrée.\n"},
        {commande({"envoyer", "--session"}), 1, "", "Aucune session enregistrée.\n"},
        {commande({"apercu", "--programme", "Salon"}), 1, "", "Fichier introuvable.\n"},
        {commande({"programmes"}), 0, "", ""},
    };
    for (const auto& c : cas) {
        // The trace label is the subcommand followed by the last argument, for example "apercu
        // --session".
        SCOPED_TRACE(c.arguments[1] + " " + c.arguments.back());
        const auto issue = maison.lancer(c.arguments);
        EXPECT_EQ(issue.statut, c.statut);
        EXPECT_EQ(issue.sortie, c.sortie);
        EXPECT_EQ(issue.erreur, c.erreur);
    }
    // None of these commands reached USB enumeration, not even `envoyer`, which fails before it
    // looks for a badge.
    EXPECT_TRUE(maison.appels_usb("enumeration").empty());
}

TEST_F(SourcesOutil, SessionIllisibleDiteEtLaisseeALaFenetre) {
    // A session a newer version wrote: not "no session", and left in place, byte for
    // byte, for the window to put aside and tell its user about.
    const std::string octets = R"({"messages": [{"effet": "spirale"}]})";
    const fs::path session = maison.fichier_session();
    maison.ecrire(session, octets);
    const auto apercu = maison.lancer(commande({"apercu", "--session"}));
    EXPECT_EQ(apercu.statut, 1);
    EXPECT_EQ(apercu.sortie, "");
    EXPECT_EQ(apercu.erreur, "Ce fichier n'est pas un programme Lumivane LED Badge.\n");
    // The programmes folder must still hold the session file and nothing else: no renamed file or
    // copy is left beside it.
    std::vector<fs::path> entrees;
    for (const auto& e : fs::directory_iterator(maison.dossier_programmes()))
        entrees.push_back(e.path());
    EXPECT_EQ(entrees, std::vector<fs::path>{session});
    std::ifstream flux(session, std::ios::binary);
    // The session's content must be unchanged, byte for byte.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(flux), {}), octets);
}

TEST_F(SourcesOutil, EntreeStandardLueCommeUnFichier) {
    const struct {
        const char* nom;
        std::string entree;
        std::string erreur;
    } cas[] = {
        {"vide", "", "Ce fichier n'est pas un programme Lumivane LED Badge.\n"},
        {"pas_un_programme", "{}", "Ce fichier n'est pas un programme Lumivane LED Badge.\n"},
        {"suivi_d_autre_chose", std::string(SALON) + "x",
         "Ce fichier n'est pas un programme Lumivane LED Badge.\n"},
        {"latin1", "{\"nom\": \"\xE9t\xE9\", \"messages\": []}", "Fichier illisible.\n"},
        // A good programme, then spaces up to one byte past the 1 MiB a file may hold.
        {"trop_grand",
         std::string(SALON) + std::string(1024 * 1024 + 1 - std::string(SALON).size(), ' '),
         "Fichier illisible.\n"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto issue = maison.lancer(commande({"rapports", "-"}), c.entree);
        EXPECT_EQ(issue.statut, 1);
        EXPECT_EQ(issue.sortie, "");
        EXPECT_EQ(issue.erreur, c.erreur);
    }
    // The same reader as for a file: twelve messages are read as the first eight.
    std::string douze = R"({"messages": [)";
    for (int i = 1; i <= 12; ++i)
        douze += std::string(i > 1 ? "," : "") + R"({"contenu": {"type": "texte", "texte": ")" +
                 std::to_string(i) + R"("}})";
    douze += "]}";
    std::string huit = R"({"messages": [)";
    for (int i = 1; i <= 8; ++i)
        huit += std::string(i > 1 ? "," : "") + R"({"contenu": {"type": "texte", "texte": ")" +
                std::to_string(i) + R"("}})";
    huit += "]}";
    const fs::path fichier = maison.racine() / "huit.json";
    maison.ecrire(fichier, huit);
    const auto depuis_entree = maison.lancer(commande({"rapports", "-"}), douze);
    const auto depuis_fichier = maison.lancer(commande({"rapports", fichier.string()}));
    EXPECT_EQ(depuis_entree.statut, 0) << depuis_entree.erreur;
    EXPECT_EQ(depuis_entree.sortie, depuis_fichier.sortie);
}

TEST_F(SourcesOutil, MessagesEnLigneDansLOrdreAvecLeursReglages) {
    const fs::path dessin = maison.racine() / "croix.txt";
    // The drawing file uses CRLF line endings, yet it must give the same 3 × 3 image the settings
    // file spells out with plain rows.
    maison.ecrire(dessin, "#.#\r\n.#.\r\n#.#\r\n");
    const fs::path reglages = maison.racine() / "reglages.json";
    maison.ecrire(reglages, R"({"messages": [
      {"contenu": {"type": "texte", "texte": "Salut", "police": "gras"}, "effet": "fixe", "vitesse": 7, "clignotement": true, "bordure": true},
      {"contenu": {"type": "image", "lignes": ["#.#", ".#.", "#.#"]}, "effet": "fixe", "vitesse": 7, "clignotement": true, "bordure": true},
      {"contenu": {"type": "texte", "texte": "Fin", "police": "gras"}, "effet": "fixe", "vitesse": 7, "clignotement": true, "bordure": true}
    ]})");
    const fs::path defauts = maison.racine() / "defauts.json";
    maison.ecrire(defauts, R"({"messages": [{"contenu": {"type": "texte", "texte": "Salut"}}]})");

    const struct {
        const char* nom;
        std::vector<std::string> en_ligne;
        fs::path fichier;
    } cas[] = {
        {"reglages",
         commande({"rapports", "--texte", "Salut", "--dessin", "croix.txt", "--police", "gras",
                   "--effet", "fixe", "--texte", "Fin", "--vitesse", "7", "--clignotement",
                   "--bordure"}),
         reglages},
        {"defauts", commande({"rapports", "--texte", "Salut"}), defauts},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto en_ligne = maison.lancer(c.en_ligne);
        const auto depuis_fichier = maison.lancer(commande({"rapports", c.fichier.string()}));
        ASSERT_EQ(en_ligne.statut, 0) << en_ligne.erreur;
        ASSERT_EQ(depuis_fichier.statut, 0) << depuis_fichier.erreur;
        EXPECT_EQ(en_ligne.sortie, depuis_fichier.sortie);
    }
    // The order counts: the drawing first gives another stream.
    const auto inverse = maison.lancer(commande(
        {"rapports", "--dessin", dessin.string(), "--texte", "Salut", "--texte", "Fin", "--police",
         "gras", "--effet", "fixe", "--vitesse", "7", "--clignotement", "--bordure"}));
    // These are the same options with the drawing moved to the front, so the stream must differ
    // from the settings file's.
    EXPECT_NE(inverse.sortie, maison.lancer(commande({"rapports", reglages.string()})).sortie);
}

// A slow command writing into a FIFO: it opens it 300 ms from now (as soon as a reader is
// there, within ten seconds), writes each piece with a pause between them, then closes it.
// Gives whether it found a reader.
std::future<bool> ecrivain_lent(const fs::path& tube, std::vector<std::string> morceaux) {
    // The thread works on its own copies of the path and the pieces, so it does not depend on the
    // caller's variables.
    return std::async(std::launch::async, [tube, morceaux = std::move(morceaux)] {
        // A reader that leaves early makes the write fail here, not kill the test.
        sigset_t tuyau;
        sigemptyset(&tuyau);
        sigaddset(&tuyau, SIGPIPE);
        // `pthread_sigmask` blocks SIGPIPE in this thread only, so a write with no reader returns
        // an error instead of raising the signal.
        pthread_sigmask(SIG_BLOCK, &tuyau, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int fd = -1;
        // A non-blocking write-only open of a FIFO fails with ENXIO while no reader has it open.
        // The loop retries every 10 ms until a reader appears or ten seconds pass; any other error
        // stops it at once.
        while ((fd = ::open(tube.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 &&
               errno == ENXIO && std::chrono::steady_clock::now() < limite)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (fd < 0) return false;
        ::fcntl(fd, F_SETFL, 0);
        for (std::size_t k = 0; k < morceaux.size(); ++k) {
            // The 200 ms pause makes the data arrive in separate parts, so a reader that stopped
            // at the first short read would get only the first piece.
            if (k > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
            std::string_view reste = morceaux[k];
            while (!reste.empty()) {
                const ssize_t n = ::write(fd, reste.data(), reste.size());
                // An error or a zero-byte write gives up on this piece and goes on to the next.
                if (n <= 0) break;
                reste.remove_prefix(static_cast<std::size_t>(n));
            }
        }
        ::close(fd);
        return true;
    });
}

TEST_F(SourcesOutil, DessinLuDUnTubeJusquALaFinCommeCatLeLirait) {
    const fs::path croix = maison.racine() / "croix.txt";
    maison.ecrire(croix, "#.#\n.#.\n#.#\n");
    const auto depuis_fichier = maison.lancer(commande({"apercu", "--dessin", croix.string()}));
    ASSERT_EQ(depuis_fichier.statut, 0) << depuis_fichier.erreur;
    // Checks that the file-based result holds the drawing, because it is the expected output of
    // the slow case below.
    ASSERT_NE(depuis_fichier.sortie.find("Message 1 (3 colonnes)\n#.#\n"), std::string::npos);

    const struct {
        const char* nom;
        std::vector<std::string> morceaux;
        int statut;
        std::string sortie;
        std::string erreur;
    } cas[] = {
        {"lent_en_deux_fois", {"#.#\n.#", ".\n#.#\n"}, 0, depuis_fichier.sortie, ""},
        // One byte past the size a file may have, as for a regular file.
        {"trop_grand", {std::string(1024 * 1024 + 1, '.')}, 1, "", "Fichier illisible.\n"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const fs::path tube = maison.racine() / (std::string(c.nom) + ".fifo");
        // A new FIFO for each case, named after the case, readable and writable only by its owner.
        ASSERT_EQ(::mkfifo(tube.c_str(), 0600), 0) << std::strerror(errno);
        auto ecrivain = ecrivain_lent(tube, c.morceaux);
        // The writer is started first but waits 300 ms, so the tool is already running when the
        // data begins to arrive.
        const auto issue = maison.lancer(commande({"apercu", "--dessin", tube.string()}));
        // `get()` waits for the writer. A false result means the tool never opened the FIFO for
        // reading within the ten seconds.
        EXPECT_TRUE(ecrivain.get()) << "l'outil n'a pas attendu l'écrivain";
        EXPECT_EQ(issue.statut, c.statut);
        EXPECT_EQ(issue.sortie, c.sortie);
        EXPECT_EQ(issue.erreur, c.erreur);
    }
    // What cannot be read at all stays unreadable.
    const auto dossier = maison.lancer(commande({"apercu", "--dessin", maison.racine().string()}));
    EXPECT_EQ(dossier.statut, 1);
    EXPECT_EQ(dossier.erreur, "Fichier illisible.\n");
}

TEST_F(SourcesOutil, NiFichierOrdinaireNiTubeEstIllisible) {
    // A device is no file to read, for a drawing as for a programme: /dev/null would give
    // an empty drawing, a terminal would be waited for.
    const struct {
        const char* nom;
        std::vector<std::string> arguments;
    } cas[] = {
        {"dessin", commande({"apercu", "--dessin", "/dev/null"})},
        {"fichier_de_programme", commande({"apercu", "/dev/null"})},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto issue = maison.lancer(c.arguments);
        EXPECT_EQ(issue.statut, 1);
        EXPECT_EQ(issue.sortie, "");
        EXPECT_EQ(issue.erreur, "Fichier illisible.\n");
    }
}

}  // namespace
}  // namespace outil::essai
