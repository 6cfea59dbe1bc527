// The command "exporter_gif": the bytes the engine makes for the messages chosen, written
// whole or not at all, and the sentences of each outcome.
#include <gtest/gtest.h>

#include <set>

#include "commandes.hpp"
#include "fichiers_essai.hpp"
#include "hote_essai.hpp"
#include "moteur/gif.hpp"
#include "moteur/sequence.hpp"
#include "stockage_essai.hpp"

namespace noyau {
namespace {

namespace fs = std::filesystem;
using essai::contenu_dossier;
using essai::programme;
using essai::texte;

class ExportGif : public ::testing::Test {
  protected:
    // The table starts empty and receives only the preview commands. The images folder is created
    // so that tests can check it stays empty.
    ExportGif() {
        ajouter_commandes_apercu(table_);
        fs::create_directories(dossier_);
    }

    // `numero` 0 stands for the whole programme and 1 to 8 for one message, as the cases below use
    // it.
    Resultat exporter(const fs::path& chemin, const moteur::Programme& p, std::size_t numero,
                      unsigned echelle = 1) {
        return table_.executer("exporter_gif",
                               {{"chemin", chemin.string()},
                                {"programme", moteur::vers_json(p)},
                                {"numero_message", numero},
                                {"echelle", echelle}},
                               contexte_);
    }

    essai::HoteEssai hote_;
    SuiviBadge badge_;
    Contexte contexte_{hote_, badge_};
    TableCommandes table_;
    fs::path dossier_ = hote_.racine() / "images";
};

moteur::Message eteint(std::string t) {
    moteur::Message m = texte(std::move(t));
    m.actif = false;
    return m;
}

// The messages chosen, as the engine plays them, made into a GIF by the engine alone.
std::string attendu(const std::vector<moteur::Message>& messages, unsigned echelle) {
    // Dereferences the result, which assumes the engine accepts these messages.
    return *moteur::ecrire_gif(moteur::lecture(messages), echelle);
}

TEST_F(ExportGif, UnMessageOuToutLeProgrammeDansLOrdre) {
    moteur::Message b = texte("B", 8);
    b.effet = moteur::Effet::Fixe;
    // Speed 0 is brought to 1, as the badge and the preview play it.
    const auto p = programme("p", {texte("A", 0), eteint("caché"), b});
    moteur::Message a1 = texte("A", 1);
    const struct {
        const char* cas;
        std::size_t numero;
        unsigned echelle;
        std::vector<moteur::Message> joues;
    } cas[] = {
        {"tout", 0, 1, {a1, b}},
        {"message 3", 3, 2, {b}},
        {"message 1", 1, 3, {a1}},
    };
    for (const auto& c : cas) {
        const fs::path chemin = dossier_ / (std::string(c.cas) + ".gif");
        const auto r = exporter(chemin, p, c.numero, c.echelle);
        ASSERT_TRUE(r) << c.cas << " : " << r.error();
        const std::string octets = attendu(c.joues, c.echelle);
        EXPECT_EQ(essai::lire_texte(chemin), octets) << c.cas;
        // The reported size is the number of bytes written.
        EXPECT_EQ((*r)["octets"], octets.size()) << c.cas;
        EXPECT_EQ((*r)["phrase"], "Aperçu exporté en GIF : « " + chemin.string() + " ».");
    }
    // The whole programme lasts A's steps then B's, each but its last frame.
    const auto tout = exporter(dossier_ / "tout.gif", p, 0);
    const moteur::Matrice ra = moteur::mettre_en_page(a1);
    const moteur::Matrice rb = moteur::mettre_en_page(b);
    const std::size_t na = moteur::Sequence(a1, ra).nombre();
    const std::size_t nb = moteur::Sequence(b, rb).nombre();
    // For each message, its frame count less one, times the per-frame delay the test expects for
    // that message.
    EXPECT_EQ((*tout)["duree_ms"], (na - 1) * 94 + (nb - 1) * 46);
}

TEST_F(ExportGif, RienAExporterNeCreeAucunFichier) {
    const auto p = programme("p", {eteint("caché"), texte("")});
    const std::string phrase =
        "Rien à exporter : aucun des messages choisis n'est affiché (vide ou désactivé).";
    // Numbers 0, 1 and 2 select only a disabled or an empty message. Number 8 is still accepted
    // but holds no message, so it gives the same sentence.
    for (const std::size_t numero : {0u, 1u, 2u, 8u})
        EXPECT_EQ(exporter(dossier_ / "x.gif", p, numero), essai::echec(phrase)) << numero;
    EXPECT_TRUE(fs::is_empty(dossier_));
}

TEST_F(ExportGif, ArgumentsHorsLimitesRefuses) {
    const auto p = programme("p", {texte("A")});
    // Message 9, and scales 0 and 4, are out of range: the other tests accept message numbers 0 to
    // 8 and scales 1 to 3.
    EXPECT_FALSE(exporter(dossier_ / "x.gif", p, 9));
    EXPECT_FALSE(exporter(dossier_ / "x.gif", p, 1, 0));
    EXPECT_FALSE(exporter(dossier_ / "x.gif", p, 1, 4));
    // A relative path is refused, and nothing is written to the current folder.
    EXPECT_FALSE(exporter("relatif.gif", p, 1));
    EXPECT_TRUE(fs::is_empty(dossier_));
    EXPECT_FALSE(fs::exists("relatif.gif"));
}

TEST_F(ExportGif, DossierImpossibleAEcrireDonneUnePhraseClaire) {
    const auto p = programme("p", {texte("A")});
    // A folder that does not exist, and a "folder" that is a file: nothing is created.
    essai::ecrire_texte(dossier_ / "fichier", "x");
    for (const fs::path& chemin : {dossier_ / "absent" / "a.gif", dossier_ / "fichier" / "a.gif"})
        EXPECT_EQ(exporter(chemin, p, 1),
                  essai::echec("Impossible d'écrire le GIF « " + chemin.string() +
                               " » : vérifiez le dossier et la place libre."));
    // Only the file placed by the test remains.
    EXPECT_EQ(contenu_dossier(dossier_), std::set<std::string>{"fichier"});
}

TEST_F(ExportGif, EcritureInterrompueLaisseLAncienFichierEtAucunTemporaire) {
    const fs::path chemin = dossier_ / "apercu.gif";
    essai::ecrire_texte(chemin, "ancien");
    // A child process may write at most 4 KiB per file; the GIF of this message is larger.
    const auto p = programme("p", {texte("Une écriture qui s'arrête en route")});
    // The GIF must be larger than the child's limit, so that its write really fails partway
    // through.
    ASSERT_GT(attendu({texte("Une écriture qui s'arrête en route")}, 1).size(), 4096u);
    int statut = 0;
    essai::dans_un_enfant_limite(
        4096,
        [&] {
            const auto r = exporter(chemin, p, 1, 1);
            return !r && r.error().starts_with("Impossible d'écrire le GIF");
        },
        statut);
    // Stops here if the child could not be run or checked.
    if (HasFatalFailure()) return;
    EXPECT_EQ(WEXITSTATUS(statut), 0) << "the child's export should answer a write failure";
    // The interrupted write leaves the old file untouched and no temporary file next to it.
    EXPECT_EQ(essai::lire_texte(chemin), "ancien");
    EXPECT_EQ(contenu_dossier(dossier_), std::set<std::string>{"apercu.gif"});
}

TEST_F(ExportGif, CEstUneTache) {
    const Commande* c = table_.trouver("exporter_gif");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->execution, Execution::Tache);
}

}  // namespace
}  // namespace noyau
