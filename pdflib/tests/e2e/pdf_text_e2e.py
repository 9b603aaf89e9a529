#!/usr/bin/python3
"""End-to-end test of orvane-pdf-text: a several-page document is written by LibreOffice, copied
by qpdf with AES-128 encryption, and the words of every page compared with pdftotext's; damaged
page trees must answer quickly.

usage: pdf_text_e2e.py <orvane-pdf-text>
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

TOOL = None

PARAGRAPHS = [
    ["Reading aloud starts with the first paragraph of the page.",
     "Orvane marks every word while the voice speaks it, 1234 times a day."],
    ["The second page holds numbers like 3.14 and 2,718 beside plain words.",
     "Quotes (in brackets) and commas, semicolons; colons: all stay."],
    ["Pagina tre: una voce italiana legge anche questo testo.",
     "The last page ends here."],
]


def flat_odt(pages):
    """A flat ODF text document, each inner list on a page of its own."""
    body = []
    for number, paragraphs in enumerate(pages):
        for index, text in enumerate(paragraphs):
            style = ' text:style-name="Break"' if number and not index else ""
            body.append("<text:p%s>%s</text:p>" % (style, text))
    return """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:automatic-styles>
  <style:style style:name="Break" style:family="paragraph">
   <style:paragraph-properties fo:break-before="page"/>
  </style:style>
 </office:automatic-styles>
 <office:body><office:text>%s</office:text></office:body>
</office:document>
""" % "\n".join(body)


def run(args, timeout=60):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)


def page_count(path, password=None):
    args = ["qpdf", "--show-npages", path]
    if password is not None:
        args.insert(1, "--password=" + password)
    return int(run(args).stdout)


def reference_words(path, page, password=None):
    args = ["pdftotext", "-q", "-enc", "UTF-8", "-f", str(page), "-l", str(page)]
    if password is not None:
        args += ["-upw", password] if password != "owner" else ["-opw", password]
    return run(args + [path, "-"]).stdout.decode("utf-8").split()


def tool_words(path, page, option=0, password=None):
    args = [TOOL, path, str(page), str(option)] + ([password] if password is not None else [])
    result = run(args)
    return result.returncode, result.stdout.decode("utf-8").split()


def box_words(output):
    """The quoted words of word-box lines."""
    words = []
    for line in output.decode("utf-8").split("\r\n"):
        last = line.rfind('"')
        first = line.rfind(',"', 0, last)
        if first >= 0 and last > first + 2:
            words += line[first + 2:last].split()
    return words


class Fixtures:
    folder = None
    plain = None

    @classmethod
    def make(cls):
        if cls.folder:
            return
        cls.folder = tempfile.mkdtemp(prefix="orvane-pdf-text-")
        source = os.path.join(cls.folder, "document.fodt")
        with open(source, "w", encoding="utf-8") as f:
            f.write(flat_odt(PARAGRAPHS))
        profile = os.path.join(cls.folder, "profile")
        run(["soffice", "--headless", "--norestore", "-env:UserInstallation=file://" + profile,
             "--convert-to", "pdf", "--outdir", cls.folder, source], timeout=240)
        cls.plain = os.path.join(cls.folder, "document.pdf")

    @classmethod
    def encrypted(cls, name, user, object_streams):
        path = os.path.join(cls.folder, name)
        if not os.path.exists(path):
            args = ["qpdf", "--encrypt", user, "owner", "128", "--use-aes=y", "--"]
            if object_streams:
                args.insert(1, "--object-streams=generate")
            subprocess.run(args + [cls.plain, path], check=True)
        return path


class GeneratedDocument(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not shutil.which("soffice"):
            raise unittest.SkipTest("soffice is not installed")
        Fixtures.make()

    def compare_every_page(self, path, password=None):
        pages = page_count(path, password)
        self.assertEqual(pages, len(PARAGRAPHS))
        for page in range(1, pages + 1):
            expected = reference_words(path, page, password)
            self.assertTrue(expected, "pdftotext read nothing on page %d" % page)
            for option in (0, 4):
                status, words = tool_words(path, page, option, password)
                if option == 4:
                    args = [TOOL, path, str(page), "4"] + ([password] if password is not None else [])
                    words = box_words(run(args).stdout)
                self.assertEqual(status, 0)
                self.assertEqual(words, expected, "page %d, option %d" % (page, option))
        status, _ = tool_words(path, pages + 1, 0, password)
        self.assertEqual(status, 2)

    def test_plain_document(self):
        self.compare_every_page(Fixtures.plain)

    def test_aes_copy_with_user_password(self):
        self.compare_every_page(Fixtures.encrypted("user.pdf", "user", False), "user")

    def test_aes_copy_with_owner_password(self):
        self.compare_every_page(Fixtures.encrypted("user.pdf", "user", False), "owner")

    def test_aes_copy_with_empty_user_password_and_object_streams(self):
        self.compare_every_page(Fixtures.encrypted("empty.pdf", "", True), None)

    def test_wrong_password_is_refused(self):
        path = Fixtures.encrypted("user.pdf", "user", False)
        for password in (None, "wrong", "User"):
            args = [TOOL, path, "1", "0"] + ([password] if password is not None else [])
            result = run(args)
            self.assertEqual(result.returncode, 1, password)
            self.assertEqual(result.stderr.strip(), b"BadPassword")


def damaged_file(kids_cycle):
    """A page tree whose root lists itself among its kids, or whose page's /Parent chain
    runs in a circle; both claim far more pages than there are."""
    objects = ["<< /Type /Catalog /Pages 2 0 R >>"]
    if kids_cycle:
        objects.append("<< /Type /Pages /Kids [3 0 R 2 0 R] /Count 1000000 >>")
        objects.append("<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>")
    else:
        objects.append("<< /Type /Pages /Kids [3 0 R] /Count 1 /Parent 4 0 R >>")
        objects.append("<< /Type /Page /Parent 4 0 R /Contents 5 0 R >>")
    objects.append("<< /Type /Pages /Parent 2 0 R /Kids [3 0 R] /Count 1 >>")
    content = b"BT /F1 12 Tf 72 700 Td (Cycle) Tj ET"
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body.encode())
    offsets.append(len(out))
    out += b"5 0 obj\n<< /Length %d >>\nstream\n%s\nendstream\nendobj\n" % (len(content), content)
    xref = len(out)
    out += b"xref\n0 6\n0000000000 65535 f \n" + b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % xref
    return bytes(out)


class DamagedTrees(unittest.TestCase):
    def test_cycles_answer_within_a_second(self):
        with tempfile.TemporaryDirectory() as folder:
            for kids_cycle in (True, False):
                path = os.path.join(folder, "cycle.pdf")
                with open(path, "wb") as f:
                    f.write(damaged_file(kids_cycle))
                for page in (1, 2, 999999):
                    for option in (0, 4):
                        started = time.monotonic()
                        result = run([TOOL, path, str(page), str(option)], timeout=10)
                        self.assertLess(time.monotonic() - started, 1.0)
                        self.assertIn(result.returncode, (0, 2), (kids_cycle, page, option))
                        if page == 1:
                            self.assertEqual(result.returncode, 0)


class Usage(unittest.TestCase):
    def test_bad_usage_exits_3(self):
        for args in ([], ["a.pdf"], ["a.pdf", "x", "0"], ["a.pdf", "1", "y"], ["a.pdf", "1", "0", "p", "extra"]):
            self.assertEqual(run([TOOL] + args).returncode, 3, args)

    def test_missing_file_exits_1(self):
        result = run([TOOL, "/tmp/orvane-no-such-file.pdf", "1", "0"])
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.strip(), b"FileNotFound")


if __name__ == "__main__":
    TOOL = sys.argv.pop(1)
    try:
        unittest.main(verbosity=2)
    finally:
        if Fixtures.folder:
            shutil.rmtree(Fixtures.folder, ignore_errors=True)
