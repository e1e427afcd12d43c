"""The reference side of the literal sweeps (oracle_test.cpp): runs under one
reference interpreter and writes what that interpreter says about generated
inputs to OUT, one case a line, fields separated by tabs.

    oracle.py nfkc OUT [NormalizationTest.txt.bz2]
    oracle.py repr OUT
    oracle.py names OUT QUERIES [NameAliases.txt]
    oracle.py literals OUT

Output goes to a file, not standard output, since the 3.14 runner may lose
large output written to a pipe. Text is written as hexadecimal code points
where it could hold tabs, newlines or surrogates.
"""
import ast
import os
import bz2
import math
from decimal import Decimal, getcontext
import codecs
import random
import struct
import sys
import unicodedata
import warnings

warnings.simplefilter("ignore")
SEED = int(os.environ.get("QM_ORACLE_SEED", "20240612"))


def hexes(s):
    return " ".join(f"{ord(c):X}" for c in s)


def nfkc(out, test_file=None):
    # Every code point whose NFKC form differs from itself; all others must stay.
    for cp in range(0x110000):
        if 0xD800 <= cp <= 0xDFFF:
            continue
        s = chr(cp)
        n = unicodedata.normalize("NFKC", s)
        if n != s:
            out.write(f"C\t{cp:X}\t{hexes(n)}\n")
    # Unicode's own conformance file: NFKC(c1..c5) == c4.
    if test_file:
        with bz2.open(test_file, "rt", encoding="utf-8") as f:
            for line in f:
                line = line.split("#", 1)[0].strip()
                if not line or line.startswith("@"):
                    continue
                cols = [c.strip() for c in line.split(";")]
                for col in cols[:5]:
                    out.write(f"T\t{col}\t{cols[3]}\n")
    # Random runs of marks, jamo, precomposed and compatibility characters.
    rng = random.Random(SEED)
    pool = ([cp for cp in range(0x300, 0x370)] + [0x1100, 0x1112, 0x1161, 0x1175, 0x11A8, 0x11C2, 0xAC00, 0xAC01,
            0xD7A3, 0x0F73, 0x0F75, 0x0F81, 0x0344, 0x0B47, 0x0B3E, 0x0B57, 0x1E08, 0x00C7, 0xFB01, 0x2126, 0x00B5,
            0x3099, 0x309A, 0x304B, 0x30AB, 0x0591, 0x05B0, 0x0327, 0x0328, 0x1D15E, 0x1D165, 0x1D16E, 0x0CCA,
            0x0CC6, 0x0CD5, 0x0CC2, 0x1025, 0x102E, 0x09C7, 0x09BE, 0x09D7, 0x0DD9, 0x0DCF, 0x0DDF, 0x0DCA])
    pool += [ord(c) for c in "aeiouAEIOUnNcCsSzZ"]
    for _ in range(20000):
        s = "".join(chr(rng.choice(pool)) for _ in range(rng.randint(1, 8)))
        out.write(f"R\t{hexes(s)}\t{hexes(unicodedata.normalize('NFKC', s))}\n")


def repr_sweep(out):
    def emit(s):
        out.write(f"{hexes(s)}\t{repr(s)}\n")

    for block in range(0, 0x110000, 256):
        emit("".join(chr(cp) for cp in range(block, block + 256)))
    rng = random.Random(SEED)
    alphabet = "ab'\"\\\t\n\r\x00\x7f "
    for _ in range(20000):
        parts = []
        for _ in range(rng.randint(0, 12)):
            r = rng.random()
            if r < 0.5:
                parts.append(rng.choice(alphabet))
            elif r < 0.8:
                parts.append(chr(rng.randint(0x80, 0x2FFF)))
            else:
                parts.append(chr(rng.randint(0x3000, 0x10FFFF)))
        emit("".join(parts))
    # Floats: the bits in hexadecimal, the float repr and the imaginary repr.
    fout = []

    def flt(x):
        bits = struct.unpack("<Q", struct.pack("<d", x))[0]
        fout.append(f"F\t{bits:X}\t{x!r}\t{complex(0.0, x)!r}\n")

    specials = [0.0, -0.0, 1.0, 0.1, 1e16, 1e15, 9999999999999998.0, 1e-5, 1e-4, 0.0001234, 5e-324, 2.2250738585072014e-308,
                1.7976931348623157e308, float("inf"), float("-inf"), float("nan"), 123456789012345678.0, 0.3, 2.0 / 3]
    for x in specials:
        flt(x)
    for k in range(-60, 60):
        flt(2.0 ** 53 + k)
        flt(10.0 ** (k % 40 - 20) * 1.5)
    for _ in range(150000):
        flt(struct.unpack("<d", struct.pack("<Q", rng.getrandbits(64)))[0])
    for _ in range(50000):
        flt(struct.unpack("<d", struct.pack("<Q", rng.getrandbits(52)))[0])  # subnormals
    for _ in range(100000):
        digits = str(rng.randint(1, 10 ** rng.randint(1, 17)))
        flt(float(f"{digits}e{rng.randint(-25, 25)}"))
    for _ in range(20000):
        flt(float(rng.randint(0, 2 ** 60)))
    out.write("".join(fout))


def names(out, query_path, aliases=None):
    def decode(name):
        try:
            v = codecs.decode(("\\N{" + name + "}").encode("ascii"), "unicode_escape")
        except UnicodeDecodeError:
            return "-"
        return f"{ord(v):X}"

    # Everything this interpreter names, computed names included.
    for cp in range(0x110000):
        name = unicodedata.name(chr(cp), None)
        if name:
            out.write(f"N\t{name}\t{cp:X}\n")
    if aliases:
        with open(aliases, encoding="utf-8") as f:
            for line in f:
                line = line.split("#", 1)[0].strip()
                if line:
                    cp, alias, _ = line.split(";")
                    out.write(f"N\t{alias}\t{int(cp, 16):X}\n")
    # What it says of the queries: our own table names, and near misses.
    with open(query_path, encoding="ascii") as f:
        for name in f.read().split("\n"):
            if name:
                out.write(f"Q\t{name}\t{decode(name)}\n")


def literal_value(src):
    try:
        v = ast.literal_eval(src)
    except SyntaxError as e:
        return "!" + e.msg.replace("\n", " ")
    except (ValueError, MemoryError, RecursionError, TypeError) as e:
        return "?" + type(e).__name__
    if isinstance(v, str):
        return "=" + hexes(v)
    if isinstance(v, int):
        old = sys.get_int_max_str_digits()
        sys.set_int_max_str_digits(0)
        try:
            text = str(v)
        finally:
            sys.set_int_max_str_digits(old)
        return "=" + (text if len(text) <= 4300 else f"#{len(text)}")
    return "=" + repr(v)


def number_texts(rng):
    def grouped(digits):
        out = [digits[0]]
        for d in digits[1:]:
            if rng.random() < 0.15:
                out.append("_")
            out.append(d)
        return "".join(out)

    for _ in range(6000):
        kind = rng.random()
        if kind < 0.3:
            n = rng.getrandbits(rng.choice([4, 30, 31, 64, 100, 300, 1000]))
            base = rng.choice(["x", "X", "o", "O", "b", "B"])
            digits = {"x": f"{n:x}", "o": f"{n:o}", "b": f"{n:b}"}[base.lower()]
            if rng.random() < 0.5:
                digits = digits.upper()
            if rng.random() < 0.2:
                digits = "0" * rng.randint(1, 5) + digits
            yield "0" + base + ("_" if rng.random() < 0.2 else "") + grouped(digits)
        elif kind < 0.5:
            yield grouped(str(rng.getrandbits(rng.choice([3, 29, 30, 31, 60, 64, 200, 1000]))))
        elif kind < 0.85:
            mant = grouped(str(rng.randint(0, 10 ** rng.randint(1, 25))))
            frac = grouped(str(rng.randint(0, 10 ** rng.randint(1, 25))))
            form = rng.randint(0, 4)
            text = [f"{mant}.{frac}", f"{mant}.", f".{frac}", mant, f"{mant}.{frac}"][form]
            if form in (3, 4) or rng.random() < 0.5:
                text += rng.choice("eE") + rng.choice(["", "+", "-"]) + str(rng.randint(0, 400))
            yield text
        else:
            base = rng.choice([str(rng.randint(0, 10 ** 6)), f"{rng.random() * 10 ** rng.randint(-5, 20)!r}",
                               f"{rng.randint(1, 99)}e{rng.randint(-400, 400)}"])
            yield base + rng.choice("jJ")
    # Decimal texts at and next to the midpoint of two neighbouring doubles: the
    # hard cases of correct rounding.
    getcontext().prec = 1200
    for _ in range(3000):
        a = struct.unpack("<d", struct.pack("<Q", rng.getrandbits(63)))[0]
        if a != a or a in (float("inf"), 0.0):
            continue
        b = math.nextafter(a, math.inf)
        if b == math.inf:
            continue
        mid = (Decimal(a) + Decimal(b)) / 2
        nudge = Decimal(b - a) / 10 ** rng.randint(5, 40) * rng.choice([-1, 0, 0, 1])
        yield f"{(mid + nudge):E}".replace("+", "")
    for text in ["0", "00", "0_0", "1e400", "1e-400", "2.4703282292062328e-324", "0j", "1_0.0_1",
                 "9" * 4300, "9" * 4301, "1" + "_0" * 4300, "0" * 5000, "1" + "0" * 5000, "0x" + "f" * 3571,
                 "0x" + "f" * 3572, "0x1" + "0" * 3571, "0o7" + "7" * 4760, "0b1" + "0" * 14284, "0b1" + "0" * 14285,
                 "0b1" + "0" * 14287, "0x" + "f" * 20000, "1" * 5000 + ".5", "1" * 5000 + "j",
                 "4.9406564584124654e-324", "1.7976931348623158e308", "1.7976931348623159e308"]:
        yield text


def string_bodies(rng, extra_names):
    names = ["LATIN SMALL LETTER A", "latin small letter a", "NBSP", "LF", "BYTE ORDER MARK", "SNOWMAN", "snowman",
             "CJK UNIFIED IDEOGRAPH-4E00", "CJK UNIFIED IDEOGRAPH-2EBF0", "CJK UNIFIED IDEOGRAPH-4e00",
             "CJK UNIFIED IDEOGRAPH-9FFF", "CJK UNIFIED IDEOGRAPH-A000", "CJK UNIFIED IDEOGRAPH-4E0",
             "HANGUL SYLLABLE GA", "HANGUL SYLLABLE A", "HANGUL SYLLABLE GAX", "HANGUL SYLLABLE GGWAELH",
             "hangul syllable ssyeoss", "FOO", "", "CUNEIFORM SIGN KALAM", "LATIN  SMALL LETTER A",
             "IDEOGRAPHIC DESCRIPTION CHARACTER SUBTRACTION", "TANGUT IDEOGRAPH-17000", "\u00e9"] + extra_names
    fragments = ["a", "Z", " ", "\"", "\\'", "\\\"", "\\\\", "\\", "\n", "\r", "\r\n", "\\\n", "\\\r\n", "\t",
                 "\u00e9", "\U0001F600", "\u4e00", "\\a", "\\b", "\\f", "\\n", "\\r", "\\t", "\\v", "\\q", "\\8",
                 "\\9", "\\X", "\\\u00e9", "\\\U0001F600", "}", "{", "0", "7", "f", "F", "g", "\\0", "\\1",
                 "\\3", "\\4", "\\7", "\\77", "\\777", "\\1234", "\\x41", "\\xfF", "\\u00e9", "\\ud800",
                 "\\udfff", "\\U0001F600", "\\U0010FFFF"]
    # Fragments that mostly end the decoding with an error.
    risky = ["\\N", "\\N{", "\\x", "\\u", "\\U", "\\x4", "\\U0000004", "\\U00110000", "\\UFFFFFFFF"]
    for _ in range(12000):
        parts = []
        for _ in range(rng.randint(1, 10)):
            r = rng.random()
            if r < 0.12:
                parts.append("\\N{" + rng.choice(names) + "}")
            elif r < 0.2:
                parts.append(rng.choice("0123456789abcdefABCDEF"))
            elif r < 0.25:
                parts.append(rng.choice(risky))
            else:
                parts.append(rng.choice(fragments))
        body = "".join(parts)
        trailing = len(body) - len(body.rstrip("\\"))
        if trailing % 2:
            body += "x"
        while '"""' in body:
            body = body.replace('"""', '""x"')
        if body.endswith('"'):
            body += "x"
        yield body


def literals(out):
    rng = random.Random(SEED)
    for text in number_texts(rng):
        out.write(f"I\t{text}\t{literal_value(text)}\n")
    extra = []
    for _ in range(200):
        name = unicodedata.name(chr(rng.randint(0, 0x3FFFF)), None)
        if name:
            extra.append(name)
    for body in string_bodies(rng, extra):
        for prefix in ("", "r") if rng.random() < 0.2 else ("",):
            src = prefix + '"""' + body + '"""'
            out.write(f"S\t{prefix}\t{hexes(body)}\t{literal_value(src)}\n")


def main():
    mode, path = sys.argv[1], sys.argv[2]
    with open(path, "w", encoding="utf-8", errors="surrogatepass", newline="\n") as out:
        if mode == "nfkc":
            nfkc(out, *sys.argv[3:4])
        elif mode == "repr":
            repr_sweep(out)
        elif mode == "names":
            names(out, *sys.argv[3:5])
        elif mode == "literals":
            literals(out)
        else:
            sys.exit(f"unknown mode {mode}")


main()
