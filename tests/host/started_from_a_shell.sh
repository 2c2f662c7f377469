#!/bin/sh
# Runs imxhost.exe under Wine as a Unix shell starts it, with the shell's own descriptors, and looks
# at what it leaves as the shell sees it.
#
#   started_from_a_shell.sh IMXHOST.EXE FRAME CASE
#
# FRAME is one IMX frame. CASE is one of:
#   same-file           an input that is the output, by redirection, is refused and kept
#   modes               a replaced output keeps what Wine can keep of its Unix mode and attributes
#   interrupt           SIGINT, which Wine turns into Ctrl-C, SIGTERM and SIGHUP remove the new
#                       output
#   link                a Unix link as the output is replaced, and what it led to is kept
#   name-case           the replaced output keeps the case of its name
#   long-name           a name of the \\?\ form, and one longer than the system's older limit, which
#                       keeps its mode
#   trailing-dots       names that end in dots and spaces, and a folder's name that ends in a space,
#                       lead to the one file that Windows resolves them to
#   server-descriptors  names of Unix descriptors, which lead to the Wine server's, and of what
#                       lies in /proc, are refused
#   refused             outputs that the system can tell it will not replace are refused before
#                       the work
#   size-limit          a write beyond the limit of a file's size gives the system's reason
#   left-beside         a new output that can be neither put in place nor removed is named
#   folder-moved        a new output left in a folder that a Unix program moved is named
#   same-number         files of one number on two file systems are told apart
#   others              another user's file is refused before the work
#   broken-pipe         a reader that stops early fails the write, as on Linux
set -u

# A case that could reach a node of /dev, should the run take a name wrongly, runs as root in a
# mount namespace of its own, over a /dev of fresh nodes, and with a Wine server of its own that
# sees that /dev.
case $3 in
  server-descriptors | refused | same-number)
    if [ -z "${IN_OWN_DEV:-}" ]; then
      if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null; then
        echo "SKIPPED: needs root and a mount namespace"
        exit 77
      fi
      exec unshare -m env IN_OWN_DEV=1 sh "$0" "$@"
    fi
    mount -t tmpfs -o mode=755 own-dev /dev || exit 1
    mknod -m 666 /dev/null c 1 3 && mknod -m 666 /dev/zero c 1 5 &&
      mknod -m 666 /dev/random c 1 8 && mknod -m 666 /dev/urandom c 1 9 || exit 1
    mkdir -m 1777 /dev/shm
    ln -s /proc/self/fd /dev/fd
    for stream in stdin:0 stdout:1 stderr:2; do ln -s "/proc/self/fd/${stream#*:}" "/dev/${stream%:*}"; done
    ;;
esac

program=$(realpath "$1")
frame=$(realpath "$2")
case=$3
folder=$(mktemp -d "${TMPDIR:-/tmp}/started_from_a_shell.XXXXXX") || exit 1
own_server=""
trap '[ -z "$own_server" ] || WINEPREFIX=$own_server wineserver -k; rm -rf "$folder"' EXIT
cd "$folder" || exit 1
failures=0

fail() {
  printf "FAILED: %s\n" "$*"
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

# Whether the run's standard error, in "errors", is the one line given.
said() {
  [ "$(tr -d '\r' <"$folder/errors")" = "$1" ]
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

  # By a name that Windows takes for it.
  imxhost decode in "in. " 2>errors
  said "imxhost: the output would overwrite the input" || fail "decode in \"in. \": $(cat errors)"
  cmp -s in "$frame" || fail "decode in \"in. \" changed in"
}

# Wine maps the access control list that a file is made with to its mode: the owner's rights, those
# of everyone, and for the group those of the owner, all within the umask of the Wine server, which
# the tests start; never execution. A read-only file carries its list too, and is made read-only by
# the attribute once it is in place, which takes the write bits away. The mode that a file of mode
# $1 has once it is replaced.
mode_replaced() {
  owner=$(((0$1 >> 6) & 6))
  printf %o $(((owner << 6 | owner << 3 | (0$1 & 6)) & ~0$(umask) & 0777))
}

# Replaces the file $1, made of mode $2, by the name $3; it must then have the mode that Wine gives
# such a file.
replace_of_mode() {
  printf precious >"$1"
  chmod "$2" "$1"
  imxhost decode in "$3" 2>errors || fail "$3 of mode $2: $(cat errors)"
  mode_after=$(stat -c %a "$1")
  [ "$mode_after" = "$(mode_replaced "$2")" ] ||
    fail "$3 of mode $2 became $mode_after, not $(mode_replaced "$2"), with umask $(umask)"
  [ "$(wc -c <"$1")" -eq 699840 ] || fail "$3 of mode $2: $1 was not replaced"
}

# Only root may write a read-only file, under Wine as on Linux. Windows takes "out." for out, and
# what is kept is that file's.
modes() {
  cp "$frame" in
  read_only=""
  [ "$(id -u)" -eq 0 ] && read_only="444 400"
  for name in out out.; do
    for mode in 600 640 644 664 755 $read_only; do
      replace_of_mode out "$mode" "$name"
      rm -f out
    done

    # The attributes that a file may be given, which Wine keeps apart from the mode.
    printf precious >out
    attributes +h out
    imxhost decode in "$name" 2>errors || fail "hidden $name: $(cat errors)"
    attributes out | grep -q "^A  *H " || fail "hidden $name: $(attributes out)"
    rm -f out
  done
  [ ! -e out. ] || fail "out. was made"

  # A run that fails leaves nothing beside a read-only output.
  [ -n "$read_only" ] || return
  head -c 1000 "$frame" | cat "$frame" - >cut
  printf precious >out
  chmod 444 out
  imxhost decode cut out 2>errors
  [ $? -eq 1 ] || fail "decode cut out: $(cat errors)"
  kept_out "decode cut out"
}

# Starts imxhost, not through imxhost(), whose shell would be signalled, to decode what a FIFO
# brings into $1, and sends it a frame at a time until the new output beside $1 holds one. Its
# process is $child, and the FIFO stays open as descriptor 3.
start_fed() {
  rm -f feed
  mkfifo feed
  $limited "$program" decode - "$1" <feed 2>errors &
  child=$!
  exec 3>feed
  part=""
  sent=0
  beside=$(dirname "$1")
  while [ $sent -lt 100 ] && [ -z "$part" ]; do
    cat "$frame" >&3
    sent=$((sent + 1))
    sleep 0.1
    for file in "$beside"/imxhost-*.part; do [ -s "$file" ] && part=${file#./}; done
  done
  [ -n "$part" ] || fail "no part file came"
}

# Ends the input of a run that start_fed started, which must then fail.
end_feed_failing() {
  exec 3>&-
  wait $child
  status=$?
  [ $status -eq 1 ] || fail "exit status $status, $(cat errors)"
}

# Until a frame is in the new output, with the next on its way; then the signal, which timeout
# hands on to Wine. Under Wine SIGINT is Ctrl-C, which ends a program with 0xC000013A, 58 in the
# eight bits that Unix keeps; SIGTERM and SIGHUP end it at once, with no word to it.
interrupt() {
  for ending in INT:58 TERM:143 HUP:129; do
    signal=${ending%:*}
    printf precious >out
    start_fed out
    kill -"$signal" $child
    wait $child
    status=$?
    exec 3>&-
    [ $status -eq "${ending#*:}" ] || fail "SIG$signal: exit status $status, $(cat errors)"
    kept_out "SIG$signal"
    rm -f imxhost-*.part
  done
}

# Under Wine a Unix link is no reparse point, but a file like any other, and a move replaces it by
# its name: what it led to is kept, whether it was OUT from the start or took OUT's place during the
# run.
link() {
  cp "$frame" in
  mkdir -p lk/sub
  printf precious >lk/sub/tgt.raw
  ln -s sub/tgt.raw lk/link.raw
  imxhost decode in lk/link.raw 2>errors || fail "decode in lk/link.raw: $(cat errors)"
  [ "$(cat lk/sub/tgt.raw)" = precious ] || fail "what lk/link.raw led to changed"
  [ ! -L lk/link.raw ] && [ "$(wc -c <lk/link.raw)" -gt 8 ] || fail "lk/link.raw was not replaced"

  printf precious >target
  printf old >out
  start_fed out
  rm out
  ln -s target out
  exec 3>&-
  wait $child || fail "out swapped for a link: $(cat errors)"
  [ "$(cat target)" = precious ] || fail "what out was swapped for led to changed"
  [ ! -L out ] && [ "$(wc -c <out)" -gt 8 ] || fail "out, swapped for a link, was not replaced"
}

# Windows finds a name whatever its case, and the file in place keeps the case that it had.
name_case() {
  cp "$frame" in
  printf precious >O.RAW
  imxhost decode in o.raw 2>errors || fail "decode in o.raw: $(cat errors)"
  [ "$(ls | grep -ix o.raw)" = O.RAW ] || fail "O.RAW became $(ls | grep -ix o.raw)"
  [ "$(wc -c <O.RAW)" -gt 8 ] || fail "O.RAW was not replaced"
}

# Each is made, then replaced. Under Wine a name longer than the system's older limit works without
# the \\?\ form too.
long_name() {
  cp "$frame" in
  whole="\\\\?\\Z:$(pwd | tr / '\\')\\whole.raw"
  deep=$(printf 'd%.0s' $(seq 100))
  mkdir -p "$deep/$deep/$deep"
  for name in "$whole" "$deep/$deep/$deep/out.raw"; do
    for run in made replaced; do
      imxhost decode in "$name" 2>errors || fail "$name $run: $(cat errors)"
    done
  done
  [ "$(wc -c <whole.raw)" -gt 8 ] || fail "whole.raw was not made"
  [ "$(wc -c <"$deep/$deep/$deep/out.raw")" -gt 8 ] || fail "the long name was not made"
  # The new file takes the old one's access list, which is read through the file, whatever the
  # length of its name.
  read_only=""
  [ "$(id -u)" -eq 0 ] && read_only=400
  for mode in 600 $read_only; do
    replace_of_mode "$deep/$deep/$deep/out.raw" $mode "$deep/$deep/$deep/out.raw"
  done
  for file in imxhost-*.part "$deep/$deep/$deep"/imxhost-*.part; do
    [ -e "$file" ] && fail "left $file"
  done
}

# Windows takes a name without the dots and spaces that end it, even in the \\?\ form, as
# GetFullPathNameW makes its whole path, but keeps those that end a folder's name within it: "d /o.raw"
# names o.raw in a folder "d ", which is not there. Each name leads to the one file that Windows
# resolves it to, which is replaced, with what it keeps, or made, and no other file is made.
trailing_dots() {
  cp "$frame" in
  whole="\\\\?\\Z:$(pwd | tr / '\\')"
  for name in "o.raw " "o.raw. ." "$whole\\o.raw." "$whole\\o.raw "; do
    replace_of_mode o.raw 600 "$name"
  done
  imxhost decode in new.raw. 2>errors || fail "new.raw.: $(cat errors)"
  [ -f new.raw ] && [ "$(wc -c <new.raw)" -eq 699840 ] || fail "new.raw. did not make new.raw"
  mkdir d
  printf precious >d/o.raw
  chmod 600 d/o.raw
  imxhost decode in "d /o.raw" 2>errors
  said "imxhost: cannot create d /o.raw: No such file or directory" || fail "d /o.raw: $(cat errors)"
  [ "$(stat -c '%a %s' d/o.raw)" = "600 8" ] || fail "d/o.raw changed: $(stat -c '%a %s' d/o.raw)"
  [ "$(ls | grep -vx errors | tr '\n' /)" = d/in/new.raw/o.raw/ ] ||
    fail "the folder holds $(ls | tr '\n' /)"
  [ "$(ls d)" = o.raw ] || fail "d holds $(ls d | tr '\n' /)"
}

# During the run OUT and the new output beside it are each swapped for a folder, which Wine neither
# replaces nor removes as a file.
left_beside() {
  printf precious >out
  start_fed out
  rm out "$part"
  mkdir out "$part"
  end_feed_failing
  grep -q "^imxhost: cannot put the new output in the place of out: Permission denied; out is as it was ([a-z0-9 ]* good); cannot remove " errors &&
    grep -qF ".\\$part, which imxhost wrote beside it: Permission denied" errors ||
    fail "$(cat errors)"
  [ -d out ] || fail "out changed"
}

# Two file systems may number their files alike. The standard streams of a program that a Unix
# shell starts tell no volume under Wine, so the size and the time of the last change tell such
# files apart: here files of one number, first of another size, then of another time.
same_number() {
  start_own_server
  mkdir a b
  mount -t tmpfs a a || fail "cannot mount"
  cp "$frame" a/in
  for other in size time; do
    # Fresh, each numbers its first file alike.
    mount -t tmpfs b b || fail "cannot mount"
    if [ $other = size ]; then
      printf precious >b/out
    else
      cp a/in b/out
      touch -d 2001-01-01 b/out
    fi
    if [ "$(stat -c %i a/in)" = "$(stat -c %i b/out)" ]; then
      imxhost decode - b/out <a/in 2>errors || fail "another $other: $(cat errors)"
      [ "$(wc -c <b/out)" -eq 699840 ] || fail "another $other: b/out holds $(wc -c <b/out) bytes"
    else
      echo "SKIPPED: these file systems number their files apart"
    fi
    umount b
  done
  umount a
}

# OUT's folder moved by a Unix program during the run: Wine then knows the new output beside OUT
# by a name that leads nowhere, and can neither put it in place nor remove it, and the run says
# which file it left.
folder_moved() {
  mkdir d
  printf precious >d/out
  start_fed d/out
  name=${part#d/}
  mv d moved
  end_feed_failing
  grep -qF "imxhost: cannot put the new output in the place of d/out: Its folder was moved during the run; d/out is as it was (" errors &&
    grep -qF "; cannot remove d\\$name, which imxhost wrote beside it: Its folder was moved during the run" errors ||
    fail "$(cat errors)"
  [ "$(cat moved/out)" = precious ] || fail "out changed"
  [ -e "moved/$name" ] || fail "the message names moved/$name, which is not there"
}

# Under Wine the new output is the run's own, so another user's file would shut them out: it is
# refused before the work, by whatever name Windows takes for it. Only root can give a file away.
others() {
  [ "$(id -u)" -eq 0 ] || return 0
  cp "$frame" in
  chmod 644 in
  printf precious >theirs
  chown 65534:65534 theirs
  chmod 600 theirs
  for name in theirs theirs. "theirs "; do
    imxhost decode in "$name" 2>errors
    status=$?
    [ $status -eq 1 ] || fail "$name: exit status $status, $(cat errors)"
    said "imxhost: cannot replace $name: it is another user's, and under Wine the new file would be this user's, which could shut them out; imxhost ... - > $name writes it in place" ||
      fail "$name: $(cat errors)"
    [ "$(stat -c '%u %a %s' theirs)" = "65534 600 8" ] ||
      fail "$name: theirs changed: $(stat -c '%u %a %s' theirs)"
  done
  [ "$(ls | grep -vx errors | tr '\n' /)" = in/theirs/ ] || fail "the folder holds $(ls | tr '\n' /)"
}

# A Wine server of the test's own, for a prefix that shares the tests' drive C, so that the test
# knows what its descriptors are: its standard error a FIFO whose bytes go to server.log, the others
# the null device.
start_own_server() {
  shared=${WINEPREFIX:-$HOME/.wine}
  own_server=$folder/prefix
  mkdir -p "$own_server/dosdevices"
  cp "$shared"/*.reg "$shared"/.update-timestamp "$own_server"
  ln -s "$shared/drive_c" "$own_server/dosdevices/c:"
  ln -s / "$own_server/dosdevices/z:"
  export WINEPREFIX=$own_server
  mkfifo server.fifo
  cat server.fifo >server.log &
  # It runs on, once started, until the test ends it, or for 120 s after its last program.
  timeout 60 wineserver -p120 </dev/null >/dev/null 2>server.fifo
}

# Under Wine the Wine server opens the files of its programs, so the names of Unix descriptors lead
# to its own, and /proc tells of it. Refusing them before the work writes nothing through them, and
# makes nothing in /dev. Wine takes a name as Windows does, without the dots and spaces that end it,
# and finds a name whatever its case. A Unix link to such a name, here to the server's null device
# and FIFO, cannot be told from a link to another device or pipe, and is refused as such a link.
server_descriptors() {
  start_own_server
  cp "$frame" in
  ln -s /dev mydev
  ln -s /dev/stdout lk
  ln -s lk lk2
  ln -s /dev/stderr lke
  descriptor="Under Wine it names a descriptor of the Wine server, not of this run; - is the run's standard input or output"
  for name in /dev/stderr /dev/fd/2 /proc/self/fd/2 /dev/stdin /dev/STDERR /dev/stdout. \
    "/dev/stderr " "/dev/STDOUT. ." '\\?\Z:\dev\stdout.' mydev/stdout.. /dev/stdin. /proc/version \
    lk lk2 lke "lk. "; do
    action=create
    set -- in "$name"
    case $name in /dev/stdin*) action=open && set -- "$name" out ;; esac
    word=$descriptor
    [ "$name" = /proc/version ] && word="Under Wine it lies in /proc, which tells of the Wine server, not of this run"
    case $name in lk*) word="Under Wine it is a link to a device or pipe, which Wine cannot tell from a link to a descriptor of the Wine server; name the device itself, or give - for the run's standard output" ;; esac
    imxhost decode "$@" 2>errors </dev/null >/dev/null
    status=$?
    [ $status -eq 1 ] || fail "decode $*: exit status $status"
    said "imxhost: cannot $action $name: $word" || fail "decode $*: $(cat errors)"
  done
  # A bare name, in the folder where the system finds it.
  (cd /dev && imxhost decode "$folder/in" stderr 2>"$folder/errors")
  said "imxhost: cannot create stderr: $descriptor" || fail "stderr in /dev: $(cat errors)"
  [ ! -e out ] || fail "out was made"
  for link in lk lk2 lke; do [ -L $link ] || fail "$link was replaced"; done

  # A device and a FIFO by their own names are written as the frames are done.
  imxhost decode in /dev/null 2>errors || fail "decode in /dev/null: $(cat errors)"
  mkfifo fifo
  timeout 60 cat fifo >from-fifo &
  reader=$!
  imxhost decode in fifo 2>errors || fail "decode in fifo: $(cat errors)"
  # Should the run not have opened it, the reader is let go.
  timeout 5 sh -c ': >fifo'
  wait $reader
  [ "$(wc -c <from-fifo)" -eq 699840 ] || fail "the FIFO gave $(wc -c <from-fifo) bytes"

  for stream in stdin stdout stderr; do [ -L /dev/$stream ] || fail "/dev/$stream was replaced"; done
  [ "$(ls /dev | wc -l)" -eq 9 ] || fail "/dev holds $(ls /dev)"
  [ ! -s server.log ] || fail "the server's standard error had $(wc -c <server.log) bytes"
}

# A file mounted on OUT, which Unix will not move, and a device of Windows that is not there, which
# no file takes the place of, are refused before the work, and what was there stays.
refused() {
  start_own_server
  cp "$frame" in
  printf precious >source
  printf mounted >out
  mount --bind source out || fail "cannot mount"
  imxhost decode in out 2>errors
  said "imxhost: cannot replace out: a file is mounted on it; imxhost ... - > out writes it in place" ||
    fail "a mount point: $(cat errors)"
  kept_out "a mount point"
  umount out
  for name in COM1 AUX; do
    imxhost decode in $name 2>errors
    said "imxhost: cannot create $name: No such device" || fail "$name: $(cat errors)"
  done
  for file in imxhost-*.part; do [ -e "$file" ] && fail "left $file"; done
  [ "$(ls /dev | wc -l)" -eq 9 ] || fail "/dev holds $(ls /dev)"
}

# The system takes what is within the limit and fails the rest, which the run reports in the
# system's words; under Wine, a general failure. Under a server of the test's own, which is not
# held to the limit.
size_limit() {
  start_own_server
  cp "$frame" in
  (
    ulimit -f 100
    trap '' XFSZ
    imxhost decode in out 2>errors
  )
  status=$?
  [ $status -eq 1 ] || fail "under ulimit -f: exit status $status"
  grep -q "imxhost: frame 1: cannot write out: General failure (error 31); out was not made" errors ||
    fail "under ulimit -f: $(cat errors)"
  [ ! -e out ] || fail "out was made"
  for file in imxhost-*.part; do [ -e "$file" ] && fail "under ulimit -f: left $file"; done
}

# Wine gives a write into a pipe whose reader has gone its own code, which is the same fault.
broken_pipe() {
  cat "$frame" "$frame" "$frame" >in
  imxhost decode in - 2>errors | head -c 100 >/dev/null
  grep -q "imxhost: frame 1: cannot write standard output: Broken pipe" errors ||
    fail "into a pipe that stops: $(cat errors)"
}

case $case in
  same-file) same_file ;;
  modes) modes ;;
  interrupt) interrupt ;;
  link) link ;;
  name-case) name_case ;;
  long-name) long_name ;;
  trailing-dots) trailing_dots ;;
  server-descriptors) server_descriptors ;;
  refused) refused ;;
  size-limit) size_limit ;;
  left-beside) left_beside ;;
  folder-moved) folder_moved ;;
  same-number) same_number ;;
  others) others ;;
  broken-pipe) broken_pipe ;;
  *) fail "no case $case" ;;
esac
[ $failures -eq 0 ]
