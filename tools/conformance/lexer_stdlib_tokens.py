"""Writes the reference token stream of every .py file under a folder, as the
running interpreter's tokenize.generate_tokens sees it (character columns).

    tools/pyref --minor N tools/conformance/lexer_stdlib_tokens.py ROOT OUT

OUT holds, per file that decodes as UTF-8 (a byte-order mark is dropped):
    @F <path relative to ROOT>
    <kind> <line> <col> <end line> <end col> <text>
    ...
with <text> "=" when the token's text is the source between its two positions
(lines ending at "\\n", "\\r\\n" or a lone "\\r"), else the text with "\\\\",
"\\n" and "\\r" escaped and "\\s" for a space. A file the tokenize module
refuses gets "@X <message>" instead of its tokens. Files that do not decode
are listed as "@S <path>". <kind> is the number of the matching TokenKind
(NAME 0 ... ENDMARKER 15), or the module's own name for any other type.
Folders named site-packages are left out.
"""

import io
import os
import re
import sys
import tokenize

root, out_path = sys.argv[1], sys.argv[2]
breaks = re.compile(r"\r\n|\r|\n")


def escape(text):
    return (text.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r")
            .replace(" ", "\\s"))


def main():
    paths = []
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = sorted(d for d in dirnames if d != "site-packages")
        for name in sorted(filenames):
            if name.endswith(".py"):
                paths.append(os.path.join(dirpath, name))
    out = open(out_path, "w", encoding="utf-8", newline="\n")
    w = out.write
    kinds = {}
    for i, name in enumerate(["NAME", "NUMBER", "STRING", "OP", "NEWLINE", "NL", "COMMENT",
                              "INDENT", "DEDENT", "FSTRING_START", "FSTRING_MIDDLE",
                              "FSTRING_END", "TSTRING_START", "TSTRING_MIDDLE", "TSTRING_END",
                              "ENDMARKER"]):
        if hasattr(tokenize, name):
            kinds[getattr(tokenize, name)] = str(i)
    tok_name = tokenize.tok_name
    for path in paths:
        rel = os.path.relpath(path, root)
        with open(path, "rb") as f:
            data = f.read()
        if data.startswith(b"\xef\xbb\xbf"):
            data = data[3:]
        try:
            text = data.decode("utf-8")
        except UnicodeDecodeError:
            w("@S %s\n" % rel)
            continue
        if "\0" in text:
            w("@S %s\n" % rel)
            continue
        starts = [0] + [m.end() for m in breaks.finditer(text)]
        lines = []
        try:
            for tok in tokenize.generate_tokens(io.StringIO(text, newline="").readline):
                (sl, sc), (el, ec) = tok.start, tok.end
                s = tok.string
                if sl - 1 < len(starts) and el - 1 < len(starts):
                    same = text[starts[sl - 1] + sc: starts[el - 1] + ec] == s
                else:
                    same = False
                lines.append("%s %d %d %d %d %s\n" % (
                    kinds.get(tok.type) or tok_name[tok.type], sl, sc, el, ec, "=" if same else escape(s)))
        except (SyntaxError, tokenize.TokenError) as e:
            w("@F %s\n@X %s\n" % (rel, str(e).replace("\n", " ")))
            continue
        w("@F %s\n" % rel)
        w("".join(lines))
    out.close()


main()
