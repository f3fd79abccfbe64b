#!/usr/bin/env bash
# Runs the portal tests on a real headless mutter: starts the session (scripts/lib/mutter.sh) and
# runs platform_portal_mutter_tests in it as the session's user.
# Usage: tests/platform/PortalMutterRun.sh BUILD_DIR [gtest args...]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
shift
source "$root/scripts/lib/mutter.sh"
export QUORREL_MUTTER_LOGS=${QUORREL_MUTTER_LOGS:-/tmp/quorrel-gn-logs}
quorrel_start_mutter
chmod 0777 "$QUORREL_MUTTER_LOGS" 2>/dev/null || true
QUORREL_MUTTER_EXTRA_ENV=(QUORREL_PORTAL_DRIVER="$build/tests/platform/portal_mutter_driver"
  QUORREL_MUTTER_LOGS="$QUORREL_MUTTER_LOGS" ${QUORREL_PORTAL_ANSWER:+QUORREL_PORTAL_ANSWER="$QUORREL_PORTAL_ANSWER"})
quorrel_mutter_as "$build/tests/platform/platform_portal_mutter_tests" "$@"
