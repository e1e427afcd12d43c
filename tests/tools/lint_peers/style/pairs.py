"""Pairs of one-line statements after one another on one line and in blocks."""


def g():
    x = 1; x = 1
    if x: x = 1
    while y: x = 1;


def g():
    x = 1; f()
    if x: x = 1
    while y: f();


def g():
    x = 1; pass
    if x: x = 1
    while y: pass;


def g():
    x = 1; return
    if x: x = 1
    while y: return;


def g():
    x = 1; l = 1
    if x: x = 1
    while y: l = 1;


def g():
    x = 1; x == None
    if x: x = 1
    while y: x == None;


def g():
    x = 1; not a in b
    if x: x = 1
    while y: not a in b;


def g():
    f(); x = 1
    if x: f()
    while y: x = 1;


def g():
    f(); f()
    if x: f()
    while y: f();


def g():
    f(); pass
    if x: f()
    while y: pass;


def g():
    f(); return
    if x: f()
    while y: return;


def g():
    f(); l = 1
    if x: f()
    while y: l = 1;


def g():
    f(); x == None
    if x: f()
    while y: x == None;


def g():
    f(); not a in b
    if x: f()
    while y: not a in b;


def g():
    pass; x = 1
    if x: pass
    while y: x = 1;


def g():
    pass; f()
    if x: pass
    while y: f();


def g():
    pass; pass
    if x: pass
    while y: pass;


def g():
    pass; return
    if x: pass
    while y: return;


def g():
    pass; l = 1
    if x: pass
    while y: l = 1;


def g():
    pass; x == None
    if x: pass
    while y: x == None;


def g():
    pass; not a in b
    if x: pass
    while y: not a in b;


def g():
    return; x = 1
    if x: return
    while y: x = 1;


def g():
    return; f()
    if x: return
    while y: f();


def g():
    return; pass
    if x: return
    while y: pass;


def g():
    return; return
    if x: return
    while y: return;


def g():
    return; l = 1
    if x: return
    while y: l = 1;


def g():
    return; x == None
    if x: return
    while y: x == None;


def g():
    return; not a in b
    if x: return
    while y: not a in b;


def g():
    l = 1; x = 1
    if x: l = 1
    while y: x = 1;


def g():
    l = 1; f()
    if x: l = 1
    while y: f();


def g():
    l = 1; pass
    if x: l = 1
    while y: pass;


def g():
    l = 1; return
    if x: l = 1
    while y: return;


def g():
    l = 1; l = 1
    if x: l = 1
    while y: l = 1;


def g():
    l = 1; x == None
    if x: l = 1
    while y: x == None;


def g():
    l = 1; not a in b
    if x: l = 1
    while y: not a in b;


def g():
    x == None; x = 1
    if x: x == None
    while y: x = 1;


def g():
    x == None; f()
    if x: x == None
    while y: f();


def g():
    x == None; pass
    if x: x == None
    while y: pass;


def g():
    x == None; return
    if x: x == None
    while y: return;


def g():
    x == None; l = 1
    if x: x == None
    while y: l = 1;


def g():
    x == None; x == None
    if x: x == None
    while y: x == None;


def g():
    x == None; not a in b
    if x: x == None
    while y: not a in b;


def g():
    not a in b; x = 1
    if x: not a in b
    while y: x = 1;


def g():
    not a in b; f()
    if x: not a in b
    while y: f();


def g():
    not a in b; pass
    if x: not a in b
    while y: pass;


def g():
    not a in b; return
    if x: not a in b
    while y: return;


def g():
    not a in b; l = 1
    if x: not a in b
    while y: l = 1;


def g():
    not a in b; x == None
    if x: not a in b
    while y: x == None;


def g():
    not a in b; not a in b
    if x: not a in b
    while y: not a in b;
