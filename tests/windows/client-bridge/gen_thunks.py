#!/usr/bin/env python3
"""Thunks between the Windows x64 and the System V calling conventions for every method of
the client library's object interface, generated from its FirebirdInterface.idl.

    gen_thunks.py FirebirdInterface.idl OUTPUT.h

For each method, two functions: `fwd_` (ms_abi, in a proxy's table that the Windows program
calls; it calls the library's object) and `rev_` (System V, in a proxy's table that the
library calls; it calls the program's object). Interface pointers among the arguments and
results are exchanged for the other side's by to_lib()/to_prog() of bridge.c. An inherited
method keeps its slot, so a derived interface's table reuses its base's functions.
"""
import re
import sys

# The IDL's plain types in C. Any other "X*" is passed on as a pointer; interfaces are
# objects, exchanged for proxies.
PLAIN = {
    "void": "void", "boolean": "unsigned char", "uchar": "unsigned char", "int": "int",
    "uint": "unsigned", "int64": "int64_t", "uint64": "uint64_t", "intptr": "intptr_t",
    "string": "char*", "ISC_DATE": "int", "ISC_TIME": "unsigned",
    "ISC_TIMESTAMP": "struct isc_timestamp",
}


class Method:
    def __init__(self, ret, name, args):
        self.ret, self.name, self.args = ret, name, args  # args: [(type, name)]


class Interface:
    def __init__(self, name, base):
        self.name, self.base = name, base
        self.methods = []  # own methods, in slot order
        self.markers = 0   # "version:" lines in its body


def parse(text):
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    text = re.sub(r"\[[^\]]*\]", "", text)  # attributes: for implementations, not callers
    interfaces = {}
    for m in re.finditer(r"interface\s+(\w+)\s*(?::\s*(\w+))?\s*\{(.*?)\n\}", text, flags=re.S):
        iface = Interface(m.group(1), m.group(2))
        body = m.group(3)
        markers = len(re.findall(r"\bversion\s*:", body))
        body = re.sub(r"\bversion\s*:", ";", body)
        for decl in body.split(";"):
            decl = " ".join(decl.split())
            if not decl or decl.startswith("const ") and "=" in decl:
                continue
            d = re.fullmatch(r"(.+?)\s*\b(\w+)\s*\((.*)\)(?:\s*const)?", decl)
            if not d:
                raise SystemExit(f"gen_thunks: cannot read '{decl}' in {iface.name}")
            args = []
            for a in filter(None, (x.strip() for x in d.group(3).split(","))):
                t, n = re.fullmatch(r"(.+?)\s*\b(\w+)", a).groups()
                args.append((t, n))
            iface.methods.append(Method(d.group(1), d.group(2), args))
        iface.markers = markers
        interfaces[iface.name] = iface
    return interfaces


def version_of(interfaces, name):
    """cloop's VERSION: the base's, plus one, plus one a version marker of this body."""
    iface = interfaces[name]
    return (version_of(interfaces, iface.base) if iface.base else 0) + 1 + iface.markers


def c_type(interfaces, t):
    """(C type, interface or None) of an IDL type."""
    const = t.startswith("const ")
    core = t[6:] if const else t
    if core in interfaces:
        return "void*", core
    if core.endswith("*"):
        return ("const void*" if const else "void*"), None
    if core in PLAIN:
        c = PLAIN[core]
        return (("const " + c) if const else c), None
    raise SystemExit(f"gen_thunks: no C type for '{t}'")


def chain(interfaces, name):
    """The interface's methods in slot order, each with the interface that declares it."""
    iface = interfaces[name]
    inherited = chain(interfaces, iface.base) if iface.base else []
    return inherited + [(name, m) for m in iface.methods]


def thunks(interfaces, owner, slot, m):
    ret, ret_iface = c_type(interfaces, m.ret)
    params, fwd_args, rev_args, types = [], [], [], []
    for t, n in m.args:
        ct, ai = c_type(interfaces, t)
        params.append(f"{ct} {n}")
        types.append(ct)
        fwd_args.append(f"to_lib({n}, IF_{ai})" if ai else n)
        rev_args.append(f"to_prog({n}, IF_{ai})" if ai else n)
    plist = ", ".join(["struct proxy* self"] + params)
    tlist = ", ".join(["struct object*"] + types)
    out = []
    for kind, conv, back, attr, callee in (
            ("fwd", fwd_args, "to_prog", "MS_ABI ", ""),
            ("rev", rev_args, "to_lib", "", "MS_ABI ")):
        call = f"(({ret} ({callee}*)({tlist}))self->target->vtable->slot[{slot}])" \
               f"({', '.join(['self->target'] + conv)})"
        out.append(f"static {attr}{ret} {kind}_{owner}_{m.name}({plist}) {{")
        # The object is gone after these: so is its proxy, unless it was handed out again.
        if m.name == "release" and owner == "ReferenceCounted":
            out.append(f"    unsigned uses = uses_of(self);\n    int count = {call};"
                       "\n    if (count == 0)\n        forget(self, uses);\n    return count;")
        elif m.name == "dispose" and owner == "Disposable":
            out.append(f"    unsigned uses = uses_of(self);\n    {call};\n    forget(self, uses);")
        elif ret == "void":
            out.append(f"    {call};")
        elif ret_iface:
            out.append(f"    return {back}({call}, IF_{ret_iface});")
        else:
            out.append(f"    return {call};")
        out.append("}")
    return out


def main():
    idl, output = sys.argv[1], sys.argv[2]
    with open(idl, encoding="utf-8") as f:
        interfaces = parse(f.read())
    names = list(interfaces)
    lines = ["/* Generated by gen_thunks.py from " + idl.split("/")[-1] + ". Do not edit. */",
             "enum interface_id {"]
    lines += [f"    IF_{n}," for n in names]
    lines += ["    IF_COUNT", "};", ""]
    lines.append(f"#define MAX_SLOTS {max(len(chain(interfaces, n)) for n in names)}")
    lines.append("")
    for n in names:
        base = interfaces[n].base
        first = len(chain(interfaces, base)) if base else 0
        for i, m in enumerate(interfaces[n].methods):
            lines += thunks(interfaces, n, first + i, m)
    lines.append("")
    for kind in ("fwd", "rev"):
        for n in names:
            fns = [f"(void*){kind}_{owner}_{m.name}" for owner, m in chain(interfaces, n)]
            lines.append(f"static void* const {kind}_{n}[] = {{{', '.join(fns) or '0'}}};")
    lines.append("")
    lines.append("static const struct interface_info interface_info[IF_COUNT] = {")
    for n in names:
        lines.append(f'    {{"{n}", {version_of(interfaces, n)}, {len(chain(interfaces, n))}, '
                     f"{{fwd_{n}, rev_{n}}}}},")
    lines.append("};")
    with open(output, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
