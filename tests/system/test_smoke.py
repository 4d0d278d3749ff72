import os

from quorel_test import QuorelTestCase, headless_env


class SmokeTest(QuorelTestCase):
    def test_missing_document_prints_usage_and_fails(self):
        result = self.run_quorel(env=headless_env())
        self.assertNotEqual(result.returncode, 0)
        self.assertIn(b"The required parameter 'ReST Source File' was not specified.", result.stderr)
        self.assertIn(b"Usage:", result.stderr)
        self.assertFalse(os.path.exists(self.config_path))
