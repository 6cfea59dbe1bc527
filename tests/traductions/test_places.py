"""The places' reader of scripts/traductions.py follows the rule shared with the application
and the page: every case of tests/cas/places.json, by its name."""
import json
import os
import sys
import unittest

RACINE_PROJET = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(RACINE_PROJET, "scripts"))
import traductions  # noqa: E402


class Places(unittest.TestCase):
    def test_chaque_cas_de_la_table_partagee(self):
        with open(os.path.join(RACINE_PROJET, "tests", "cas", "places.json"), encoding="utf-8") as f:
            cas = json.load(f)["cas"]
        self.assertTrue(cas)
        for c in cas:
            with self.subTest(c["nom"]):
                self.assertEqual(traductions.morceaux(c["texte"]),
                                 [tuple(m) for m in c["morceaux"]])


if __name__ == "__main__":
    unittest.main()
