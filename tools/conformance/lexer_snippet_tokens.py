"""Tokenizes generated snippets with the running interpreter's tokenize module
and writes the token streams in the format of lexer_stdlib_tokens.py.

    tools/pyref --minor N tools/conformance/lexer_snippet_tokens.py SEED COUNT OUT

Snippets are glued from pieces, half of them with mostly well-formed string
literals among the pieces; they exercise strings, f-strings and t-strings,
brackets, line breaks, continuations, indentation and numbers. Each snippet is
written as "@F <UTF-8 bytes in hexadecimal>", followed by its tokens or by
"@X <message>" when the module refuses it, or by "@G <error>" when the
interpreter gives up (pyodide's tokenize can run out of memory on some).
"""

import io
import random
import sys
import tokenize
import warnings

warnings.simplefilter("ignore")

PIECES = [
    "f'", 'f"', "t'", "rf'", "fr'", "'''", '"""', "f'''", 't"""', "'", '"', "b'", "rb'", "u'", "Rb'",
    "{", "}", "{{", "}}", ":", "!r", "!", "=", "(", ")", "[", "]", ",", ".",
    "\n", "\r\n", "\r", "\\\n", "\\", "\\N{BULLET}", "\\'", "\\{",
    "x", "y1", "_", "é", "名", "if", "else", "lambda", " ", "  ", "    ", "\t", "\f", "# c", "#é",
    "1", "0", "1_0", "0x1f", "0o7", "0b1", "1.5", ".5", "1e5", "1j", "1e-3",
    "+", "-", "*", "**", "//", "->", ":=", "<>", "!=", "...", "@", "$", "?",
]


PLAIN = [p for p in PIECES if "'" not in p and '"' not in p]
INNER = ["a", "é", " ", "{{", "}}", "\\n", "\\N{BULLET}", "\\{", "\n", "\r\n", "\r", "\t", "'", '"', "#"]
EXPR = ["x", "1", "(a, b)", "[i for i in y]", "x!r", "x=", "x = ", "f'{y}'", "x:>{w}", "x:{y}.{z}",
        "x:%H\n", "lambda: 1", "{1: 2}", "a if b else c", "x:{'a'}", "'s'", "\n x \n"]


def string(rng):
    """A string literal that is usually well formed."""
    prefix = rng.choice(["", "b", "r", "u", "f", "rf", "F", "t", "tr", "Rb", "fR"])
    quote = rng.choice(["'", '"', "'" * 3, '"' * 3])
    body = []
    for _ in range(rng.randrange(0, 5)):
        if "f" in prefix.lower() or "t" in prefix.lower():
            if rng.random() < 0.5:
                body.append("{" + rng.choice(EXPR) + "}")
                continue
        body.append(rng.choice(INNER))
    return prefix + quote + "".join(body) + quote


def snippet(rng):
    if rng.random() < 0.5:
        return "".join(rng.choice(PIECES) for _ in range(rng.randrange(1, 14)))
    parts = []
    for _ in range(rng.randrange(1, 8)):
        parts.append(string(rng) if rng.random() < 0.4 else rng.choice(PLAIN))
    return "".join(parts)


def main(seed, count, out_path):
    rng = random.Random(seed)
    kinds = {}
    for i, name in enumerate(["NAME", "NUMBER", "STRING", "OP", "NEWLINE", "NL", "COMMENT",
                              "INDENT", "DEDENT", "FSTRING_START", "FSTRING_MIDDLE",
                              "FSTRING_END", "TSTRING_START", "TSTRING_MIDDLE", "TSTRING_END",
                              "ENDMARKER"]):
        if hasattr(tokenize, name):
            kinds[getattr(tokenize, name)] = str(i)
    with open(out_path, "w", encoding="utf-8", newline="\n") as out:
        for _ in range(count):
            text = snippet(rng)
            out.write("@F %s\n" % text.encode("utf-8").hex())
            lines = []
            try:
                for tok in tokenize.generate_tokens(io.StringIO(text, newline="").readline):
                    s = (tok.string.replace("\\", "\\\\").replace("\n", "\\n")
                         .replace("\r", "\\r").replace(" ", "\\s"))
                    lines.append("%s %d %d %d %d %s\n" % (
                        kinds.get(tok.type) or tokenize.tok_name[tok.type],
                        tok.start[0], tok.start[1], tok.end[0], tok.end[1], s or "\\e"))
            except (SyntaxError, tokenize.TokenError) as e:
                out.write("@X %s\n" % str(e).replace("\n", " "))
                continue
            except (MemoryError, RecursionError) as e:  # the interpreter gave up
                out.write("@G %s\n" % type(e).__name__)
                continue
            out.write("".join(lines))


if __name__ == "__main__":
    main(int(sys.argv[1]), int(sys.argv[2]), sys.argv[3])
