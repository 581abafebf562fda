#!/usr/bin/env bash
# The CI script stops at a failing test run: with stand-ins for cmake and the package tools
# first on PATH, a failure of either half of the README's test command must make .ci/run
# exit non-zero at once, before the fuzzing and the benchmark start.
# Usage: ci.sh SOURCE_DIR
set -euo pipefail
zrodla=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/bin"

# cmake: logs its arguments; fails the workflow named in $NIEUDANY.
cat >"$tmp/bin/cmake" <<'KONIEC'
#!/bin/sh
echo "cmake $*" >>"$DZIENNIK"
[ "$*" != "--workflow --preset $NIEUDANY" ]
KONIEC
# The package tools: every package missing, every install a success.
printf '#!/bin/sh\necho "apt-get $*" >>"$DZIENNIK"\n' >"$tmp/bin/apt-get"
printf '#!/bin/sh\nexit 1\n' >"$tmp/bin/dpkg-query"
# The fuzzer's compiler: its first call means the fuzzing started.
printf '#!/bin/sh\necho "fuzzing started" >>"$DZIENNIK"\nexit 1\n' >"$tmp/bin/afl-clang-fast++"
chmod +x "$tmp/bin"/*

bledy=0
blad() {
  echo "FAIL: $*"
  bledy=1
}
for nieudany in test sanitize; do
  dziennik=$tmp/$nieudany.log
  : >"$dziennik"
  status=0
  PATH=$tmp/bin:$PATH DZIENNIK=$dziennik NIEUDANY=$nieudany timeout 60 "$zrodla/.ci/run" </dev/null >"$tmp/wyjscie" 2>&1 ||
    status=$?
  echo "-- the $nieudany workflow failing: .ci/run exited with status $status; what it ran:"
  cat "$dziennik"
  [ "$status" -ne 0 ] || blad ".ci/run exited 0 although the $nieudany workflow failed"
  [ "$status" -ne 124 ] || blad ".ci/run did not stop within 60 s"
  grep -q '^apt-get update' "$dziennik" || blad "the README's apt-get update did not run"
  grep -q '^apt-get install -y --no-install-recommends cmake ninja-build g++ libgtest-dev' "$dziennik" ||
    blad "the README's apt-get install did not run"
  grep -qx "cmake --workflow --preset $nieudany" "$dziennik" || blad "the $nieudany workflow did not run"
  if [ "$nieudany" = test ] && grep -q 'preset sanitize$' "$dziennik"; then
    blad "the sanitize workflow ran after the test workflow failed"
  fi
  ! grep -q 'fuzzing started' "$dziennik" || blad "the fuzzing started after a failed test run"
  ! grep -q 'bench' "$dziennik" || blad "the benchmark started after a failed test run"
done
exit $bledy
