#!/usr/bin/env python3
"""The public header's generator: it refuses a documentation table that
disagrees with the export table, and the documented parameter names are
those of the functions' definitions in the code."""

import argparse
import os
import re
import shutil
import sys
import tempfile
import unittest

SOURCE = None  # the source tree, from --source


def generator():
    sys.path.insert(0, os.path.join(SOURCE, "tools", "gen"))
    import header  # noqa: E402
    import table  # noqa: E402

    return header, table


class DocumentationTable(unittest.TestCase):
    """Each mutation of the real documentation table is refused, naming why."""

    # (what is wrong, text replaced, replacement, words of the error)
    CASES = [
        (
            "a named row without its entry",
            "1903 | ValidateLink(handle)\n"
            "  TD_S_OK when `handle` is an open handle, else TD_E_FAIL.\n",
            "",
            "ValidateLink (ordinal 1903) is not documented",
        ),
        (
            "one parameter too many",
            "402 | InitLocal()",
            "402 | InitLocal(flags)",
            "InitLocal has 0 arguments in the export table, 1 here",
        ),
        (
            "one parameter too few",
            "1901 | OpenLink(host, handle, timeoutMs)",
            "1901 | OpenLink(host, handle)",
            "OpenLink has 3 arguments in the export table, 2 here",
        ),
        (
            "another function's name",
            "1902 | CloseLink(handle)",
            "1902 | DropLink(handle)",
            "ordinal 1902 is CloseLink in the export table",
        ),
        (
            "an ordinal the table does not have",
            "1906 | IsLinkConnected(",
            "{unused} | IsLinkConnected(",
            "ordinal {unused} is not in the export table",
        ),
        (
            "a section no group holds",
            "rows sub-objects\n",
            "",
            "no group holds the rows of section 'sub-objects'",
        ),
        (
            "a numbered row documented by name",
            "1903 | ValidateLink(handle)\n",
            "1903 | ValidateLink(handle)\n  x\n\n7 | Api7(out)\n",
            "Api7 is named after its ordinal",
        ),
        (
            "a parameter named twice",
            "1904 | ReconnectLink(handle, host)",
            "1904 | ReconnectLink(host, host)",
            "a parameter name appears twice",
        ),
        ("no group for the twins", "\ntwins\n", "\n", "exactly one group holds the twins"),
        (
            "a function without a description",
            "405 | IsRemoteConnected()\n"
            "  Returns 1 when the library is in remote mode and its connection is open,\n"
            "  else 0 (not a result code).\n",
            "405 | IsRemoteConnected()\n",
            "IsRemoteConnected has no description",
        ),
    ]

    def setUp(self):
        self.header, self.table = generator()
        api = os.path.join(SOURCE, "src", "api")
        self.tmp = tempfile.mkdtemp()
        self.table_path = os.path.join(self.tmp, "exports.tbl")
        shutil.copy(os.path.join(api, "exports.tbl"), self.table_path)
        with open(os.path.join(api, self.header.DOC_FILE), encoding="utf-8") as f:
            self.doc = f.read()

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def generate(self, doc):
        with open(os.path.join(self.tmp, self.header.DOC_FILE), "w", encoding="utf-8") as f:
            f.write(doc)
        rows, _ = self.table.read_table(self.table_path)
        rows.sort(key=lambda r: r.ordinal)
        return self.header.gen_header(rows, self.table_path)

    def test_the_real_table_is_accepted(self):
        text = self.generate(self.doc)
        self.assertTrue(
            "OpenLink(const TDCHAR* host, TDLINK* handle, int32_t timeoutMs);" in text,
            "OpenLink is not declared with its parameter names",
        )

    def unused_ordinal(self):
        """One past the highest ordinal the table exports, twins included."""
        rows, _ = self.table.read_table(self.table_path)
        return max(self.table.exported_ordinals(rows)) + 1

    def test_every_mutation_is_refused(self):
        unused = str(self.unused_ordinal())
        for what, old, new, words in self.CASES:
            new, words = new.replace("{unused}", unused), words.replace("{unused}", unused)
            with self.subTest(what):
                self.assertTrue(old in self.doc, f"the case no longer fits the table: {old!r}")
                with self.assertRaises(self.table.TableError) as caught:
                    self.generate(self.doc.replace(old, new, 1))
                self.assertIn(words, str(caught.exception))


def definitions(root):
    """{name: [parameter names]} of every exported function defined in root."""
    found = {}
    pattern = re.compile(r"TDAPI_CALL\s+(\w+)\s*\(([^)]*)\)\s*\{", re.S)
    for folder, _, files in os.walk(root):
        for name in files:
            if not name.endswith(".cc"):
                continue
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                for m in pattern.finditer(f.read()):
                    params = [
                        p.strip() for p in m.group(2).split(",") if p.strip() not in ("", "void")
                    ]
                    found[m.group(1)] = [re.findall(r"\w+", p)[-1] for p in params]
    return found


class NamesOfTheCode(unittest.TestCase):
    def test_documented_parameters_are_those_of_the_definitions(self):
        header, _ = generator()
        code = definitions(os.path.join(SOURCE, "src"))
        docs = [
            d
            for g in header.read_docs(
                header.doc_path(os.path.join(SOURCE, "src", "api", "exports.tbl"))
            )
            for d in g.docs
        ]
        self.assertTrue(docs)
        for doc in docs:
            with self.subTest(doc.name):
                self.assertIn(doc.name, code, "no definition found in src/")
                self.assertEqual(doc.params, code[doc.name])


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("--source", required=True)
    opts, rest = ap.parse_known_args()
    SOURCE = os.path.abspath(opts.source)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
