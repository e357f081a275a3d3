#!/usr/bin/env bash
# The main job on loopback: installs what the Linux build needs, builds it (throw-away
# manifest keys, the update server at 127.0.0.1:18765), publishes 2.0.15 with the publisher's
# tool into a folder that nginx serves, and runs one whole update of the fake agent from 2.0.14
# to 2.0.15, step by step. Run as root.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/pregateste.sh linux
cmake --preset linux >/dev/null
cmake --build --preset linux --target vidovurodore vidovurodore-publica demo-actualizare
exec build/linux/tests/e2e/demo-actualizare "$PWD/build/linux/demo"
