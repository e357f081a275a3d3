#!/usr/bin/env python3
"""Checks the direction of use between the program's parts by their #include lines.

Prints each include that goes the wrong way as file:line and exits 1 if there is one.
"""
import pathlib
import re
import subprocess
import sys

RADACINA = pathlib.Path(__file__).resolve().parent.parent
CMD = "cmd/vidovurodore"

# What each part may include, besides itself, the standard library and system headers.
# The policy and the platform layer come first; the parts of the executable follow.
PERMISE = {
    "platforma": {"platforma", "generat"},
    "actualizare": {"actualizare", "platforma", "generat"},
    "wingui": {"wingui", "platforma"},
    "fereastra": {"fereastra", "wingui", "actualizare", "platforma", "generat"},
    "os": {"os", "platforma", "generat"},
    "mediu": {"mediu", "os", "actualizare", "platforma", "generat"},
    "semnatura": {"semnatura", "mediu", "os", "actualizare", "platforma", "generat"},
    "garda": {"garda", "mediu", "os", "actualizare", "platforma", "generat"},
    "serviciu": {"serviciu", "mediu", "os", "actualizare", "platforma", "generat"},
    "operatori": {"operatori", "serviciu", "garda", "semnatura", "mediu", "os", "actualizare",
                  "platforma", "generat"},
    "intrare": {"intrare", "operatori", "serviciu", "garda", "semnatura", "mediu", "os", "fereastra",
                "actualizare", "wingui", "platforma", "generat"},
    "publica": {"publica", "semnatura", "os", "actualizare", "platforma", "generat"},
}
# Headers of a platform, which portable code must not include.
PLATFORMA = re.compile(r"^(windows|winhttp|wincrypt|wintrust|tlhelp32|userenv|wtsapi32|shellapi|"
                       r"unistd|fcntl|poll|signal|pwd|grp|dirent|sys/.*|curl/.*|openssl/.*|"
                       r"sodium.*|bcrypt|io|iphlpapi|psapi)\.h$")


def parte(cale: str) -> str | None:
    """The part a file of the tree belongs to; None for files outside the checked code."""
    if cale.startswith(CMD + "/"):
        rest = cale[len(CMD) + 1:]
        return rest.split("/")[0] if "/" in rest else "intrare"
    if cale.startswith("cmd/vidovurodore-publica/"):
        return "publica"
    if cale.startswith("actualizare/fereastra/"):
        return "fereastra"
    if cale.startswith("actualizare/"):
        return "actualizare"
    for p in ("platforma", "wingui"):
        if cale.startswith(p + "/"):
            return p
    return None


def parteInclusa(antet: str) -> str | None:
    if antet.startswith("vidovurodore/"):
        return "generat"
    return parte(antet)


def portabil(cale: str) -> bool:
    nume = pathlib.PurePosixPath(cale).stem
    return not re.search(r"_(posix|windows)(_test)?$", nume) and not nume.endswith(
        ("_posix", "_windows"))


def main() -> int:
    fisiere = subprocess.run(["git", "ls-files", "*.cpp", "*.h"], cwd=RADACINA, check=True,
                             capture_output=True, text=True).stdout.split()
    greseli = []
    for cale in fisiere:
        a = parte(cale)
        if a is None:
            continue
        test = re.search(r"_test(_posix|_windows)?\.(cpp|h)$", cale) is not None
        for nr, linie in enumerate((RADACINA / cale).read_text(encoding="utf-8").splitlines(), 1):
            m = re.match(r'\s*#\s*include\s*([<"])([^>"]+)[>"]', linie)
            if not m:
                continue
            antet = m.group(2)
            if m.group(1) == '"':
                if antet.startswith("tests/") and test:
                    continue
                b = parteInclusa(antet)
                if b is None:
                    greseli.append(f"{cale}:{nr}: {antet} is not part of the program")
                elif b not in PERMISE[a]:
                    greseli.append(f"{cale}:{nr}: {a} may not include {antet} ({b})")
            elif a == "actualizare" and PLATFORMA.match(antet):
                greseli.append(f"{cale}:{nr}: the policy includes the platform header <{antet}>")
            elif portabil(cale) and PLATFORMA.match(antet):
                greseli.append(f"{cale}:{nr}: portable code includes the platform header <{antet}>")
    for g in greseli:
        print(g)
    if greseli:
        print(f"{len(greseli)} include(s) against the direction of use", file=sys.stderr)
        return 1
    print("include direction: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
