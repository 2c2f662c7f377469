#!/bin/sh
# Runs imxhost.exe under Wine as a Unix shell starts it, with the shell's own descriptors, and looks
# at what it leaves as the shell sees it.
#
#   started_from_a_shell.sh IMXHOST.EXE FRAME CASE
#
# FRAME is one IMX frame. CASE is one of:
#   same-file  an input that is the output, by redirection, is refused and kept
#   modes      a replaced output keeps what Wine can keep of its Unix mode and attributes
#   interrupt  SIGINT, which Wine turns into Ctrl-C, removes the new output
set -u

program=$(realpath "$1")
frame=$(realpath "$2")
case=$3
folder=$(mktemp -d "${TMPDIR:-/tmp}/started_from_a_shell.XXXXXX") || exit 1
trap 'rm -rf "$folder"' EXIT
cd "$folder" || exit 1
failures=0

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# Each run has a limit, should Wine hang. A shell without job control starts a command in the
# background with SIGINT ignored, where a user's would have it as the system gives it.
limited="env --default-signal=INT timeout -k 5 120 wine"
imxhost() {
  $limited "$program" "$@"
}

attributes() {
  timeout -k 5 60 wine cmd /c attrib "$@"
}

# Fails unless "out" holds "precious", and no file is left beside it.
kept_out() {
  [ "$(cat out)" = precious ] || fail "$1: out changed"
  for file in imxhost-*.part; do [ -e "$file" ] && fail "$1: left $file"; done
}

# Under Wine the descriptors of a program that a Unix shell starts do not tell their volume.
same_file() {
  cp "$frame" in
  imxhost decode - in <in 2>errors
  status=$?
  [ $status -eq 1 ] || fail "decode - in <in: exit status $status"
  grep -q "imxhost: the output would overwrite the input" errors || fail "decode - in <in: $(cat errors)"
  cmp -s in "$frame" || fail "decode - in <in changed in"

  cp "$frame" in
  imxhost decode in - >>in 2>errors
  status=$?
  [ $status -eq 1 ] || fail "decode in - >>in: exit status $status"
  grep -q "imxhost: the output would overwrite the input" errors || fail "decode in - >>in: $(cat errors)"
  cmp -s in "$frame" || fail "decode in - >>in changed in"
}

# Wine maps the access control list that a file is made with to its mode: the owner's rights, those
# of everyone, and for the group those of the owner, all within the umask of the Wine server, which
# the tests start; never execution. It keeps a read-only file so by the attribute, which the file
# is given once it is in place. Only root may write a read-only file, under Wine as on Linux.
modes() {
  cp "$frame" in
  mask=$(umask)
  read_only=""
  [ "$(id -u)" -eq 0 ] && read_only="444 400"
  for mode in 600 640 644 664 755 $read_only; do
    printf precious >out
    chmod "$mode" out
    imxhost decode in out 2>errors || fail "mode $mode: $(cat errors)"
    owner=$(((0$mode >> 6) & 6))
    if [ $((owner & 2)) -eq 0 ]; then
      expected=$((0444 & ~0$mask))
    else
      expected=$(((owner << 6 | owner << 3 | (0$mode & 6)) & ~0$mask & 0777))
    fi
    mode_after=$(stat -c %a out)
    [ "$mode_after" = "$(printf %o $expected)" ] ||
      fail "mode $mode became $mode_after, not $(printf %o $expected), with umask $mask"
    [ "$(wc -c <out)" -gt 8 ] || fail "mode $mode: out was not replaced"
    rm -f out
  done

  # The attributes that a file may be given, which Wine keeps apart from the mode.
  printf precious >out
  attributes +h out
  imxhost decode in out 2>errors || fail "hidden: $(cat errors)"
  attributes out | grep -q "^A  *H " || fail "hidden: $(attributes out)"
  rm -f out

  # A run that fails leaves nothing beside a read-only output.
  [ -n "$read_only" ] || return
  head -c 1000 "$frame" | cat "$frame" - >cut
  printf precious >out
  chmod 444 out
  imxhost decode cut out 2>errors
  [ $? -eq 1 ] || fail "decode cut out: $(cat errors)"
  kept_out "decode cut out"
}

# Until a frame is in the new output, with the next on its way; then SIGINT.
interrupt() {
  printf precious >out
  mkfifo feed
  # Not through imxhost(), whose shell would be signalled.
  $limited "$program" decode - out <feed 2>errors &
  child=$!
  exec 3>feed
  part=""
  sent=0
  while [ $sent -lt 100 ] && [ -z "$part" ]; do
    cat "$frame" >&3
    sent=$((sent + 1))
    sleep 0.1
    for file in imxhost-*.part; do [ -s "$file" ] && part=$file; done
  done
  [ -n "$part" ] || fail "no part file came"
  # timeout hands the signal on to Wine.
  kill -INT $child
  wait $child
  status=$?
  exec 3>&-
  # 0xC000013A, what Ctrl-C ends a program with, in the eight bits that Unix keeps.
  [ $status -eq 58 ] || fail "interrupted: exit status $status, $(cat errors)"
  kept_out interrupted
}

case $case in
  same-file) same_file ;;
  modes) modes ;;
  interrupt) interrupt ;;
  *) fail "no case $case" ;;
esac
[ $failures -eq 0 ]
