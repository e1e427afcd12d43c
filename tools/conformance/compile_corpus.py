"""Writes a corpus of programs that parse but may not compile, for the
compile-stage comparison (tools/conformance/compile_run.sh).

  compile_corpus.py --out DIR

Each case of CASES (a statement block, most meant to be refused after parsing
by at least one interpreter, with near-valid twins that compile) is written in
every context of CONTEXTS: at module level, in a class, a def, an async def, a
lambda or a comprehension (expression cases), nested in a def in a class,
after a decorator, in a match case, in an except* handler, in loops, and under
'from __future__ import annotations'. Context and case names make the file
name. Then come seeded programs of nested blocks with returns, breaks and
continues (UnwindPrograms). DIR/list.txt lists the files. Programs that do not parse in some context
are kept: the parse stage is compared too. The output depends only on this
script.
"""

import argparse
import os
import random

def targets(n, prefix="a"):
    """n names written as a comma-separated list."""
    return ", ".join("%s%d" % (prefix, i) for i in range(n))


# 256 targets before a starred one pass the compiler's limit (255 fit the 8 bits
# of the unpacking instruction).
T255 = targets(255)
T256 = targets(256)
W256 = ", ".join(["_"] * 256)

# (name, source, expression?) The source is a block of statements written at
# indentation 0; an expression case is one expression (also placed in lambdas
# and comprehensions).
CASES = [
    # yield, await and async constructs
    ("yield", "x = (yield)", False),
    ("yield_from", "x = yield from y", False),
    ("yield_expr", "(yield)", True),
    ("await", "await x", True),
    ("await_in_comp_iter", "[x for x in await y]", True),
    ("async_comp", "[x async for x in y]", True),
    ("async_comp_await_elt", "[await x for x in y]", True),
    ("async_comp_cond", "[x for x in y if await z]", True),
    ("async_dictcomp", "{k: await v for k, v in y}", True),
    ("async_setcomp_inner", "{x for x in y for z in await w}", True),
    ("async_comp_nested", "[[a async for a in b] for x in y]", True),
    ("async_comp_nested_iter", "[[a for a in await b] for x in y]", True),
    ("genexp_async_ok", "[(a async for a in b) for x in y]", True),
    ("lambda_await_in_comp", "[(lambda: await a) for x in y]", True),
    ("genexp_await", "(await x for x in y)", True),
    ("genexp_async", "(x async for x in y)", True),
    ("async_for", "async for x in y:\n    pass", False),
    ("async_with", "async with a as b:\n    pass", False),
    ("async_gen_return", "async def g():\n    yield 1\n    return 2", False),
    ("async_gen_bare_return", "async def g():\n    yield 1\n    return", False),
    ("async_gen_lambda_yield", "async def g():\n    h = lambda: (yield)\n    return 1", False),
    ("async_gen_nested_def", "async def g():\n    def h():\n        yield\n    return 1", False),
    ("async_gen_header_yield", "def outer():\n    async def g(x=(yield)):\n        return 1", False),
    ("async_gen_decorator_yield", "def outer():\n    @(yield)\n    async def g():\n        return 1", False),
    ("async_gen_annotation_yield", "def outer():\n    async def g(x: (yield)) -> (yield):\n        return 1", False),
    ("async_gen_lambda_default_yield", "async def g():\n    h = lambda x=(yield): 0\n    return 1", False),
    ("async_gen_genexp_iter_yield", "async def g():\n    (a for a in (yield))\n    return 1", False),
    ("async_gen_class_base_yield", "async def g():\n    class K((yield)): pass\n    return 1", False),
    ("async_gen_nested_default_yield", "async def g():\n    def h(x=(yield)): pass\n    return 1", False),
    ("async_gen_nested_decorator_yield", "async def g():\n    @(yield)\n    def h(): pass\n    return 1", False),
    ("yield_from_async", "async def g():\n    yield from x", False),
    ("await_in_genexp_in_def", "def g():\n    return (await x for x in y)", False),
    # return, break, continue
    ("return", "return 1", False),
    ("return_bare", "return", False),
    ("break", "break", False),
    ("continue", "continue", False),
    ("break_in_loop", "while x:\n    break", False),
    ("break_in_else", "for x in y:\n    pass\nelse:\n    break", False),
    ("continue_in_finally", "for x in y:\n    try:\n        pass\n    finally:\n        continue", False),
    ("break_in_def_in_loop", "for x in y:\n    def g():\n        break", False),
    ("break_in_class_in_loop", "while x:\n    class K:\n        break", False),
    ("break_in_except_star", "for x in y:\n    try:\n        pass\n    except* E:\n        break", False),
    ("continue_in_except_star", "while x:\n    try:\n        pass\n    except* E:\n        continue", False),
    ("return_in_except_star", "def g():\n    try:\n        pass\n    except* E:\n        return 1", False),
    ("return_in_except_star_top", "try:\n    pass\nexcept* E:\n    return", False),
    ("break_in_except_star_top", "try:\n    pass\nexcept* E:\n    break", False),
    ("break_loop_in_except_star", "try:\n    pass\nexcept* E:\n    for x in y:\n        break", False),
    ("break_else_in_except_star", "for z in w:\n    try:\n        pass\n    except* E:\n        for x in y:\n            pass\n        else:\n            break", False),
    ("def_in_except_star", "try:\n    pass\nexcept* E:\n    def g():\n        return 1", False),
    ("return_except_star_await", "async def g():\n    try:\n        pass\n    except* E:\n        return await x", False),
    ("return_except_star_finally", "def g():\n    try:\n        pass\n    except* E:\n        try:\n            pass\n        finally:\n            return", False),
    ("break_in_except_star_else", "for x in y:\n    try:\n        pass\n    except* E:\n        pass\n    else:\n        break", False),
    ("break_in_except_star_finally", "for x in y:\n    try:\n        pass\n    except* E:\n        pass\n    finally:\n        break", False),
    ("break_in_except", "for x in y:\n    try:\n        pass\n    except E:\n        break", False),
    ("return_except_star_folded", "def g():\n    try:\n        pass\n    except* E:\n        return -1", False),
    ("return_except_star_folded_tuple", "def g():\n    try:\n        pass\n    except* E:\n        return (1, -2)", False),
    ("return_except_star_folded_debug", "def g():\n    try:\n        pass\n    except* E:\n        return __debug__", False),
    ("return_except_star_unfolded", "def g():\n    try:\n        pass\n    except* E:\n        return 'a' * 5000", False),
    ("return_except_star_later_line", "def g():\n    try:\n        pass\n    except* E:\n        return (\n            1)", False),
    ("return_except_star_same_line", "def g():\n    try:\n        pass\n    except* E:\n        return (1\n        )", False),
    ("return_except_star_name", "def g():\n    try:\n        pass\n    except* E:\n        return x", False),
    ("return_except_star_in_with", "def g():\n    try:\n        pass\n    except* E:\n        with a:\n            return 1", False),
    ("return_except_star_in_try_finally",
     "def g():\n    try:\n        pass\n    except* E:\n        try:\n            return 1\n        finally:\n            pass", False),
    ("return_except_star_finally_return_first",
     "def g():\n    try:\n        pass\n    except* E:\n        try:\n            return 1\n        finally:\n            return 2", False),
    ("break_except_star_finally_await_first",
     "for q in r:\n    try:\n        pass\n    except* E:\n        try:\n            break\n        finally:\n            [z for z in await w]", False),
    ("return_except_star_in_try_except",
     "def g():\n    try:\n        pass\n    except* E:\n        try:\n            return 1\n        except:\n            pass", False),
    ("return_except_star_in_loop", "def g():\n    try:\n        pass\n    except* E:\n        while x:\n            return 1", False),
    ("break_except_star_in_with", "for q in r:\n    try:\n        pass\n    except* E:\n        with a:\n            break", False),
    ("continue_except_star_loop_with_ok",
     "try:\n    pass\nexcept* E:\n    for q in r:\n        with a:\n            continue", False),
    ("try_else_before_handlers", "try:\n    pass\nexcept E:\n    break\nelse:\n    return", False),
    ("break_finally_before_rest", "for q in r:\n    try:\n        break\n        f(a=1, a=2)\n    finally:\n        g(b=1, b=2)", False),
    ("return_finally_before_rest", "def g():\n    try:\n        return 1\n        f(a=1, a=2)\n    finally:\n        g(b=1, b=2)", False),
    ("return_plain_def_awaits_and_yields", "def g():\n    yield\n    return 1\n    await x", False),
    # handlers
    ("bare_except_not_last", "try:\n    pass\nexcept:\n    pass\nexcept ValueError:\n    pass", False),
    ("bare_except_last", "try:\n    pass\nexcept ValueError:\n    pass\nexcept:\n    pass", False),
    ("except_as_debug", "try:\n    pass\nexcept E as __debug__:\n    pass", False),
    ("except_star_as_debug", "try:\n    pass\nexcept* E as __debug__:\n    pass", False),
    # __debug__
    ("assign_debug", "__debug__ = 1", False),
    ("del_debug", "del __debug__", False),
    ("augassign_debug", "__debug__ += 1", False),
    ("annassign_debug", "__debug__: int = 1", False),
    ("walrus_debug", "(__debug__ := 1)", True),
    ("read_debug", "print(__debug__)", True),
    ("kwarg_debug", "f(__debug__=1)", True),
    ("param_debug", "def g(__debug__): pass", False),
    ("kwonly_debug", "def g(*, __debug__=1): pass", False),
    ("vararg_debug", "def g(*__debug__): pass", False),
    ("lambda_debug", "lambda __debug__: 0", True),
    ("import_debug", "import __debug__", False),
    ("import_as_debug", "import a as __debug__", False),
    ("import_dotted_debug", "import __debug__.x", False),
    ("import_dotted_other", "import a.__debug__", False),
    ("from_import_debug", "from m import __debug__", False),
    ("from_import_as_debug", "from m import x as __debug__", False),
    ("attr_assign_debug", "x.__debug__ = 1", False),
    ("attr_chain_assign_debug", "y = x.__debug__ = 1", False),
    ("attr_del_debug", "del x.__debug__", False),
    ("attr_augassign_debug", "x.__debug__ += 1", False),
    ("attr_for_debug", "for x.__debug__ in y:\n    pass", False),
    ("attr_read_debug", "print(x.__debug__)", True),
    ("def_debug", "def __debug__(): pass", False),
    ("async_def_debug", "async def __debug__(): pass", False),
    ("class_debug", "class __debug__: pass", False),
    ("def_debug_body_error", "def __debug__():\n    x = yield from y\n    await z", False),
    ("class_debug_body_error", "class __debug__:\n    return", False),
    ("type_alias_debug", "type __debug__ = int", False),
    ("type_param_debug", "def g[__debug__](): pass", False),
    ("class_type_param_debug", "class K[__debug__]: pass", False),
    ("alias_type_param_debug", "type A[__debug__] = int", False),
    ("case_kw_debug", "match x:\n    case C(__debug__=1):\n        pass", False),
    ("case_capture_debug", "match x:\n    case __debug__:\n        pass", False),
    ("case_rest_debug", "match x:\n    case {**__debug__}:\n        pass", False),
    ("with_as_debug", "with a as __debug__:\n    pass", False),
    ("for_debug", "for __debug__ in x:\n    pass", False),
    ("class_kw_debug", "class K(__debug__=1): pass", False),
    ("global_debug", "def g():\n    global __debug__", False),
    # starred
    ("star_assign_value", "x = *a", False),
    ("star_target", "*a = b", False),
    ("star_targets_ok", "a, *b = c", False),
    ("star_two_targets", "*a, *b = c", False),
    ("star_two_in_list_target", "[*a, *b] = c", False),
    ("star_list_display", "[*a, *b]", True),
    ("star_call", "f(*a)", True),
    ("star_class_bases", "class K(*bases): pass", False),
    ("star_annotation", "def g(*args: *Ts): pass", False),
    ("star_for_target", "for *a in b:\n    pass", False),
    ("star_del", "del (*a,)", False),
    ("star_index", "x[*a]", True),
    ("star_return", "def g():\n    return *a, b", False),
    # repeated keywords
    ("kw_repeated", "f(a=1, a=2)", True),
    ("kw_repeated_after_star", "f(a=1, **k, a=2)", True),
    ("kw_double_star_ok", "f(**k1, **k2)", True),
    ("class_kw_repeated", "class K(a=1, a=2): pass", False),
    # star-unpacking limit (assignments, loops, comprehensions, with items,
    # nested targets, sequence patterns)
    ("star_limit_255_ok", T255 + ", *b = c", False),
    ("star_limit_assign", T256 + ", *b = c", False),
    ("star_limit_list", "[" + T256 + ", *b] = c", False),
    ("star_limit_second_star", T256 + ", *b, *d = c", False),
    ("star_limit_star_first_ok", "*b, " + targets(300) + " = c", False),
    ("star_limit_nested", "x, (" + T256 + ", *b) = c", False),
    ("star_limit_chained", "y = (" + T256 + ", *b) = c", False),
    ("star_limit_for", "for " + T256 + ", *b in c:\n    pass", False),
    ("star_limit_comp", "[0 for " + T256 + ", *b in c]", True),
    ("star_limit_comp_later", "[0 for q in r for (" + T256 + ", *b) in c]", True),
    ("star_limit_genexp", "(0 for " + T256 + ", *b in c)", True),
    ("star_limit_with", "with a as (" + T256 + ", *b):\n    pass", False),
    ("star_limit_before_break", "for q in r:\n    " + T256 + ", *b = c\nelse:\n    break", False),
    ("star_limit_load_ok", "x = [*a, " + targets(300) + "]", False),
    ("pattern_star_limit", "match x:\n    case [" + T256 + ", *b]:\n        pass", False),
    ("pattern_star_limit_ok", "match x:\n    case [" + T255 + ", *b]:\n        pass", False),
    ("pattern_star_limit_wild_star", "match x:\n    case [" + T256 + ", *_]:\n        pass", False),
    ("pattern_star_limit_wildcards", "match x:\n    case [" + W256 + ", *b]:\n        pass", False),
    ("pattern_star_limit_two_stars", "match x:\n    case [" + T256 + ", *b, *c]:\n        pass", False),
    ("pattern_star_limit_in_mapping", "match x:\n    case {'k': [" + T256 + ", *b]}:\n        pass", False),
    ("pattern_star_limit_or", "match x:\n    case 1 | [" + T256 + ", *b]:\n        pass", False),
    ("pattern_star_limit_before_repeat", "match x:\n    case [[" + T256 + ", *b], y, y]:\n        pass", False),
    ("pattern_star_limit_before_capture",
     "match x:\n    case [" + T256 + ", *b]:\n        pass\n    case y:\n        pass\n    case 1:\n        pass", False),
    # keyword names: __debug__ and repeats in the compiler's order
    ("kw_debug_before_repeat", "f(__debug__=1, a=1, a=2)", True),
    ("kw_repeat_before_debug", "f(a=1, __debug__=1, a=2)", True),
    ("kw_debug_before_args", "f((yield), __debug__=1)", True),
    ("kw_first_repeated_name", "f(a=1, b=1, b=2, a=2)", True),
    ("class_kw_debug_before_bases", "class K((yield), __debug__=1): pass", False),
    ("param_debug_before_decorator", "@d(a=1, a=2)\ndef g(__debug__): pass", False),
    ("debug_before_duplicate_arg", "__debug__ = 1\ndef g(a, a): pass", False),
    ("debug_after_class_yield", "class K:\n    yield\n__debug__ = 1", False),
    ("case_capture_before_kwd_debug", "match x:\n    case C(__debug__, __debug__=1):\n        pass", False),
    ("case_kwd_debug_before_capture", "match x:\n    case C(y=__debug__, __debug__=1):\n        pass", False),
    # match
    ("case_capture_first", "match x:\n    case y:\n        pass\n    case 1:\n        pass", False),
    ("case_wildcard_first", "match x:\n    case _:\n        pass\n    case 1:\n        pass", False),
    ("case_capture_guard", "match x:\n    case y if y > 0:\n        pass\n    case 1:\n        pass", False),
    ("case_or_capture", "match x:\n    case y | z:\n        pass", False),
    ("case_or_wildcard_last", "match x:\n    case 1 | _:\n        pass", False),
    ("case_or_bind_one", "match x:\n    case 1 | y:\n        pass", False),
    ("case_seq_repeat", "match x:\n    case [y, y]:\n        pass", False),
    ("case_seq_or_repeat", "match x:\n    case [y, ([y] | [z])]:\n        pass", False),
    ("case_or_different", "match x:\n    case [y] | [z]:\n        pass", False),
    ("case_or_same", "match x:\n    case [y, z] | [z, y]:\n        pass", False),
    ("case_two_stars", "match x:\n    case [*a, *b]:\n        pass", False),
    ("case_star_wild", "match x:\n    case [*_, y]:\n        pass", False),
    ("case_dup_key", "match x:\n    case {'a': y, \"a\": z}:\n        pass", False),
    ("case_key_int_float", "match x:\n    case {1: y, 1.0: z}:\n        pass", False),
    ("case_attr_keys", "match x:\n    case {C.a: y, C.a: z}:\n        pass", False),
    ("case_dup_none", "match x:\n    case {None: y, None: z}:\n        pass", False),
    ("case_dup_neg", "match x:\n    case {-1: y, -1: z}:\n        pass", False),
    ("case_dup_complex", "match x:\n    case {1j: y, 1j: z}:\n        pass", False),
    ("case_dup_bytes", "match x:\n    case {b'a': y, b'a': z}:\n        pass", False),
    ("case_fstring_value", "match x:\n    case f'a{y}':\n        pass", False),
    ("case_string_value", "match x:\n    case 'a' 'b':\n        pass", False),
    ("case_fstring_key", "match x:\n    case {f'a': y}:\n        pass", False),
    ("case_kw_repeat", "match x:\n    case C(x=1, x=2):\n        pass", False),
    ("case_kw_repeat_order", "match x:\n    case C(a=1, b=2, b=3, a=4):\n        pass", False),
    ("case_as_repeat", "match x:\n    case [y] as y:\n        pass", False),
    ("case_rest_repeat", "match x:\n    case {'k': y, **y}:\n        pass", False),
    ("case_as_capture_first", "match x:\n    case (y as z):\n        pass\n    case 2:\n        pass", False),
    ("case_or_nested_unreachable", "match x:\n    case [y | z]:\n        pass", False),
    # future imports
    ("future_late", "import os\nfrom __future__ import annotations", False),
    ("future_semicolon", "import os; from __future__ import annotations", False),
    ("future_braces", "from __future__ import braces", False),
    ("future_unknown", "from __future__ import spam", False),
    ("future_unknown_second", "from __future__ import annotations, spam", False),
    ("future_ok", "from __future__ import annotations", False),
    ("future_relative", "from .__future__ import annotations", False),
    ("future_after_docstring", "'doc'\nfrom __future__ import division", False),
    ("future_after_bytes", "b'doc'\nfrom __future__ import division", False),
    ("future_after_two_strings", "'doc'\n'more'\nfrom __future__ import division", False),
    ("future_late_unknown", "import os\nfrom __future__ import spam", False),
    ("future_relative_unknown", "from .__future__ import spam", False),
    ("future_relative_braces", "from ..__future__ import braces", False),
    ("future_relative_late", "import os\nfrom .__future__ import annotations", False),
    ("future_relative_then_absolute", "from .__future__ import annotations\nfrom __future__ import division", False),
    ("future_relative_annotations", "from .__future__ import annotations\ndef g(x: h(a=1, a=2)): pass", False),
    ("future_relative_annotation_yield", "from .__future__ import annotations\nx: (yield)", False),
    # symbol table
    ("nonlocal_module", "nonlocal x", False),
    ("nonlocal_unbound", "def g():\n    nonlocal x", False),
    ("global_after_use", "def g():\n    print(x)\n    global x", False),
    ("global_after_assign", "def g():\n    x = 1\n    global x", False),
    ("param_global", "def g(x):\n    global x", False),
    ("param_nonlocal", "def g(x):\n    nonlocal x", False),
    ("nonlocal_and_global", "def g():\n    x = 1\n    def h():\n        global x\n        nonlocal x", False),
    ("dup_arg", "def g(a, a): pass", False),
    ("dup_lambda_arg", "lambda a, a: 0", True),
    ("annotated_global", "def g():\n    global x\n    x: int", False),
    ("annotated_nonlocal", "def g():\n    x = 1\n    def h():\n        nonlocal x\n        x: int = 1", False),
    ("walrus_iterable", "[x for x in (y := z)]", True),
    ("walrus_rebind_iter", "[x := 1 for x in y]", True),
    ("walrus_inner_loop", "[i for i in range(3) if (j := 1) for j in range(2)]", True),
    ("walrus_in_class_comp", "class K:\n    [(y := 1) for x in z]", False),
    ("import_star_def", "def g():\n    from m import *", False),
    ("yield_in_listcomp", "[(yield) for x in y]", True),
    ("yield_in_genexp", "((yield) for x in y)", True),
    ("yield_in_annotation", "def g(x: (yield)): pass", False),
    ("yield_in_ann_assign", "x: (yield) = 1", False),
    ("walrus_in_annotation", "def g(x: (y := 1)): pass", False),
    ("await_in_annotation", "async def g(x: (await y)): pass", False),
    ("type_alias_yield", "type A = (yield)", False),
    ("type_alias_await", "type A = (await x)", False),
    ("type_alias_walrus", "type A = (x := 1)", False),
    ("type_param_bound_yield", "def g[T: (yield)](): pass", False),
    ("type_param_default_yield", "def g[T = (yield)](): pass", False),
    ("generic_yield_annotation", "def g[T](x: (yield)): pass", False),
    ("type_param_default_order", "def g[T = int, *U](): pass", False),
    ("dup_type_param", "def g[T, T](): pass", False),
    ("type_param_classdict", "class K[__classdict__]: pass", False),
    ("nonlocal_type_param", "def g[T]():\n    def h():\n        nonlocal T", False),
    ("class_lambda_in_annotation_scope", "class K:\n    def g[T](self, x: (lambda: T)): pass", False),
    ("class_comp_in_annotation_scope", "class K:\n    type A = [x for x in T]", False),
    ("walrus_comp_in_type_alias", "type A = [(y := 1) for x in z]", False),
    ("walrus_comp_in_bound", "def g[T: [(y := 1) for x in z]](): pass", False),
    ("future_annotations_yield", "from __future__ import annotations\ndef g(x: (yield)): pass", False),
    ("future_annotations_walrus", "from __future__ import annotations\nx: (y := 1)", False),
    # annotations: compiled only in module and class bodies, not under the
    # annotations future import (the "future" contexts), from 3.14 only for
    # plain names and after the rest of the body
    ("annotation_kw", "x: h(a=1, a=2)", False),
    ("annotation_value_first", "x: h(a=1, a=2) = f(b=1, b=2)", False),
    ("annotation_after_body", "x: h(a=1, a=2)\nf(b=1, b=2)", False),
    ("annotation_conditional_after_body", "if q:\n    x: h(a=1, a=2)\nelse:\n    y: h(b=1, b=2)\nf(c=1, c=2)", False),
    ("annotation_attribute_target", "x.y: h(a=1, a=2)", False),
    ("annotation_attribute_value", "x.y: h(a=1, a=2) = f(b=1, b=2)", False),
    ("annotation_parenthesised_target", "(x): h(a=1, a=2)", False),
    ("annotation_subscript_target", "x[f(b=1, b=2)]: h(a=1, a=2)", False),
    ("annotation_subscript_star", "x[1:2, *a]: int", False),
    ("annotation_parenthesised_debug", "(__debug__): int", False),
    ("annotation_parenthesised_debug_value", "(__debug__): int = 1", False),
    ("annotation_attribute_debug", "x.__debug__: int", False),
    ("annotation_await", "x: (await y)", False),
    ("annotation_async_comp", "x: [z async for z in w]", False),
    ("annotation_lambda_debug", "x: lambda __debug__: 1", False),
    ("annotation_walrus_debug", "x: (__debug__ := 1)", False),
    ("annotation_yield_from_in_async", "async def g():\n    x: (yield from y)", False),
    ("annotation_target_await", "(await x).y: int", False),
    ("annotation_comp_iter_walrus", "x: [b for b in (a := c)]", False),
    ("param_annotations_kw", "def g(x: h(a=1, a=2)) -> k(b=1, b=2): pass", False),
    ("param_annotation_async_comp", "def g(x: [z async for z in w]): pass", False),
    # lambdas and comprehensions in annotation scopes that see a class
    ("class_annotation_lambda", "class K:\n    x: Annotated[str, V(lambda v: v.strip())]", False),
    ("class_annotation_comp", "class K:\n    x: [y for y in z]", False),
    ("class_type_alias_lambda", "class K:\n    type A = lambda: 1", False),
    ("class_bound_comp", "class K:\n    def g[T: [x for x in y]](self): pass", False),
    ("class_method_annotation_lambda", "class K:\n    def g(self, x: (lambda: 1)): pass", False),
    ("class_annotation_comp_walrus", "class K:\n    x: [(y := 1) for z in w]", False),
    ("class_alias_comp_walrus", "class K:\n    type A = [(y := 1) for z in w]", False),
    ("class_alias_comp_yield", "class K:\n    type A = [y for y in z if (yield)]", False),
    ("class_annotation_lambda_await", "class K:\n    x: (lambda: (await y))", False),
    ("class_annotation_comp_async", "class K:\n    x: [z async for z in w]", False),
    # type parameters: bounds and defaults are compiled, then the name bound
    ("type_param_bound_kw", "def g[T: h(a=1, a=2)](): pass", False),
    ("type_param_default_kw", "def g[T = h(a=1, a=2)](): pass", False),
    ("type_param_star_default_kw", "def g[*Ts = h(a=1, a=2)](): pass", False),
    ("class_type_param_bound_kw", "class K[T: h(a=1, a=2)](B, metaclass=k(b=1, b=2)):\n    return", False),
    ("alias_type_param_bound_kw", "type A[T: h(a=1, a=2)] = int", False),
    ("type_param_bound_async_comp", "def g[T: [x async for x in y]](): pass", False),
    ("type_param_bound_lambda_debug", "def g[T: (lambda __debug__: 1)](): pass", False),
    ("type_param_debug_bound", "def g[__debug__: h(a=1, a=2)](): pass", False),
    ("type_param_bound_before_order", "def g[T = int, U: h(a=1, a=2)](): pass", False),
    ("type_param_bound_before_annotation", "def g[T: h(b=1, b=2)](x: k(a=1, a=2)): pass", False),
    ("type_param_default_after_defaults", "def g[T: h(b=1, b=2)](x=k(a=1, a=2)): pass", False),
    ("alias_debug_value", "type __debug__ = h(a=1, a=2)", False),
    ("alias_debug_bound", "type __debug__[T: h(a=1, a=2)] = int", False),
    # a generic class's bases and keywords, and a generic def's annotations,
    # are compiled in the code of the type parameters, which is no async
    # function (the defaults and decorators are not)
    ("generic_base_async_comp", "class K[T]([x async for x in y]): pass", False),
    ("generic_keyword_await_comp", "class K[T](B, metaclass={k: await v for k, v in y}): pass", False),
    ("generic_base_async_comp_iter", "class K[T]([x for x in [a async for a in y]]): pass", False),
    ("generic_base_async_genexp", "class K[T]((x async for x in y)): pass", False),
    ("generic_base_async_comp_body_first", "class K[T]([x async for x in y]):\n    return", False),
    ("generic_annotation_async_comp", "def g[T](x: [z async for z in w]): pass", False),
    ("generic_return_async_comp", "def g[T]() -> [z async for z in w]: pass", False),
    ("generic_annotation_kw_first", "def g[T](x: h(a=1, a=2), y: [z async for z in w]): pass", False),
    ("generic_default_async_comp", "@d([z async for z in v])\ndef g[T](x=[z async for z in w]): pass", False),
    ("future_generic_annotation_async_comp",
     "from __future__ import annotations\nasync def f():\n    def g[T](x: [z async for z in w]): pass", False),
    # names a late future import binds are refused before its place
    ("import_star_future", "from __future__ import *", False),
    ("import_future_debug", "from __future__ import annotations as __debug__", False),
    # plain statements that compile (near-valid twins)
    ("ok_def", "def g(a, *b, c=1, **d):\n    return a", False),
    ("ok_async", "async def g():\n    async for x in y:\n        await x\n    async with a:\n        pass\n    return [x async for x in y]", False),
    ("ok_generator", "def g():\n    yield 1\n    return 2", False),
    ("ok_class", "class K(B, metaclass=M):\n    x = 1", False),
    ("ok_match", "match x:\n    case [1, *rest] if rest:\n        pass\n    case {'k': v, **kw}:\n        pass\n    case C(a, b=c):\n        pass\n    case _:\n        pass", False),
    ("ok_try_star", "try:\n    pass\nexcept* E as e:\n    pass\nelse:\n    pass\nfinally:\n    pass", False),
    ("class_metaclass_yield", "class K(metaclass=(yield)):\n    return", False),
    ("def_return_yield", "def g() -> (yield): pass", False),
    ("def_default_yield", "def g(x=(yield)): pass", False),
]


def nested_blocks(kind, n, inner="pass"):
    """n blocks of one kind nested in each other, around `inner`."""
    heads = {
        "for": ["for x in y:"], "while": ["while x:"], "with": ["with a:"], "with2": ["with a, b:"],
        "if": ["if x:"], "async_for": ["async for x in y:"], "async_with": ["async with a:"],
        "try": ["try:"], "handler": ["try:", " pass", "except E:"], "finally": ["try:", " pass", "finally:"],
        "star_handler": ["try:", " pass", "except* E:"],
    }
    lines = []
    for i in range(n):
        for h in heads[kind]:
            lines.append(" " * i + h if not h.startswith(" ") else " " * (i + 1) + h.strip())
    lines.append(" " * n + inner)
    # Close the try bodies that opened with "try:" alone.
    if kind == "try":
        for i in reversed(range(n)):
            lines.append(" " * i + "except E:")
            lines.append(" " * (i + 1) + "pass")
    return "\n".join(lines)


# Cases of nested blocks, only at module level, in a def, an async def and a
# generator (the compiler caps the blocks of one code unit).
BLOCK_CASES = []
for kind, sizes in [("for", (19, 20, 21, 22)), ("while", (20, 21, 22)), ("with", (20, 21, 22)),
                    ("with2", (10, 11)), ("if", (25,)), ("try", (20, 21, 22)), ("handler", (10, 11)),
                    ("finally", (3,)), ("star_handler", (10, 11))]:
    for n in sizes:
        BLOCK_CASES.append(("blocks_%s_%d" % (kind, n), nested_blocks(kind, n), False))
for label, inner in [("async_comp", "[x async for x in y]"), ("try_except", "try:\n%s pass\n%sexcept E:\n%s pass"),
                     ("yield", "yield"), ("try_finally", "try:\n%s pass\n%sfinally:\n%s pass")]:
    for n in (19, 20, 21):
        body = inner.replace("%s", " " * n)
        BLOCK_CASES.append(("blocks_for_%d_then_%s" % (n, label), nested_blocks("for", n, body), False))
for n in (20, 21, 22):
    BLOCK_CASES.append(("blocks_async_for_%d" % n, nested_blocks("async_for", n), False))


def indent(text, by):
    return "\n".join((" " * by + line) if line else line for line in text.split("\n"))


# (name, wrapper, expression-only?) A wrapper turns a block into a program.
CONTEXTS = [
    ("module", lambda b: b, False),
    ("class", lambda b: "class C:\n" + indent(b, 4), False),
    ("def", lambda b: "def f():\n" + indent(b, 4), False),
    ("async_def", lambda b: "async def f():\n" + indent(b, 4), False),
    ("method", lambda b: "class C:\n    def m(self):\n" + indent(b, 8), False),
    ("async_method", lambda b: "class C:\n    async def m(self):\n" + indent(b, 8), False),
    ("decorated", lambda b: "@dec\ndef f():\n" + indent(b, 4), False),
    ("nested_def", lambda b: "def f():\n    def g():\n" + indent(b, 8), False),
    ("match_case", lambda b: "match s:\n    case 1:\n" + indent(b, 8), False),
    ("except_star", lambda b: "try:\n    pass\nexcept* E:\n" + indent(b, 4), False),
    ("loop", lambda b: "for i in j:\n" + indent(b, 4), False),
    ("def_loop", lambda b: "def f():\n    while i:\n" + indent(b, 8), False),
    ("future", lambda b: "from __future__ import annotations\n" + b, False),
    ("future_def", lambda b: "from __future__ import annotations\ndef f():\n" + indent(b, 4), False),
    ("generic_def", lambda b: "def f[T]():\n" + indent(b, 4), False),
    ("lambda", lambda e: "f = lambda: " + e, True),
    ("comprehension", lambda e: "z = [" + e + " for q in r]", True),
    ("async_comprehension", lambda e: "async def f():\n    return [" + e + " for q in r]", True),
    ("genexp", lambda e: "z = (" + e + " for q in r)", True),
    ("class_lambda", lambda e: "class C:\n    f = lambda: " + e, True),
]
BLOCK_CONTEXTS = {"module", "def", "async_def", "class", "method"}


class UnwindPrograms:
    """Functions and module bodies of nested loops, try statements (with
    except, except* and finally clauses), with statements, matches, defs and
    classes, holding returns, breaks and continues among other refused
    statements: where the compiler compiles finally bodies on the way out and
    which error comes first. The same seed gives the same programs."""

    def __init__(self, seed):
        self.rng = random.Random(seed)

    def block(self, depth, ind, in_loop, in_def):
        return "".join(self.statement(depth, ind, in_loop, in_def) for _ in range(self.rng.randint(1, 3)))

    def statement(self, depth, ind, in_loop, in_def):
        r = self.rng
        pad = "    " * ind
        simple = ["pass", "f(a=1, a=2)", "[z for z in await w]", "y = (yield)", "x: g(b=1, b=2) = 1"]
        if in_def:
            simple += ["return 1", "return -1", "return (\n%s    2)" % pad, "return x", "return __debug__",
                       "return (1, -2)"]
        if in_loop:
            simple += ["break", "continue"]
        if depth <= 0 or r.random() < 0.35:
            return pad + r.choice(simple) + "\n"

        def body(loop=in_loop, more=1, def_=in_def):
            return self.block(depth - 1, ind + more, loop, def_)
        kind = r.randint(0, 9)
        if kind == 0:
            return pad + "try:\n" + body() + pad + "except* E%s:\n" % r.choice(["", " as e"]) + body()
        if kind == 1:
            return pad + "try:\n" + body() + pad + "finally:\n" + body()
        if kind == 2:
            return pad + r.choice(["with a:\n", "with a as b, c:\n", "async with a:\n"]) + body()
        if kind == 3:
            return pad + "for q in r:\n" + body(True) + (pad + "else:\n" + body() if r.random() < 0.3 else "")
        if kind == 4:
            return (pad + "try:\n" + body() + pad + "except E as e:\n" + body() +
                    (pad + "else:\n" + body() if r.random() < 0.5 else "") +
                    (pad + "finally:\n" + body() if r.random() < 0.5 else ""))
        if kind == 5:
            return pad + "while x:\n" + body(True) + (pad + "else:\n" + body() if r.random() < 0.3 else "")
        if kind == 6:
            return (pad + "match x:\n" + pad + "    case 1:\n" + body(more=2) + pad + "    case _:\n" +
                    body(more=2))
        if kind == 7:
            return pad + "def h():\n" + body(False, 1, True)
        if kind == 8:
            return pad + "class K:\n" + body(False, 1, False)
        return pad + "if x:\n" + body() + pad + "else:\n" + body()

    def program(self):
        r = self.rng.random()
        if r < 0.5:
            return "async def g():\n" + self.block(4, 1, False, True)
        if r < 0.8:
            return "def g():\n" + self.block(4, 1, False, True)
        return self.block(4, 0, False, False)


UNWIND_PROGRAMS = 200


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    names = []
    for cname, wrap, expr_only in CONTEXTS:
        for name, source, is_expr in CASES + BLOCK_CASES:
            if expr_only and not is_expr:
                continue
            if name.startswith("blocks_") and cname not in BLOCK_CONTEXTS:
                continue
            # 3.12 crashes on deeply nested with statements and handlers in an
            # async def: there only loops are nested.
            if name.startswith("blocks_") and cname.startswith("async") and not (
                    name.startswith("blocks_for_") or name.startswith("blocks_async_for")):
                continue
            if name.startswith("future") and cname not in ("module", "def", "class"):
                continue
            # 3.12 and 3.13 crash on a type parameter named __classdict__ in a
            # class nested in a class.
            if name == "type_param_classdict" and cname != "module":
                continue
            path = os.path.join(args.out, "%s-%s.py" % (cname, name))
            with open(path, "w", encoding="utf-8") as f:
                f.write(wrap(source) + "\n")
            names.append(path)
    # A generator function with the blocks cases (the code of a generator holds
    # a block of its own at some versions).
    for name, source, _ in BLOCK_CASES:
        if not (name.startswith("blocks_for_") or name.startswith("blocks_while")):
            continue  # 3.12 crashes on deeply nested with statements and handlers in a generator
        path = os.path.join(args.out, "generator-%s.py" % name)
        with open(path, "w", encoding="utf-8") as f:
            f.write("def f():\n    yield\n" + indent(source, 4) + "\n")
        names.append(path)
    unwind = UnwindPrograms(33)
    for i in range(UNWIND_PROGRAMS):
        path = os.path.join(args.out, "unwind-%03d.py" % i)
        with open(path, "w", encoding="utf-8") as f:
            f.write(unwind.program())
        names.append(path)
    with open(os.path.join(args.out, "list.txt"), "w", encoding="utf-8") as f:
        f.write("".join(n + "\n" for n in names))
    print("compile corpus: %d programs in %s" % (len(names), args.out))


if __name__ == "__main__":
    main()
