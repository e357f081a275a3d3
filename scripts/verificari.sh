#!/usr/bin/env bash
# Checks that need no build: the parts include each other only in the direction of use, every
# link between the README and docs/ leads to a file (and to its heading, when it names one), and
# every tracked C++ file is formatted as .clang-format says.
set -euo pipefail
cd "$(dirname "$0")/.."

python3 scripts/straturi.py

python3 - <<'PY'
import pathlib, re, sys
def titluri(f):  # a heading's anchor as the Markdown renderers make it
    return {re.sub(r"[^\w\- ]", "", h.strip().lower()).replace(" ", "-")
            for h in re.findall(r"^#+ (.*)$", f.read_text(), re.M)}
rele = []
for md in [pathlib.Path("README.md"), *sorted(pathlib.Path("docs").glob("*.md"))]:
    for legatura in re.findall(r"\]\(([^)\s]+)\)", md.read_text()):
        cale, _, titlu = legatura.partition("#")
        f = md.parent / cale if cale else md
        if not re.match(r"[a-z]+:", legatura) and (
                not f.exists() or (titlu and f.suffix == ".md" and titlu not in titluri(f))):
            rele.append(f"{md}: {legatura}")
print("\n".join("link leads nowhere: " + r for r in rele) or "links: ok")
sys.exit(1 if rele else 0)
PY

raport=$(mktemp)
trap 'rm -f "$raport"' EXIT
if ! git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror 2>"$raport"; then
  grep -E '^[^ ].*: error:' "$raport" | cut -d: -f1 | sort -u | sed 's/^/not formatted: /'
  echo "run clang-format -i on the files above" >&2
  exit 1
fi
echo "clang-format: ok"
