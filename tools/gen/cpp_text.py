"""Pieces of generated C++ text that more than one generator writes."""


def arg_names(count):
    """`a1, a2, …, aN`: the generated functions' parameter names."""
    return ", ".join(f"a{i}" for i in range(1, count + 1))


def after(first, rest):
    """`first, rest`, leaving out whichever of the two is empty."""
    return ", ".join(x for x in (first, rest) if x)


def macro_list(banner, comments, macros, lines):
    """A list of macro lines to include: the banner and `comments` as `//`
    lines, an empty default for each of `macros` (`NAME(params)`, optionally
    followed by its expansion) unless the includer defined it, then `lines`,
    and an #undef of every macro at the end."""
    out = [f"// {banner}"] + [f"// {c}" for c in comments]
    for macro in macros:
        name = macro.split("(", 1)[0]
        out += [f"#ifndef {name}", f"#define {macro}", "#endif"]
    out += [""] + lines + [""]
    out += [f"#undef {macro.split('(', 1)[0]}" for macro in macros]
    return "\n".join(out + [""])
