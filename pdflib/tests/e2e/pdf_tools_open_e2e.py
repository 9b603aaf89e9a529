#!/usr/bin/python3
"""End-to-end test of the command-line tools' answer for files that do not open: qpdf copies of a
page, encrypted with an empty user password, with a user password, and with a damaged encryption
dictionary (no /O, no /U, no document ID), go through orvane-pdf-render (picture and word boxes),
orvane-pdf-text (direct access and whole-file load) and orvane-pdf-images. Every tool opens the
file with the empty user password and gives the same reason for the others: "BadPassword" for the
locked one, "BadStructure" for the damaged ones (exit status 1; 4 from the whole-file load when a
password is needed).

usage: pdf_tools_open_e2e.py <orvane-pdf-render> <orvane-pdf-text> <orvane-pdf-images>
"""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
from make_hostile_pdfs import pdf_file  # noqa: E402
from pdfwrite import stream  # noqa: E402

RENDER = TEXT = IMAGES = None

CONTENT = b"BT /F1 24 Tf 72 700 Td (Hello world) Tj ET"


def clear_pdf():
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
        b" /Resources << /Font << /F1 5 0 R >> >> >>",
        stream(CONTENT),
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    return pdf_file(objects)


class ToolsAnswerAlike(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.dir = self.folder.name
        with open(os.path.join(self.dir, "clear.pdf"), "wb") as f:
            f.write(clear_pdf())

    def tearDown(self):
        self.folder.cleanup()

    def encrypted(self, name, user):
        path = os.path.join(self.dir, name)
        subprocess.run(["qpdf", "--allow-weak-crypto", "--object-streams=disable", "--encrypt", user, "owner",
                        "128", "--use-aes=n", "--", os.path.join(self.dir, "clear.pdf"), path], check=True)
        return path

    def answers(self, path):
        """(exit status, last line of standard error) of every tool on path."""
        runs = {
            "render": [RENDER, path, "1", "72", os.path.join(self.dir, "page.png")],
            "render --words": [RENDER, "--words", path, "1", os.path.join(self.dir, "words.txt")],
            "text": [TEXT, path, "1", "0"],
            "text --loaded": [TEXT, "--loaded", path, "1", "0"],
            "images": [IMAGES, path, os.path.join(self.dir, "images")],
        }
        seen = {}
        for name, command in runs.items():
            done = subprocess.run(command, capture_output=True, text=True, timeout=60)
            lines = done.stderr.strip().splitlines()
            seen[name] = (done.returncode, lines[-1] if lines else "")
        return seen

    def test_every_tool_gives_the_same_answer(self):
        opened = self.encrypted("empty-user.pdf", "")
        locked = self.encrypted("locked.pdf", "user")
        with open(opened, "rb") as f:
            bytes_ = f.read()
        cases = [(opened, ""), (locked, "BadPassword")]
        for old, new in ((b"/O <", b"/X <"), (b"/U <", b"/X <"), (b"/ID [", b"/XX [")):
            self.assertIn(old, bytes_)
            damaged = os.path.join(self.dir, "damaged-%s.pdf" % old[1:3].decode().strip())
            with open(damaged, "wb") as f:
                f.write(bytes_.replace(old, new, 1))
            cases.append((damaged, "BadStructure"))
        for path, reason in cases:
            for tool, answer in self.answers(path).items():
                status = 0 if not reason else 4 if reason == "BadPassword" and tool == "text --loaded" else 1
                self.assertEqual(answer, (status, reason), "%s on %s" % (tool, os.path.basename(path)))


if __name__ == "__main__":
    RENDER, TEXT, IMAGES = sys.argv[1:4]
    unittest.main(argv=sys.argv[:1] + sys.argv[4:])
