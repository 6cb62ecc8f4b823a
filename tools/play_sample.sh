#!/usr/bin/env bash
# Plays the demo run on the sample data set in a program folder that holds
# Game, setup and make_sample_data:
#   - makes the data set (tools/sample_data) when it is missing or stale: the
#     stamp holds a hash of the description and of the tool;
#   - makes the settings record with setup on a fresh machine;
#   - removes the profiles and saves of an earlier run ("savegame");
#   - runs Game headless with the demo input script (tools/demo_input.txt),
#     prints the run's log and a last line saying what the demo played.
# Exit code 0 when the game ran to its normal end. Options after the folder
# go to Game (its --log is the folder's run.log). A copy of the game that
# runs in the folder (it holds the folder's single-instance lock) is left
# alone: the demo then changes nothing and ends with exit code 4.
#
#   tools/play_sample.sh PROGRAM_FOLDER [GAME OPTIONS...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 1 ] || { echo "usage: tools/play_sample.sh PROGRAM_FOLDER [GAME OPTIONS...]" >&2; exit 2; }
prog=$(cd "$1" && pwd)
shift
desc="$root/tools/sample_data"
# The game's single-instance lock lives in its program folder: while a copy
# holds it, its data, saves and settings are in use and stay as they are.
lock="$prog/kavra-Kavra%20Launcher%20Super%20Mutex%20Shit.lock"
if [ -f "$lock" ] && command -v flock >/dev/null && ! flock -n "$lock" true; then
  echo "play_sample: a copy of the game is running in $prog; the demo leaves it alone" >&2
  exit 4
fi
settings="$prog/registry/Software/Varlowen Kelmtides/Kavra"
stamp="$prog/sample_data.stamp"

hash=$({ (cd "$desc" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum);
         sha256sum <"$prog/make_sample_data"; } | sha256sum | cut -d' ' -f1)
stale=0
[ -f "$stamp" ] && [ "$(cat "$stamp")" = "$hash" ] || stale=1
[ -f "$settings/VX3D_keys" ] || stale=1
for archive in a8 a2 a6 a0 a1 a3 ac a4 aa a5 a7 a9 ab; do
  [ -f "$prog/$archive.dta" ] || stale=1
done
if [ $stale = 1 ]; then
  rm -f "$stamp"
  "$prog/make_sample_data" "$desc" "$prog"
  echo "$hash" >"$stamp"
fi

# A fresh machine has no settings record yet: let setup store its defaults.
if [ ! -f "$settings/VX3D_setup" ]; then
  "$prog/setup" --scripted save
fi

# The demo begins as a new player: with no profile, so its first keys make
# one (the profiles and saves of an earlier demo run go).
rm -rf "$prog/savegame"
log="$prog/run.log"
rm -f "$log"
status=0
"$prog/Game" --headless --input "$root/tools/demo_input.txt" \
  --log "$log" "$@" || status=$?
[ -f "$log" ] && cat "$log"
if [ $status -eq 4 ]; then
  echo "play_sample: a copy of the game is running in $prog; the demo leaves it alone" >&2
  exit 4
fi
# Each log line starts with its time and level, then the message.
if [ $status -ne 0 ] || ! grep -Eq '^[0-9: .-]+ info +GameShutdown: done' "$log" 2>/dev/null; then
  echo "play_sample: the game did not run to its end (exit code $status)" >&2
  exit 1
fi
# The game's last line counts what it played: "... after 2 missions and 302 frames of play".
played=$(sed -n 's/^.* GameMain: the game ended after \(.* of play\)$/\1/p' "$log" | tail -n 1)
echo "The demo ended${played:+ after $played} (the log above is $log)."
