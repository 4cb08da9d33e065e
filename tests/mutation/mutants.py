#!/usr/bin/env python3
"""Mutants of the calculator's source, for run.sh.

    mutants.py generate --src TOP --count N --seed S [--operators OP,OP]
                                                         the chosen mutants as TSV on stdout
    mutants.py select --src TOP --only ID,ID             the mutants with these ids, likewise
    mutants.py candidates --src TOP [--operators OP,OP]  every mutant the source allows, by unit
    mutants.py apply --mutants FILE --id ID --tree DIR --backup FILE
    mutants.py sync --src DIR --dst DIR [--git] [--exclude REL]   copy a tree, by content
    mutants.py report --mutants FILE --outcomes FILE --baseline-seconds S --md FILE --tsv FILE
                      [--compare OLD.tsv]

A mutant is one line of src/ replaced by a changed copy. Its id is a hash of the file, the
original line (and which of several equal lines it is) and the mutated line, so the same
mutant has the same id in every run while its line exists, wherever the line has moved.
"""

import argparse
import filecmp
import hashlib
import math
import os
import random
import re
import shutil
import subprocess
import sys
from dataclasses import dataclass

# How strongly each unit is sampled; a unit not named here weighs 1. The named ones carry the
# behaviour: the grammar's actions (akcije) and the variable table they act on
# (tabela_promenljivih), the scanner's rules and refills, the arithmetic and equality, the text
# form (float_text_tables holds its compile-time tables, and weighs what it weighed as part of
# float_text), the output's flushing and error paths, and the spare pools, which decide the
# memory of a long session. koeficijent is one type alias with no line to change: it draws no
# mutants, so it has no weight of its own. The grammar itself, src/parser.y, is not a unit: its
# actions are one call each into akcije, and the parser made of it is bison's.
UNIT_WEIGHTS = {
    "akcije": 3,
    "tabela_promenljivih": 3,
    "lex.yy": 3,
    "Polinom": 3,
    "float_text": 2,
    "float_text_tables": 2,
    "output": 2,
    "rezerve": 3,
}

# Lines in function bodies are preferred to declarations at namespace or class scope, and
# those to the rows of tables and enumerations.
CONTEXT_WEIGHTS = {"function": 4, "scope": 2, "table": 1}

SOURCE_SUFFIXES = (".cpp", ".h")

COMPARISON_FLIPS = {"<": "<=", "<=": "<", ">": ">=", ">=": ">", "==": "!=", "!=": "=="}
ARITHMETIC_FLIPS = {"+": "-", "-": "+", "+=": "-=", "-=": "+=", "++": "--", "--": "++"}
LOGIC_FLIPS = {"&&": "||", "||": "&&"}

# clang-format puts spaces around binary operators and none inside template brackets, so a
# spaced operator is an operator.
SPACED_COMPARISON = re.compile(r"(?<= )(<=|>=|==|!=|<|>)(?= )")
SPACED_ARITHMETIC = re.compile(r"(?<= )(\+=|-=|\+|-)(?= )")
INCREMENT = re.compile(r"\+\+|--")
SPACED_LOGIC = re.compile(r"(?<= )(&&|\|\|)(?= )")
INTEGER = re.compile(r"(?<![\w.'])(0[xX][0-9a-fA-F']+|0[bB][01']+|[0-9][0-9']*)([uUlLzZ]*)(?![\w.'])")
CONDITION = re.compile(r"\b(?:if|while)\s*(?:constexpr\s*)?\(")
# A declaration in a condition (`if (T* p = f())`) cannot be negated.
DECLARED_IN_CONDITION = re.compile(r"^\s*[\w:<>]+[\s*&]+\w+\s*=[^=]")

# Statements that no change can make do anything else: a discarded value, a hint to the
# processor's cache.
NO_EFFECT_STATEMENTS = ("(void)", "__builtin_prefetch")

STATEMENT_KEYWORDS = {
    "return", "break", "continue", "goto", "case", "default", "using", "typedef", "template",
    "static_assert", "co_return", "co_yield", "co_await", "namespace", "class", "struct",
    "enum", "union", "friend", "public", "private", "protected", "if", "else", "for", "while",
    "do", "switch", "try", "catch",
}  # fmt: skip
DECLARATION_WORDS = {
    "const", "constexpr", "static", "inline", "auto", "thread_local", "extern", "volatile",
    "unsigned", "signed", "mutable", "register",
}  # fmt: skip
# Two words in a row begin a declaration (`std::size_t n = 0;`, `auto* p = ...`); an
# expression statement never does, but for `delete p` and `throw x`.
TWO_WORDS = re.compile(r"^(?:\[\[[^\]]*\]\]\s*)?([A-Za-z_][\w:]*(?:<[^;]*>)?)[\s*&]+([A-Za-z_]\w*)")


@dataclass
class Mutant:
    id: str
    unit: str
    file: str
    line: int
    operator: str
    original: str
    mutated: str


# --- reading the source -------------------------------------------------------------------


def unit_of(path):
    """akcije.cpp and akcije.h are the unit akcije."""
    name = os.path.basename(path)
    for suffix in SOURCE_SUFFIXES:
        if name.endswith(suffix):
            return name[: -len(suffix)]
    return name


def masked_lines(lines):
    """The lines with comments blanked and the insides of string and character literals
    replaced by '_', each of the same length as the original, so that positions found in the
    masked line are positions in the real one."""
    masked = []
    in_comment = False
    for line in lines:
        out = []
        i, n = 0, len(line)
        while i < n:
            if in_comment:
                end = line.find("*/", i)
                stop = n if end < 0 else end + 2
                out.append(" " * (stop - i))
                i = stop
                in_comment = end < 0
                continue
            if line.startswith("//", i):
                out.append(" " * (n - i))
                break
            if line.startswith("/*", i):
                out.append("  ")
                i += 2
                in_comment = True
                continue
            c = line[i]
            digit_separator = c == "'" and i > 0 and line[i - 1].isdigit()
            if c in "\"'" and not digit_separator:
                j = i + 1
                while j < n and line[j] != c:
                    j += 2 if line[j] == "\\" else 1
                j = min(j, n - 1)
                out.append(c + "_" * (j - i - 1) + c)
                i = j + 1
                continue
            out.append(c)
            i += 1
        masked.append("".join(out))
    return masked


def brace_kind(header):
    """What a '{' opens, from the code since the last ';', '{' or '}'."""
    h = " ".join(header.split())
    if re.search(r"\bnamespace\b", h) or h.startswith('extern "'):
        return "namespace"
    if re.search(r"\benum\b", h):
        return "enum"
    if re.search(r"\b(class|struct|union)\b", h) and "(" not in h and "=" not in h:
        return "type"
    if re.match(r"(else\s+)?(if|for|while|switch|catch)\b", h):
        return "block"
    if h == "" or h.endswith(":") or re.search(r"\b(else|do|try)$", h):
        return "block"
    if re.search(r"\)(\s*(const|noexcept|override|final|mutable)\b|\s*->\s*[\w:<>,&*\s]+)*$", h):
        return "function"
    # `= {` begins a table; `T{...}` and `return {...}` are values.
    return "table" if h.endswith("=") else "init"


def line_contexts(masked):
    """For each line: 'function', 'scope' or 'table', from the braces that enclose it or that
    open on it."""
    contexts = []
    stack = []
    header = []
    for code in masked:
        at_start = list(stack)
        opened = []
        for c in code:
            if c == "{":
                kind = brace_kind("".join(header))
                stack.append(kind)
                opened.append(kind)
                header = []
            elif c == "}":
                if stack:
                    stack.pop()
                header = []
            elif c == ";":
                header = []
            else:
                header.append(c)
        header.append(" ")
        contexts.append(context_of(at_start, opened))
    return contexts


def context_of(enclosing, opened):
    if "function" in enclosing or "function" in opened:
        return "function"
    innermost = next((k for k in reversed(enclosing) if k not in ("block", "init")), None)
    if innermost in ("table", "enum") or "table" in opened:
        return "table"
    return "scope"


def skipped_lines(masked):
    """Preprocessor lines and static_asserts, which no mutant may touch."""
    skipped = set()
    continued = False
    asserting = False
    for number, code in enumerate(masked):
        stripped = code.strip()
        if continued or stripped.startswith("#"):
            skipped.add(number)
            continued = stripped.endswith("\\")
            continue
        if asserting or re.match(r"static_assert\b", stripped):
            skipped.add(number)
            asserting = not stripped.endswith(";")
    return skipped


def protected_spans(code):
    """Column ranges where a change cannot alter behaviour or cannot compile: template
    arguments, alignas() and attributes."""
    spans = []
    for m in re.finditer(r"\balignas\s*\(|\[\[", code):
        spans.append((m.start(), closing(code, m.end() - 1)))
    for i, c in enumerate(code):
        if c == "<" and i > 0 and (code[i - 1].isalnum() or code[i - 1] in "_:") \
                and code[i + 1 : i + 2] != "<" and code[i - 1 : i] != "<":
            spans.append((i, closing(code, i)))
    return spans


def closing(code, open_at):
    """The column just after the bracket that closes the one at open_at (end of line if none)."""
    pairs = {"(": ")", "[": "]", "{": "}", "<": ">"}
    opener = code[open_at]
    depth = 0
    for i in range(open_at, len(code)):
        c = code[i]
        if c == opener:
            depth += 1
        elif c == pairs[opener]:
            depth -= 1
            if depth == 0:
                return i + 1
    return len(code)


def inside(spans, column):
    return any(start <= column < end for start, end in spans)


# --- the operators: each yields (operator, mutated line) ----------------------------------


def replace_at(line, start, end, text):
    return line[:start] + text + line[end:]


def flip_comparisons(line, code, spans):
    for m in SPACED_COMPARISON.finditer(code):
        if not inside(spans, m.start()):
            yield "comparison", replace_at(line, m.start(), m.end(), COMPARISON_FLIPS[m.group()])


def flip_arithmetic(line, code, spans):
    for m in SPACED_ARITHMETIC.finditer(code):
        if not inside(spans, m.start()):
            yield "arithmetic", replace_at(line, m.start(), m.end(), ARITHMETIC_FLIPS[m.group()])
    for m in INCREMENT.finditer(code):
        if not inside(spans, m.start()) and code[m.end() : m.end() + 1] != ">":
            yield "arithmetic", replace_at(line, m.start(), m.end(), ARITHMETIC_FLIPS[m.group()])


def flip_logic(line, code, spans):
    for m in SPACED_LOGIC.finditer(code):
        if not inside(spans, m.start()):
            yield "logic", replace_at(line, m.start(), m.end(), LOGIC_FLIPS[m.group()])


def shifted_integer(digits, suffix, delta):
    text = digits.replace("'", "")
    if text[:2] in ("0x", "0X"):
        value = int(text[2:], 16) + delta
        if value < 0 or value >= 1 << 64:
            return None
        hex_digits = format(value, "0%dx" % len(text[2:]))
        if any(c.isupper() for c in text[2:]):
            hex_digits = hex_digits.upper()
        return text[:2] + hex_digits + suffix
    if text[:2] in ("0b", "0B"):
        value = int(text[2:], 2) + delta
        return None if value < 0 else text[:2] + format(value, "b") + suffix
    value = int(text, 10) + delta
    if value < 0 or value >= 1 << 64:
        return None
    return str(value) + suffix


def shift_constants(line, code, spans):
    for m in INTEGER.finditer(code):
        if inside(spans, m.start()):
            continue
        for delta in (1, -1):
            shifted = shifted_integer(m.group(1), m.group(2), delta)
            if shifted is not None:
                yield "constant", replace_at(line, m.start(), m.end(), shifted)


def negate_conditions(line, code, spans):
    for m in CONDITION.finditer(code):
        open_at = m.end() - 1
        close_at = closing(code, open_at)
        if code[close_at - 1 : close_at] != ")":
            continue  # the condition goes on to the next line
        condition = code[open_at + 1 : close_at - 1]
        if ";" in condition or DECLARED_IN_CONDITION.match(condition):
            continue
        inner = line[open_at + 1 : close_at - 1]
        yield "negation", replace_at(line, open_at + 1, close_at - 1, "!(" + inner + ")")


def swap_conditional_arms(line, code, spans):
    question = code.find("?")
    if question < 0:
        return
    colon = matching_colon(code, question)
    if colon is None:
        return
    end = arm_end(code, colon + 1)
    if end is None:
        return
    first = line[question + 1 : colon].strip()
    second = line[colon + 1 : end].strip()
    if not first or not second or has_top_level_comma(code[question + 1 : colon]):
        return
    yield "conditional", line[: question + 1] + " " + second + " : " + first + line[end:]


def has_top_level_comma(code):
    return next(argument_ends(code, 0, len(code))) < len(code)


def matching_colon(code, question):
    depth = 0
    nested = 0
    i = question + 1
    while i < len(code):
        c = code[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth < 0:
                return None
        elif c == ":" and code[i + 1 : i + 2] == ":":
            i += 2
            continue
        elif depth == 0 and c == "?":
            nested += 1
        elif depth == 0 and c == ":":
            if nested == 0:
                return i
            nested -= 1
        i += 1
    return None


def arm_end(code, start):
    """Where the conditional's last arm ends: at a ',' or ';' or the bracket that closes
    around it, which must be on this line."""
    depth = 0
    for i in range(start, len(code)):
        c = code[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth < 0:
                return i
        elif depth == 0 and c in ",;":
            return i
    return None


def drop_statement(line, code, pending):
    """An expression statement that fills its line is replaced by an empty one, so that an
    if or a loop keeps a body. `pending` is the code since the last ';', '{' or '}' before
    the line: the statement must start on the line."""
    stripped = code.strip()
    if not stripped.endswith(";") or stripped.startswith(("{", "}")):
        return
    if not starts_statement(pending) or balance(stripped) != 0:
        return
    first_word = re.match(r"[A-Za-z_]\w*", stripped)
    if first_word and first_word.group() in STATEMENT_KEYWORDS | DECLARATION_WORDS:
        return
    words = TWO_WORDS.match(stripped)
    if words and words.group(1) not in ("delete", "throw"):
        return
    if re.search(r"=\s*(delete|default)\s*;$", stripped):
        return
    indent = line[: len(line) - len(line.lstrip())]
    yield "statement", indent + ";"


LABEL = re.compile(r"^(case\b.*|default|public|private|protected)\s*:$")
CONTROL_HEADER = re.compile(r"^(\}\s*)?(else\s+)?(if|for|while|switch)\s*(constexpr\s*)?\(.*\)$")


def starts_statement(pending):
    """Whether code after `pending` begins a statement: after nothing, a label, or the header
    of an if, a loop or an else whose body has no braces."""
    p = " ".join(pending.split())
    if p in ("", "else", "do") or LABEL.match(p):
        return True
    return bool(CONTROL_HEADER.match(p)) and balance(p) == 0


def after_line(pending, code):
    """The pending code once `code` has been read."""
    for c in code:
        pending = "" if c in ";{}" else pending + c
    return pending + " "


def balance(code):
    return sum(code.count(c) for c in "([{") - sum(code.count(c) for c in ")]}")


# size() and capacity() of a container: what is held against what is allocated.
SIZE_MEMBER = re.compile(r"(?:(?<=\.)|(?<=->))(size|capacity)(?=\(\))")


def swap_size_members(line, code, spans):
    for m in SIZE_MEMBER.finditer(code):
        if not inside(spans, m.start()):
            other = "capacity" if m.group() == "size" else "size"
            yield "member", replace_at(line, m.start(), m.end(), other)


# An integer constant of src/ (`constexpr std::size_t kName = ...`): a size, a capacity, a
# limit. A use of one may become another of the same type that its file names.
INTEGER_CONSTANT = re.compile(
    r"\bconstexpr\s+((?:std::)?(?:size_t|u?int\d*_t|int|unsigned|long))\s+(k[A-Z]\w*)\s*=")
CONSTANT_NAME = re.compile(r"(?<![\w.>:])k[A-Z]\w*\b")


def integer_constants(top):
    """{name: type} of every integer constant in src/."""
    types = {}
    for rel in source_files(top):
        with open(os.path.join(top, rel), encoding="utf-8") as f:
            for type_name, name in INTEGER_CONSTANT.findall(f.read()):
                types[name] = type_name.replace("std::", "")
    return types


def swap_constant_names(line, code, spans, named):
    """`named`: {name: type} of the integer constants that the file names."""
    declared = {name for _, name in INTEGER_CONSTANT.findall(code)}
    for m in CONSTANT_NAME.finditer(code):
        name = m.group()
        if name not in named or name in declared or inside(spans, m.start()):
            continue
        for other in sorted(named):
            if other != name and other not in declared and named[other] == named[name]:
                yield "named-constant", replace_at(line, m.start(), m.end(), other)


CALL = re.compile(r"\b([A-Za-z_]\w*)\s*\(")
NOT_CALLS = {"if", "while", "for", "switch", "return", "sizeof", "alignof", "decltype",
             "alignas", "static_assert", "noexcept", "catch"}
LITERAL_ARGUMENT = re.compile(r"^(-?[0-9][\w.']*|_*|\"_*\"|'_*'|nullptr|true|false)$")
# A parameter: `T name`, `const T& name`, `T*`, `const T&`.
DECLARED_ARGUMENT = re.compile(r"^(?:const\s+)?[\w:<>]+(?:\s*[*&]+\s*\w*|\s+\w+)(\s*=.*)?$")


def zero_arguments(line, code, spans):
    """Each argument of a call that is not a literal becomes 0: a size, a count, a limit or a
    room that the call is given."""
    for m in CALL.finditer(code):
        if m.group(1) in NOT_CALLS or inside(spans, m.start()) or declares(code[: m.start()]):
            continue
        if re.search(r"=\s*(delete|default)\s*;\s*$", code):
            continue
        open_at = m.end() - 1
        close_at = closing(code, open_at)
        if code[close_at - 1 : close_at] != ")":
            continue
        start = open_at + 1
        for end in argument_ends(code, start, close_at - 1):
            argument = code[start:end].strip()
            if argument and not LITERAL_ARGUMENT.match(argument) \
                    and not DECLARED_ARGUMENT.match(argument):
                left = start + len(code[start:end]) - len(code[start:end].lstrip())
                yield "argument", replace_at(line, left, left + len(argument), "0")
            start = end + 1


def declares(before):
    """Whether a name after this code is being declared (`T name(`, `T* Class::name(`) rather
    than called: a type ends right before it, and binary operators stand between spaces."""
    before = re.sub(r"[\w:]*$", "", before).rstrip()
    return bool(re.search(r"(?:\w|\S>)[*&]*$", before)) and not re.search(
        r"\b(return|else|case|new|delete|throw|co_return)$", before)


def top_level(code, start, stop):
    """The columns between start and stop that stand outside every bracket opened there."""
    depth = 0
    for i in range(start, stop):
        c = code[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif depth == 0:
            yield i


def argument_ends(code, start, stop):
    """The columns of the top-level commas between start and stop, and stop."""
    for i in top_level(code, start, stop):
        if code[i] == ",":
            yield i
    yield stop


def drop_conjuncts(line, code, spans):
    """In an if or while condition joined by only && or only ||, each operand left out."""
    for m in CONDITION.finditer(code):
        open_at = m.end() - 1
        close_at = closing(code, open_at)
        if code[close_at - 1 : close_at] != ")":
            continue
        parts, operators = top_level_operands(code, open_at + 1, close_at - 1)
        if len(parts) < 2 or len(set(operators)) != 1:
            continue
        for i in range(len(parts)):
            kept = [line[a:b].strip() for j, (a, b) in enumerate(parts) if j != i]
            joined = (" %s " % operators[0]).join(kept)
            yield "conjunct", replace_at(line, open_at + 1, close_at - 1, joined)


def top_level_operands(code, start, stop):
    """The spans of the operands joined by top-level && or || between start and stop, and the
    operators between them."""
    parts, operators = [], []
    begin = start
    for i in top_level(code, start, stop):
        if i >= begin and code[i : i + 2] in ("&&", "||"):
            parts.append((begin, i))
            operators.append(code[i : i + 2])
            begin = i + 2
    parts.append((begin, stop))
    return parts, operators


RELEASE = re.compile(r"\bdelete\s+([^;]+);|\b(?:std::)?free\(")


def drop_releases(line, code, spans):
    """A delete or free that does nothing: the object stays allocated."""
    for m in RELEASE.finditer(code):
        if not code[: m.start()].strip():
            continue  # a whole statement: the statement operator drops it
        if m.group(1) is not None:
            yield "release", replace_at(line, m.start(), m.end(), "(void)(%s);" % m.group(1))
        else:
            yield "release", replace_at(line, m.start(), m.end(), "(void)(")


SWAP = re.compile(r"\bstd::swap\(")
MOVE = re.compile(r"\bstd::move\(")


def copy_instead_of_moving(line, code, spans):
    """std::swap(a, b) becomes a = b, and std::move(x) becomes x: a copy where storage was
    handed over."""
    for m in SWAP.finditer(code):
        close_at = closing(code, m.end() - 1)
        ends = list(argument_ends(code, m.end(), close_at - 1))
        if len(ends) == 2:
            first = line[m.end() : ends[0]].strip()
            second = line[ends[0] + 1 : ends[1]].strip()
            yield "move", replace_at(line, m.start(), close_at, "%s = %s" % (first, second))
    for m in MOVE.finditer(code):
        close_at = closing(code, m.end() - 1)
        yield "move", replace_at(line, m.start(), close_at, line[m.end() : close_at - 1])


EXPRESSION_OPERATORS = (
    flip_comparisons,
    shift_constants,
    negate_conditions,
    swap_conditional_arms,
    flip_logic,
    flip_arithmetic,
    swap_size_members,
    zero_arguments,
    drop_conjuncts,
    drop_releases,
    copy_instead_of_moving,
)

# Every operator's name, as --operators takes them.
OPERATORS = ("comparison", "constant", "negation", "conditional", "logic", "arithmetic",
             "member", "argument", "conjunct", "release", "move", "named-constant", "statement")


def file_mutants(top, rel):
    """(context, mutants) for every line of the file that has any."""
    with open(os.path.join(top, rel), encoding="utf-8") as f:
        lines = f.read().split("\n")
    masked = masked_lines(lines)
    constants = integer_constants(top)
    named = {n: constants[n] for code in masked for n in CONSTANT_NAME.findall(code)
             if n in constants}
    contexts = line_contexts(masked)
    skipped = skipped_lines(masked)
    seen_lines = {}
    pending = ""
    result = []
    for number, (line, code) in enumerate(zip(lines, masked)):
        occurrence = seen_lines.get(line, 0)
        seen_lines[line] = occurrence + 1
        if number in skipped or not code.strip():
            continue
        starting = pending
        pending = after_line(pending, code)
        if code.strip().startswith(NO_EFFECT_STATEMENTS):
            continue
        spans = protected_spans(code)
        changes = []
        for operator in EXPRESSION_OPERATORS:
            changes.extend(operator(line, code, spans))
        changes.extend(swap_constant_names(line, code, spans, named))
        if contexts[number] == "function":
            changes.extend(drop_statement(line, code, starting))
        mutants = []
        seen = set()
        for operator, mutated in changes:
            if mutated == line or mutated in seen:
                continue
            seen.add(mutated)
            mutants.append(Mutant(mutant_id(rel, occurrence, line, mutated), unit_of(rel), rel,
                                  number + 1, operator, line, mutated))
        if mutants:
            result.append((contexts[number], mutants))
    return result


def mutant_id(rel, occurrence, original, mutated):
    key = "\0".join((rel, str(occurrence), original, mutated))
    return hashlib.sha1(key.encode("utf-8")).hexdigest()[:8]


def source_files(top):
    src = os.path.join(top, "src")
    return sorted(os.path.join("src", name) for name in os.listdir(src)
                  if name.endswith(SOURCE_SUFFIXES))


def all_candidates(top):
    """{unit: [(context, [mutants of one line])]}"""
    units = {}
    for rel in source_files(top):
        units.setdefault(unit_of(rel), []).extend(file_mutants(top, rel))
    return units


# --- choosing -----------------------------------------------------------------------------


def counts_per_unit(units, total):
    """The total split by unit weight times the weight of the unit's mutable lines (largest
    remainder), no unit given more lines than it has mutants."""
    share = {}
    for unit, lines in units.items():
        line_weight = sum(CONTEXT_WEIGHTS[context] for context, _ in lines)
        share[unit] = UNIT_WEIGHTS.get(unit, 1) * line_weight
    capacity = {unit: sum(len(m) for _, m in lines) for unit, lines in units.items()}
    counts = {unit: 0 for unit in units}
    left = min(total, sum(capacity.values()))
    while left > 0:
        open_units = [u for u in units if counts[u] < capacity[u]]
        weight = sum(share[u] for u in open_units)
        exact = {u: left * share[u] / weight for u in open_units}
        given = {u: min(math.floor(exact[u]), capacity[u] - counts[u]) for u in open_units}
        by_remainder = sorted(open_units, key=lambda u: (exact[u] - math.floor(exact[u]), u),
                              reverse=True)
        spare = left - sum(given.values())
        for u in by_remainder:
            if spare == 0:
                break
            if counts[u] + given[u] < capacity[u]:
                given[u] += 1
                spare -= 1
        for u in open_units:
            counts[u] += given[u]
        left -= sum(given.values())
    return counts


def choose(lines, count, rng):
    """count mutants from the unit's lines: lines drawn by weight without replacement, one
    mutant from each; once every line has given one, a second round, and so on."""
    pools = [(CONTEXT_WEIGHTS[context], list(mutants)) for context, mutants in lines]
    chosen = []
    while len(chosen) < count:
        keyed = [(rng.random() ** (1.0 / weight), i) for i, (weight, pool) in enumerate(pools)
                 if pool]
        keyed.sort(reverse=True)
        for _, i in keyed[: count - len(chosen)]:
            pool = pools[i][1]
            chosen.append(pool.pop(rng.randrange(len(pool))))
    return chosen


def only_operators(units, operators):
    """The units' lines with only the mutants of these operators (all, if None)."""
    if operators is None:
        return units
    kept = {}
    for unit, lines in units.items():
        kept[unit] = [(context, [m for m in mutants if m.operator in operators])
                      for context, mutants in lines]
        kept[unit] = [(context, mutants) for context, mutants in kept[unit] if mutants]
    return kept


def generate(top, total, seed, operators=None):
    units = only_operators(all_candidates(top), operators)
    counts = counts_per_unit(units, total)
    rng = random.Random(seed)
    chosen = []
    for unit in sorted(units):
        chosen.extend(choose(units[unit], counts[unit], rng))
    chosen.sort(key=lambda m: (m.file, m.line, m.id))
    return chosen, counts


# --- files --------------------------------------------------------------------------------

MUTANT_COLUMNS = ("id", "unit", "file", "line", "operator", "original", "mutated")


def escape(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def unescape(text):
    return re.sub(r"\\(.)", lambda m: {"t": "\t", "n": "\n"}.get(m.group(1), m.group(1)), text)


def write_mutants(mutants, out):
    out.write("\t".join(MUTANT_COLUMNS) + "\n")
    for m in mutants:
        out.write("\t".join(escape(str(getattr(m, c))) for c in MUTANT_COLUMNS) + "\n")


def read_table(path):
    with open(path, encoding="utf-8") as f:
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    header = rows[0]
    return [dict(zip(header, (unescape(v) for v in row))) for row in rows[1:]]


def read_mutants(path):
    return [Mutant(r["id"], r["unit"], r["file"], int(r["line"]), r["operator"], r["original"],
                   r["mutated"]) for r in read_table(path)]


# --- commands -----------------------------------------------------------------------------


def command_generate(args):
    mutants, counts = generate(args.src, args.count, args.seed, operator_set(args.operators))
    write_mutants(mutants, sys.stdout)
    print("mutants per unit: " + ", ".join("%s %d" % (u, counts[u]) for u in sorted(counts)),
          file=sys.stderr)


def operator_set(text):
    if not text:
        return None
    names = {n.strip() for n in text.split(",") if n.strip()}
    unknown = names - set(OPERATORS)
    if unknown:
        sys.exit("unknown operators: %s (there are: %s)" % (", ".join(sorted(unknown)),
                                                           ", ".join(OPERATORS)))
    return names


def command_select(args):
    wanted = [i for i in args.only.split(",") if i]
    if not wanted:
        sys.exit("mutation: --only names no mutant, so none is run")
    by_id = {m.id: m for _, lines in all_candidates(args.src).items()
             for _, mutants in lines for m in mutants}
    missing = [i for i in wanted if i not in by_id]
    for i in missing:
        print("mutant %s: no such mutant in the current source (its line may have changed)" % i,
              file=sys.stderr)
    found = [by_id[i] for i in dict.fromkeys(wanted) if i in by_id]
    if not found:
        sys.exit(2)
    write_mutants(sorted(found, key=lambda m: (m.file, m.line, m.id)), sys.stdout)


def command_candidates(args):
    units = only_operators(all_candidates(args.src), operator_set(args.operators))
    for unit in sorted(units):
        by_operator = {}
        for _, mutants in units[unit]:
            for m in mutants:
                by_operator[m.operator] = by_operator.get(m.operator, 0) + 1
        print("%-12s lines %4d  mutants %5d  %s" % (
            unit, len(units[unit]), sum(by_operator.values()),
            " ".join("%s %d" % kv for kv in sorted(by_operator.items()))))
    if args.all:
        for unit in sorted(units):
            for _, mutants in units[unit]:
                write_mutants(mutants, sys.stdout)


def command_apply(args):
    mutant = next((m for m in read_mutants(args.mutants) if m.id == args.id), None)
    if mutant is None:
        sys.exit("mutant %s is not in %s" % (args.id, args.mutants))
    path = os.path.join(args.tree, mutant.file)
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    if len(lines) < mutant.line or lines[mutant.line - 1] != mutant.original:
        sys.exit("mutant %s: %s:%d is no longer the line it was made from" % (
            mutant.id, mutant.file, mutant.line))
    shutil.copyfile(path, args.backup)
    lines[mutant.line - 1] = mutant.mutated
    # Written in place, so the file's time is now: the build sees it changed.
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    print(mutant.file)


def listed_files(src, from_git):
    """From a checkout its tracked and untracked files that git does not ignore (no build
    directories), otherwise every file."""
    if from_git:
        listed = subprocess.run(["git", "-C", src, "ls-files", "-z", "--cached", "--others",
                                 "--exclude-standard"], check=True, capture_output=True).stdout
        return sorted(set(listed.decode().split("\0")) - {""})
    return sorted(os.path.relpath(os.path.join(root, name), src)
                  for root, _, files in os.walk(src) for name in files)


def command_sync(args):
    """Copies the files of src into dst, writing only those whose content differs: they get a
    new time and are rebuilt, the rest keep theirs, so that a worker's build stays incremental
    from one run to the next. Files that src no longer has are removed."""
    excluded = [e.rstrip("/") + "/" for e in args.exclude]
    keep = set()
    for rel in listed_files(args.src, args.git):
        source = os.path.join(args.src, rel)
        if any(rel.startswith(e) for e in excluded) or not os.path.isfile(source):
            continue
        keep.add(rel)
        target = os.path.join(args.dst, rel)
        if os.path.isfile(target) and filecmp.cmp(source, target, shallow=False):
            continue
        os.makedirs(os.path.dirname(target), exist_ok=True)
        if os.path.lexists(target):
            os.remove(target)
        shutil.copyfile(source, target)
        shutil.copymode(source, target)
    for root, dirs, files in os.walk(args.dst, topdown=False):
        for name in files:
            path = os.path.join(root, name)
            if os.path.relpath(path, args.dst) not in keep:
                os.remove(path)
        if root != args.dst and not os.listdir(root):
            os.rmdir(root)


# --- the report ---------------------------------------------------------------------------

VERDICTS = ("killed", "timeout", "survived", "build failed", "stale")
RESULT_COLUMNS = ("id", "unit", "file", "line", "operator", "verdict", "first_failing_test",
                  "seconds", "original", "mutated")


def shortened_change(original, mutated, context=18):
    """The changed part of the line with a little around it: 'a < b' -> 'a <= b'."""
    start = 0
    while start < min(len(original), len(mutated)) and original[start] == mutated[start]:
        start += 1
    end = 0
    while (end < min(len(original), len(mutated)) - start
           and original[-1 - end] == mutated[-1 - end]):
        end += 1

    def part(text):
        left = max(0, start - context)
        right = min(len(text), len(text) - end + context)
        snippet = text[left:right].strip()
        prefix = "…" if text[:left].strip() else ""
        suffix = "…" if text[right:].strip() else ""
        return prefix + (snippet or "(empty)") + suffix

    return part(original), part(mutated)


def code_cell(text):
    text = text.replace("|", "\\|")
    fence = "``" if "`" in text else "`"
    return fence + text + fence


def command_report(args):
    mutants = read_mutants(args.mutants)
    outcomes = {r["id"]: r for r in read_table(args.outcomes)} if os.path.exists(
        args.outcomes) else {}
    rows = []
    for m in mutants:
        o = outcomes.get(m.id)
        if o is None:
            continue  # not run: the run was stopped
        rows.append({"id": m.id, "unit": m.unit, "file": m.file, "line": str(m.line),
                     "operator": m.operator, "verdict": o["verdict"],
                     "first_failing_test": o["first_failing_test"], "seconds": o["seconds"],
                     "original": m.original, "mutated": m.mutated})
    with open(args.tsv, "w", encoding="utf-8") as f:
        f.write("\t".join(RESULT_COLUMNS) + "\n")
        for r in rows:
            f.write("\t".join(escape(r[c]) for c in RESULT_COLUMNS) + "\n")
    md = report_markdown(rows, len(mutants), args.baseline_seconds, args.compare)
    with open(args.md, "w", encoding="utf-8") as f:
        f.write(md)
    print(summary_line(rows))


def summary_line(rows):
    n = {v: sum(r["verdict"] == v for r in rows) for v in VERDICTS}
    line = "%d mutants: %d killed (%d of them by timeout), %d survived, %d build failed" % (
        len(rows), n["killed"] + n["timeout"], n["timeout"], n["survived"], n["build failed"])
    if n["stale"]:
        line += ", %d stale" % n["stale"]
    return line


def report_markdown(rows, planned, baseline_seconds, compare):
    out = ["# Mutation run", ""]
    out.append(summary_line(rows) + (" (of %d planned)" % planned if planned != len(rows) else ""))
    out.append("")
    out.append("A timeout counts as killed. Score: killed / (killed + survived).")
    seconds = sorted(float(r["seconds"]) for r in rows if r["verdict"] != "stale")
    if seconds and baseline_seconds > 0:
        median = seconds[len(seconds) // 2]
        mean = sum(seconds) / len(seconds)
        out.append("A mutant (build and suite) took %.1f times the unmutated suite's time "
                   "measured at the start of this run (the median; the mean is %.1f times)." % (
                       median / baseline_seconds, mean / baseline_seconds))
    out += ["", "## By unit", "",
            "| unit | mutants | killed | survived | build failed | score |",
            "| --- | ---: | ---: | ---: | ---: | ---: |"]
    units = sorted({r["unit"] for r in rows})
    for unit in units + ["all"]:
        picked = [r for r in rows if unit in ("all", r["unit"])]
        killed = sum(r["verdict"] in ("killed", "timeout") for r in picked)
        survived = sum(r["verdict"] == "survived" for r in picked)
        failed = sum(r["verdict"] == "build failed" for r in picked)
        score = "%.0f %%" % (100.0 * killed / (killed + survived)) if killed + survived else "–"
        name = "**all**" if unit == "all" else unit
        out.append("| %s | %d | %d | %d | %d | %s |" % (name, len(picked), killed, survived,
                                                        failed, score))
    if compare:
        out += comparison(rows, compare)
    out += ["", "## Mutants", "",
            "| id | place | change | verdict | first failing test |",
            "| --- | --- | --- | --- | --- |"]
    for r in rows:
        before, after = shortened_change(r["original"], r["mutated"])
        out.append("| %s | %s:%s | %s → %s | %s | %s |" % (
            r["id"], os.path.basename(r["file"]), r["line"], code_cell(before), code_cell(after),
            r["verdict"], r["first_failing_test"].replace("|", "\\|") or "–"))
    return "\n".join(out) + "\n"


def comparison(rows, old_path):
    old = {r["id"]: r for r in read_table(old_path)}
    common = sum(r["id"] in old for r in rows)
    if common == 0:
        return []
    changed = [(old[r["id"]]["verdict"], r) for r in rows
               if r["id"] in old and old[r["id"]]["verdict"] != r["verdict"]]
    out = ["", "## Since %s" % os.path.basename(old_path), "",
           "%d of these mutants were in that run; %d changed verdict." % (common, len(changed))]
    if changed:
        out += ["", "| id | place | was | now |", "| --- | --- | --- | --- |"]
        for was, r in changed:
            out.append("| %s | %s:%s | %s | %s |" % (r["id"], os.path.basename(r["file"]),
                                                     r["line"], was, r["verdict"]))
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    p = commands.add_parser("generate")
    p.add_argument("--src", required=True)
    p.add_argument("--count", type=int, required=True)
    p.add_argument("--seed", type=int, required=True)
    p.add_argument("--operators", help="draw only mutants of these operators (comma-separated)")
    p.set_defaults(run=command_generate)
    p = commands.add_parser("select")
    p.add_argument("--src", required=True)
    p.add_argument("--only", required=True)
    p.set_defaults(run=command_select)
    p = commands.add_parser("candidates")
    p.add_argument("--src", required=True)
    p.add_argument("--all", action="store_true", help="list every mutant as TSV too")
    p.add_argument("--operators", help="only mutants of these operators (comma-separated)")
    p.set_defaults(run=command_candidates)
    p = commands.add_parser("apply")
    p.add_argument("--mutants", required=True)
    p.add_argument("--id", required=True)
    p.add_argument("--tree", required=True)
    p.add_argument("--backup", required=True)
    p.set_defaults(run=command_apply)
    p = commands.add_parser("sync")
    p.add_argument("--src", required=True)
    p.add_argument("--dst", required=True)
    p.add_argument("--git", action="store_true", help="src is a checkout: copy what git lists")
    p.add_argument("--exclude", action="append", default=[])
    p.set_defaults(run=command_sync)
    p = commands.add_parser("report")
    p.add_argument("--mutants", required=True)
    p.add_argument("--outcomes", required=True)
    p.add_argument("--baseline-seconds", type=float, default=0.0)
    p.add_argument("--md", required=True)
    p.add_argument("--tsv", required=True)
    p.add_argument("--compare")
    p.set_defaults(run=command_report)
    args = parser.parse_args()
    args.run(args)


if __name__ == "__main__":
    main()
