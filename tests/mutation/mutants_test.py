#!/usr/bin/env python3
"""Checks of the mutant generator; ctest runs them as mutation.generator."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mutants  # noqa: E402


def mutants_of(source):
    """{line number: set of mutated lines} for a file of the given text."""
    with tempfile.TemporaryDirectory() as top:
        os.mkdir(os.path.join(top, "src"))
        with open(os.path.join(top, "src", "unit.cpp"), "w", encoding="utf-8") as f:
            f.write(source)
        found = {}
        for _, line_mutants in mutants.file_mutants(top, "src/unit.cpp"):
            for m in line_mutants:
                found.setdefault(m.line, set()).add(m.mutated)
        return found


def in_function(*body):
    return "void f() {\n" + "\n".join("  " + line for line in body) + "\n}\n"


class Operators(unittest.TestCase):
    # (what, source, line, the exact mutated lines of that line)
    CASES = [
        ("comparison, negation, constant", in_function("if (a < 10) g();"), 2, {
            "  if (a <= 10) g();", "  if (!(a < 10)) g();", "  if (a < 11) g();",
            "  if (a < 9) g();"}),
        ("equality both ways, logic", in_function("ok = a == b && c != d;"), 2, {
            "  ok = a != b && c != d;", "  ok = a == b && c == d;", "  ok = a == b || c != d;",
            "  ;"}),
        ("arithmetic", in_function("p += n + m;", "++i;"), 2, {
            "  p -= n + m;", "  p += n - m;", "  ;"}),
        ("increment", in_function("p += n + m;", "++i;"), 3, {"  --i;", "  ;"}),
        ("conditional arms", in_function("y = c ? g(a, b) : h;"), 2, {
            "  y = c ? h : g(a, b);", "  y = c ? g(0, b) : h;", "  y = c ? g(a, 0) : h;", "  ;"}),
        ("hexadecimal kept, zero only up", in_function("m = 0x7fu | 0;"), 2, {
            "  m = 0x80u | 0;", "  m = 0x7eu | 0;", "  m = 0x7fu | 1;", "  ;"}),
        ("template arguments and shifts", in_function("std::array<int, 3> a = b << c;"), 2,
         set()),
        ("strings and comments", in_function('g("a < b");  // x == 1'), 2, {"  ;"}),
        ("declarations kept", in_function("std::size_t n = g();", "auto* p = h();"), 2, set()),
        ("a condition that declares", in_function("if (int* p = g()) h();"), 2, set()),
        ("floats", in_function("x = 1.5f * 1e3 + 0x1p52;"), 2, {
            "  x = 1.5f * 1e3 - 0x1p52;", "  ;"}),
        ("continued statement", in_function("int x = c ? g(1)", "            : h(2);"), 3, {
            "              : h(3);", "              : h(1);"}),
        ("a condition over two lines", in_function("if (a &&", "    b)", "  g();"), 2, set()),
        ("the body of a braceless if", in_function("if (a)", "  g();"), 3, {"    ;"}),
        ("preprocessor", "#define N 3\nint x;\n", 1, set()),
        ("static_assert over lines", "static_assert(N ==\n              3);\n", 2, set()),
        ("a cache hint", in_function("__builtin_prefetch(p + 1);"), 2, set()),
        ("size and capacity", in_function("n = v.size() + p->capacity();"), 2, {
            "  n = v.capacity() + p->capacity();", "  n = v.size() + p->size();",
            "  n = v.size() - p->capacity();", "  ;"}),
        ("arguments of a call", in_function('g(a, n + 1, 0, "s");'), 2, {
            '  g(0, n + 1, 0, "s");', '  g(a, 0, 0, "s");', '  g(a, n - 1, 0, "s");',
            '  g(a, n + 2, 0, "s");', '  g(a, n + 0, 0, "s");', '  g(a, n + 1, 1, "s");',
            "  ;"}),
        ("declarations are not calls", "void f(const T& a, int n) {\n  T x(a);\n}\n", 2,
         set()),
        ("operands of a condition", in_function("if (a && b(c)) g();"), 2, {
            "  if (!(a && b(c))) g();", "  if (a || b(c)) g();", "  if (b(c)) g();",
            "  if (a) g();", "  if (a && b(0)) g();"}),
        ("a release inside a statement", in_function("if (p) std::free(p);"), 2, {
            "  if (!(p)) std::free(p);", "  if (p) (void)(p);", "  if (p) std::free(0);"}),
        ("a release that is the statement", in_function("delete q;"), 2, {"  ;"}),
        ("swap and move", in_function("std::swap(a, b);"), 2, {
            "  a = b;", "  std::swap(0, b);", "  std::swap(a, 0);", "  ;"}),
        ("a move", in_function("m[std::move(k)] = 1;"), 2, {
            "  m[k] = 1;", "  m[std::move(0)] = 1;", "  m[std::move(k)] = 2;",
            "  m[std::move(k)] = 0;", "  ;"}),
        ("integer constants of the same type",
         "constexpr std::size_t kA = 4;\nconstexpr std::size_t kB = 8;\nconstexpr int kC = 1;\n"
         + in_function("g(kA, kC);"), 5, {"  g(kB, kC);", "  g(0, kC);", "  g(kA, 0);", "  ;"}),
        ("attributes and alignment", "alignas(64) int fd = 1;\n", 1, {
            "alignas(64) int fd = 2;", "alignas(64) int fd = 0;"}),
    ]

    def test_cases(self):
        for what, source, line, expected in self.CASES:
            with self.subTest(what):
                self.assertEqual(mutants_of(source).get(line, set()), expected)


class Lines(unittest.TestCase):
    def test_context_of_lines(self):
        source = ("enum E { kA = 1 };\n"
                  "constexpr int kTable[] = {\n"
                  "    1, 2};\n"
                  "constexpr int kLimit = 4;\n"
                  "int f() {\n"
                  "  return 5;\n"
                  "}\n")
        lines = source.split("\n")
        contexts = mutants.line_contexts(mutants.masked_lines(lines))
        self.assertEqual(contexts[2], "table")
        self.assertEqual(contexts[3], "scope")
        self.assertEqual(contexts[5], "function")

    def test_ids_do_not_depend_on_line_numbers(self):
        body = in_function("x = a + b;")
        before = mutants_of(body)
        after = mutants_of("\n\n" + body)
        self.assertEqual(before[2], after[4])
        with tempfile.TemporaryDirectory() as top:
            os.mkdir(os.path.join(top, "src"))
            ids = []
            for text in (body, "\n\n" + body):
                with open(os.path.join(top, "src", "unit.cpp"), "w", encoding="utf-8") as f:
                    f.write(text)
                ids.append(sorted(m.id for _, ms in mutants.file_mutants(top, "src/unit.cpp")
                                  for m in ms))
            self.assertEqual(ids[0], ids[1])


class Choosing(unittest.TestCase):
    def test_counts_add_up_and_fit(self):
        def unit(lines, per_line):
            return [("function", [object()] * per_line) for _ in range(lines)]

        units = {"akcije": unit(10, 2), "small": unit(2, 1), "other": unit(30, 3)}
        for total in (0, 5, 40, 500):
            with self.subTest(total=total):
                counts = mutants.counts_per_unit(units, total)
                self.assertEqual(sum(counts.values()), min(total, 20 + 2 + 90))
                self.assertLessEqual(counts["small"], 2)


class Sync(unittest.TestCase):
    def test_only_changed_files_are_written(self):
        with tempfile.TemporaryDirectory() as src, tempfile.TemporaryDirectory() as dst:
            for name, text in (("same", "a"), ("changed", "b"), ("sub/new", "c")):
                os.makedirs(os.path.dirname(os.path.join(src, name)), exist_ok=True)
                with open(os.path.join(src, name), "w", encoding="utf-8") as f:
                    f.write(text)
            for name, text in (("same", "a"), ("changed", "old"), ("gone", "x")):
                with open(os.path.join(dst, name), "w", encoding="utf-8") as f:
                    f.write(text)
            old_time = 1_000_000_000
            for name in ("same", "changed"):
                os.utime(os.path.join(dst, name), (old_time, old_time))
            subprocess.run([sys.executable, mutants.__file__, "sync", "--src", src, "--dst", dst],
                           check=True)
            self.assertEqual(sorted(mutants.listed_files(dst, False)),
                             ["changed", "same", "sub/new"])
            self.assertEqual(os.path.getmtime(os.path.join(dst, "same")), old_time)
            self.assertGreater(os.path.getmtime(os.path.join(dst, "changed")), old_time)
            with open(os.path.join(dst, "changed"), encoding="utf-8") as f:
                self.assertEqual(f.read(), "b")


if __name__ == "__main__":
    unittest.main()
