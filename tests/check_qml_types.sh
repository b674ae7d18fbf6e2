#!/usr/bin/env bash
# Lints the views of the QML module in a built build folder and fails on what the QML compiler cannot resolve: a
# type that is used but not found, a property of the module's C++ types whose type QML is not told about, or a
# property read from one of the module's C++ types that the type does not have (a misspelt text key, say). A
# binding that uses any of them runs uncompiled, and a misspelt one shows nothing.
#   tests/check_qml_types.sh BUILD_DIR [QMLLINT]
set -euo pipefail
MODULE=$(cd "$1/qml/Torvik" && pwd)
QMLLINT=${2:-qmllint}

# The module's C++ types, as its type description names them.
ours=$(sed -n 's/^        name: "\([A-Za-z_:]*\)"$/\1/p' "$MODULE/torvik_core.qmltypes" | paste -sd'|')
[ -n "$ours" ] || { echo "no types found in $MODULE/torvik_core.qmltypes" >&2; exit 1; }

report=$(cd "$MODULE" && "$QMLLINT" -I "$MODULE/.." ./*.qml 2>&1 || true)
unresolved=$(grep -E '^Warning: ' <<< "$report" \
  | grep -E "is used but it is not resolved|was not found|Type \"[^\"]+\" of property \"[^\"]+\" not found|not found on type \"($ours)\"" \
  || true)
if [ -n "$unresolved" ]; then
  echo "$unresolved" >&2
  exit 1
fi
