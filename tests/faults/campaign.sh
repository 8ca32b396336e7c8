#!/bin/bash
# The fault campaign: the suite's programs under kills at random moments, two programs on
# one machine, full and read-only disks and file-size limits, hostile names and
# environments, and resource bounds. Each fault tried is checked for what must survive it
# (the machine file still a machine file, outputs whole or absent, inputs unchanged, one
# line and an exit code instead of a signal or a hang); the summary gives per category the
# faults tried and survived, and every fault not survived is listed on standard error.
#
#   tests/faults/campaign.sh [BIN_DIR] [ROUNDS]
#
# BIN_DIR is the build's program directory (default build/bin), ROUNDS the kills per
# program and the pairs per concurrency case (default 20). Full disks need a tmpfs mount
# and other users' files need root; without them those faults are left out (and said so).
# Exit code 0 when every fault tried was survived.
set -u

BIN=$(cd "${1:-build/bin}" && pwd) || exit 2
ROUNDS=${2:-20}
SRC=$(cd "$(dirname "$0")/../.." && pwd)
W=$(mktemp -d /tmp/vanto-faults.XXXXXX) || exit 2
chmod 0755 "$W"
MOUNTS=()
cleanup() {
  for m in "${MOUNTS[@]}"; do umount -l "$m" 2>/dev/null; done
  rm -rf "$W"
}
trap cleanup EXIT
unset DISPLAY WAYLAND_DISPLAY VANTO_MOUSE COMSPEC VANTO_MACHINE_HOLD_FD
export VANTO_PAUSE=off VANTO_MONITOR=off VANTO_MOUSE=none
export VANTO_MACHINE=$W/machine VANTO_PRINTER=$W/printout.prn
cd "$W" || exit 2

declare -A TRIED SURVIVED
CATEGORIES=(kills concurrency resources hostile bounds)
LEFT_OUT=()

# note CATEGORY STATUS DESCRIPTION: STATUS 0 is a fault survived.
note() {
  TRIED[$1]=$((${TRIED[$1]:-0} + 1))
  if [ "$2" -eq 0 ]; then
    SURVIVED[$1]=$((${SURVIVED[$1]:-0} + 1))
  else
    echo "NOT SURVIVED [$1] $3" >&2
  fi
}
# check CATEGORY DESCRIPTION COMMAND...: the fault survived when COMMAND succeeds.
check() {
  local category=$1 description=$2
  shift 2
  if "$@"; then note "$category" 0 "$description"; else note "$category" 1 "$description"; fi
}

# A random pause of 0 to $1 (below 100) milliseconds, in microseconds.
random_pause() {
  sleep "0.$(printf '%06d' $(((RANDOM * 32768 + RANDOM) % ($1 * 1000))))"
}
# The machine file $1 is still a machine file: a shot of it works.
machine_ok() {
  VANTO_MACHINE=$1 timeout -s KILL 10 "$BIN/pc98" shot "$W/check.png" >/dev/null 2>&1
}
# Exit code $1 is an ending with a message, not a signal or a timeout.
no_signal() {
  [ "$1" -lt 124 ] || [ "$1" -eq 255 ]
}
# File $1 is absent, or holds exactly the bytes of $2.
whole_or_absent() {
  [ ! -e "$1" ] || cmp -s "$1" "$2"
}
# $1 holds exactly one line.
one_line() {
  [ "$(wc -l <"$1")" -eq 1 ] && [ -s "$1" ]
}
# Directory $1 holds no names but those given after it.
only_names() {
  local dir=$1
  shift
  local name known
  for name in $(ls -A "$dir"); do
    known=1
    for expected in "$@"; do [ "$name" = "$expected" ] && known=0; done
    [ $known -eq 0 ] || return 1
  done
}
# Runs a command bounded to $1 seconds, standard error to err.txt; sets RC.
bounded() {
  local seconds=$1
  shift
  timeout -s KILL "$seconds" "$@" >out.txt 2>err.txt </dev/null
  RC=$?
}

# --- references: each program run alone ---------------------------------------------
mkdir -p pics ref
cp "$SRC"/samples/*.VNT pics/
A=pics/PHOTO.VNT B=pics/ASTRO.VNT C=pics/BARS.VNT
"$BIN/pc98" reset && "$BIN/pc98" shot ref/poweron.png >/dev/null || exit 2
printf '\n' | "$BIN/view16" "$C" >/dev/null && "$BIN/pc98" shot ref/C.png >/dev/null || exit 2
printf '\n' | "$BIN/view16" "$B" >/dev/null && "$BIN/pc98" shot ref/B.png >/dev/null || exit 2
printf '\n' | "$BIN/view16" "$A" >/dev/null && "$BIN/pc98" shot ref/A.png >/dev/null || exit 2
"$BIN/pc98" load ref/C.png && "$BIN/pc98" shot ref/loadC.png >/dev/null || exit 2
cmp -s ref/loadC.png ref/C.png || exit 2
mkdir -p ref/png
"$BIN/vnt2png" -q -o ref/png pics/*.VNT || exit 2
VANTO_PRINTER=$W/ref/page.prn sh -c "printf '\n' | '$BIN/prnout' '$A'" >/dev/null || exit 2
head -c 48 /dev/zero >GREY.RGB
sums_before=$(cd pics && md5sum ./*.VNT)
inputs_unchanged() { [ "$(cd "$W/pics" && md5sum ./*.VNT)" = "$sums_before" ]; }

# --- kills mid-work -------------------------------------------------------------------
for ((i = 0; i < ROUNDS; i++)); do
  printf '\n' | "$BIN/view16" "$A" >/dev/null 2>&1 &
  p=$!
  random_pause 20
  kill -9 $p 2>/dev/null
  wait $p 2>/dev/null
  check kills "view16 killed ($i)" machine_ok "$VANTO_MACHINE"

  printf '\n' | "$BIN/prnout" "$B" >/dev/null 2>&1 &
  p=$!
  random_pause 60
  kill -9 $p 2>/dev/null
  wait $p 2>/dev/null
  check kills "prnout killed ($i)" eval 'machine_ok "$VANTO_MACHINE" && inputs_unchanged'

  "$BIN/pc98" reset >/dev/null 2>&1 &
  p=$!
  random_pause 12
  kill -9 $p 2>/dev/null
  wait $p 2>/dev/null
  check kills "pc98 reset killed ($i)" machine_ok "$VANTO_MACHINE"

  "$BIN/pc98" load ref/C.png >/dev/null 2>&1 &
  p=$!
  random_pause 15
  kill -9 $p 2>/dev/null
  wait $p 2>/dev/null
  check kills "pc98 load killed ($i)" machine_ok "$VANTO_MACHINE"

  # A shot of a known screen: the PNG is the whole screen or not there at all.
  "$BIN/pc98" load ref/C.png
  mkdir -p shots && rm -f shots/*
  "$BIN/pc98" shot shots/s.png >/dev/null 2>&1 &
  p=$!
  random_pause 16
  kill -9 $p 2>/dev/null
  wait $p 2>/dev/null
  check kills "pc98 shot killed ($i)" eval \
    'machine_ok "$VANTO_MACHINE" && whole_or_absent shots/s.png ref/C.png && only_names shots s.png'

  mkdir -p conv && rm -rf conv/*
  "$BIN/vnt2png" -q -j 2 -o conv pics/*.VNT >/dev/null 2>&1 &
  p=$!
  random_pause 60
  kill -9 $p 2>/dev/null
  wait $p 2>/dev/null
  ok=0
  for f in ref/png/*.png; do whole_or_absent "conv/$(basename "$f")" "$f" || ok=1; done
  only_names conv $(cd ref/png && ls) || ok=1
  inputs_unchanged || ok=1
  note kills $ok "vnt2png killed ($i): outputs whole or absent, no temporaries left"

  # A new machine file being created: afterwards the whole file or none, nothing else.
  rm -rf fresh && mkdir fresh
  VANTO_MACHINE=$W/fresh/m "$BIN/pc98" reset >/dev/null 2>&1 &
  p=$!
  random_pause 8
  kill -9 $p 2>/dev/null
  wait $p 2>/dev/null
  check kills "machine file creation killed ($i): the whole file or none" eval \
    'only_names fresh m && machine_ok "$W/fresh/m"'

  # The menu chain killed while its viewer draws: the machine is free again at once.
  mkdir -p menu && cp "$A" menu/
  (cd menu && printf '\n\nk' | "$BIN/vntmenu" >/dev/null 2>&1) &
  p=$!
  random_pause 40
  pkill -9 -P $p 2>/dev/null
  kill -9 $p 2>/dev/null
  wait $p 2>/dev/null
  sleep 0.05
  bounded 5 sh -c "printf '\n' | '$BIN/view16' '$A'"
  check kills "vntmenu chain killed ($i): the machine is whole and free" eval \
    '[ $RC -eq 0 ] && machine_ok "$VANTO_MACHINE"'
done

# --- concurrency: two programs on one machine ------------------------------------------
same_as() { # the machine shows one of the reference screens given
  "$BIN/pc98" shot "$W/now.png" >/dev/null 2>&1 || return 1
  local ref
  for ref in "$@"; do cmp -s "$W/now.png" "$ref" && return 0; done
  return 1
}
for ((i = 0; i < 2 * ROUNDS; i++)); do
  printf '\n' | "$BIN/view16" "$A" >/dev/null 2>a.err &
  p=$!
  printf '\n' | "$BIN/view16" "$B" >/dev/null 2>b.err
  q=$?
  wait $p
  r=$?
  check concurrency "two view16 at once ($i): one whole picture in its own palette" eval \
    '[ $r -eq 0 ] && [ $q -eq 0 ] && same_as ref/A.png ref/B.png'
done
for ((i = 0; i < ROUNDS; i++)); do
  printf '\n' | "$BIN/view16" "$A" >/dev/null 2>&1 &
  p=$!
  "$BIN/pc98" load ref/C.png 2>/dev/null
  q=$?
  wait $p
  r=$?
  check concurrency "view16 and pc98 load at once ($i)" eval \
    '[ $r -eq 0 ] && [ $q -eq 0 ] && same_as ref/A.png ref/C.png'
done
for ((i = 0; i < ROUNDS / 2; i++)); do
  pids=()
  for k in 0 1 2 3 4 5 6 7; do
    if [ $((k % 2)) -eq 0 ]; then picture=$A; else picture=$B; fi
    printf '\n' | "$BIN/view16" "$picture" >/dev/null 2>&1 &
    pids+=($!)
  done
  ok=0
  for p in "${pids[@]}"; do wait "$p" || ok=1; done
  same_as ref/A.png ref/B.png || ok=1
  note concurrency $ok "eight view16 at once ($i): all shown in turn, one whole picture left"
done
for ((i = 0; i < ROUNDS / 4; i++)); do
  # A program waiting for the machine is killed; the holder finishes undisturbed.
  rm -f in && mkfifo in
  "$BIN/view16" "$A" <in >v.out 2>/dev/null &
  holder=$!
  exec 3>in
  n=0
  until grep -q 'Data Area' v.out 2>/dev/null || [ $n -gt 250 ]; do sleep 0.02; n=$((n + 1)); done
  printf '\n' | "$BIN/view16" "$B" >/dev/null 2>&1 &
  waiter=$!
  random_pause 90
  kill -9 $waiter 2>/dev/null
  wait $waiter 2>/dev/null
  echo >&3
  exec 3>&-
  wait $holder
  r=$?
  check concurrency "a program waiting for the machine killed ($i)" eval \
    '[ $r -eq 0 ] && same_as ref/A.png'
done
"$BIN/pc98" reset
(for ((j = 0; j < 10 * ROUNDS; j++)); do "$BIN/pc98" reset; done) &
loop=$!
for ((i = 0; i < 10 * ROUNDS; i++)); do
  rm -f beside.png
  check concurrency "pc98 shot beside a reset loop ($i)" eval \
    '"$BIN/pc98" shot beside.png >/dev/null 2>&1 && cmp -s beside.png ref/poweron.png'
done
wait $loop
for ((i = 0; i < ROUNDS; i++)); do
  mkdir -p menu2 && cp "$B" menu2/
  (cd menu2 && printf '\n\nk' | timeout -s KILL 20 "$BIN/vntmenu" >/dev/null 2>menu.err) &
  p=$!
  printf '\n' | timeout -s KILL 20 "$BIN/view16" "$A" >/dev/null 2>&1
  q=$?
  wait $p
  r=$?
  check concurrency "the menu chain beside a view16 ($i): no deadlock, one whole picture" eval \
    '[ $r -eq 0 ] && [ $q -eq 0 ] && same_as ref/A.png ref/B.png'
done

# --- resource faults: full and read-only disks, file-size limits ----------------------
mkdir -p disk
if mount -t tmpfs -o size=768k,mode=0755 tmpfs disk 2>/dev/null; then
  MOUNTS+=("$W/disk")
  # A machine file whose pages are a hole, then no room left.
  "$BIN/pc98" reset
  head -c 256 "$VANTO_MACHINE" >disk/sparse.machine
  truncate -s "$(stat -c %s "$VANTO_MACHINE")" disk/sparse.machine
  cp "$VANTO_MACHINE" disk/whole.machine
  dd if=/dev/zero of=disk/fill bs=4k >/dev/null 2>&1
  for program in "view16 $A" "pc98 reset" "pc98 load $W/ref/C.png" "prnout $A" "vntmenu"; do
    for machine in new.machine sparse.machine; do
      VANTO_MACHINE=$W/disk/$machine bounded 10 sh -c "printf '\n\nk' | $BIN/$program"
      check resources "$program on a full disk ($machine)" eval \
        'no_signal $RC && [ $RC -ne 0 ] && one_line err.txt && [ ! -e disk/new.machine ]'
    done
  done
  check resources "no temporaries left on the full disk" only_names disk sparse.machine \
    whole.machine fill
  # Outputs onto the full disk: refused, nothing half-written under the name.
  VANTO_MACHINE=$W/disk/whole.machine bounded 10 "$BIN/pc98" shot disk/out.png
  check resources "pc98 shot onto a full disk" eval \
    'no_signal $RC && [ $RC -eq 1 ] && one_line err.txt && [ ! -e disk/out.png ]'
  bounded 10 "$BIN/vnt2png" -q -o disk pics/PHOTO.VNT
  check resources "vnt2png onto a full disk" eval \
    'no_signal $RC && [ $RC -ne 0 ] && [ ! -e disk/PHOTO.png ]'
  VANTO_PRINTER=$W/disk/printout.prn bounded 10 sh -c "printf '\n' | $BIN/prnout $A"
  check resources "prnout printing onto a full disk" eval 'no_signal $RC && [ $RC -ne 0 ]'
  bounded 10 "$BIN/pc98" printout ref/page.prn disk/page.png
  check resources "pc98 printout onto a full disk" eval \
    'no_signal $RC && [ $RC -eq 1 ] && one_line err.txt && [ ! -e disk/page.png ]'
  # Read-only: a shot still reads the machine; writers say why.
  rm -f disk/fill
  if mount -o remount,ro "$W/disk" 2>/dev/null; then
    VANTO_MACHINE=$W/disk/whole.machine bounded 10 "$BIN/pc98" shot ro.png
    check resources "pc98 shot of a machine on a read-only disk" eval \
      '[ $RC -eq 0 ] && cmp -s ro.png ref/poweron.png'
    for program in "pc98 reset" "view16 $A" "pc98 load $W/ref/C.png"; do
      VANTO_MACHINE=$W/disk/whole.machine bounded 10 sh -c "printf '\n' | $BIN/$program"
      check resources "$program on a read-only disk" eval \
        'no_signal $RC && [ $RC -eq 1 ] && one_line err.txt'
    done
    VANTO_MACHINE=$W/disk/new.machine bounded 10 "$BIN/pc98" reset
    check resources "a new machine file on a read-only disk" eval \
      'no_signal $RC && [ $RC -eq 1 ] && one_line err.txt'
  else
    LEFT_OUT+=("read-only disk: cannot remount the tmpfs")
  fi
else
  LEFT_OUT+=("full and read-only disks: no tmpfs can be mounted here")
fi
# The machine file cut while view16 has it mapped.
for ((i = 0; i < 5; i++)); do
  cp "$VANTO_MACHINE" cut.machine
  rm -f in && mkfifo in
  VANTO_MACHINE=$W/cut.machine "$BIN/view16" "$A" <in >v.out 2>v.err &
  p=$!
  exec 3>in
  n=0
  until grep -q 'Data Area' v.out 2>/dev/null || [ $n -gt 250 ]; do sleep 0.02; n=$((n + 1)); done
  truncate -s $((i * 4096 + 100)) cut.machine
  echo >&3
  exec 3>&-
  wait $p
  RC=$?
  check resources "machine file cut while view16 has it ($i)" eval \
    'no_signal $RC && [ $RC -eq 1 ] && one_line v.err'
done
# File-size limits on outputs.
for limit in 1 8 64; do
  bounded 10 sh -c "ulimit -f $limit; '$BIN/pc98' shot limited.png"
  check resources "pc98 shot under a file-size limit of $limit blocks" eval \
    'no_signal $RC && whole_or_absent limited.png ref/poweron.png'
  rm -rf lim && mkdir lim
  bounded 10 sh -c "ulimit -f $limit; '$BIN/vnt2png' -q -o lim '$W/$A'"
  check resources "vnt2png under a file-size limit of $limit blocks" eval \
    'no_signal $RC && whole_or_absent lim/PHOTO.png ref/png/PHOTO.png'
  VANTO_PRINTER=$W/limited.prn bounded 20 sh -c "ulimit -f $limit; printf '\n' | '$BIN/prnout' '$W/$A'"
  check resources "prnout under a file-size limit of $limit blocks" eval 'no_signal $RC'
  rm -f "$W"/limited.png
done

# --- hostile names and environment --------------------------------------------------------
rm -f fifo && mkfifo fifo
mkdir -p adir
cp "$VANTO_MACHINE" target.machine
ln -sf target.machine link.machine
ln -sf missing.machine dangling.machine
sum_target=$(md5sum <target.machine)
programs=("pc98 shot $W/h.png" "pc98 reset" "pc98 load $W/ref/C.png" "view16 $W/$A"
  "prnout $W/$A" "vntmenu")
# A device of its own stands for /dev/null: a build that replaces devices it is given must
# not replace the system's.
mknod "$W/null" c 1 3 2>/dev/null && chmod 0666 "$W/null"
devices=()
if [ -c "$W/null" ]; then devices+=("$W/null"); else LEFT_OUT+=("devices: cannot make one"); fi
for machine in "$W/fifo" "${devices[@]}" "$W/adir" "$W/link.machine" "$W/dangling.machine"; do
  for program in "${programs[@]}"; do
    VANTO_MACHINE=$machine bounded 10 sh -c "printf '\n\nk' | $BIN/$program"
    check hostile "$program on $machine as the machine file" eval \
      '[ $RC -eq 1 ] && one_line err.txt && [ -p fifo ] && { [ ! -e null ] || [ -c null ]; } && [ -d adir ] &&
       [ "$(md5sum <target.machine)" = "$sum_target" ] && [ ! -e missing.machine ]'
  done
done
python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$W/sock" \
  2>/dev/null
for machine in "$W/sock" "$W/no such directory/machine"; do
  [ "$machine" = "$W/sock" ] && [ ! -S "$W/sock" ] && continue
  for program in "${programs[@]}"; do
    VANTO_MACHINE=$machine bounded 10 sh -c "printf '\n\nk' | $BIN/$program"
    check hostile "$program on $machine as the machine file" eval \
      '[ $RC -eq 1 ] && one_line err.txt && [ ! -e "$W/no such directory" ]'
  done
done
if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1; then
  # A file another user planted, readable and writable by all.
  cp target.machine planted.machine
  chown nobody planted.machine && chmod 0666 planted.machine
  sum_planted=$(md5sum <planted.machine)
  for program in "${programs[@]}"; do
    VANTO_MACHINE=$W/planted.machine bounded 10 sh -c "printf '\n\nk' | $BIN/$program"
    check hostile "$program on a machine file another user planted" eval \
      '[ $RC -eq 1 ] && one_line err.txt && [ "$(md5sum <planted.machine)" = "$sum_planted" ]'
  done
  # Another user runs the programs on this user's machine file.
  chmod 0666 target.machine
  # Its shot goes to a directory of the work directory that it may write.
  mkdir -p nobody && chmod 0777 nobody
  for program in "pc98 shot $W/nobody/shot.png" "pc98 reset" "view16 $W/$A"; do
    bounded 10 setpriv --reuid=nobody --regid=nogroup --clear-groups \
      env VANTO_MACHINE="$W/target.machine" sh -c "printf '\n' | $BIN/$program"
    check hostile "$program as another user on this user's machine file" eval \
      '[ $RC -eq 1 ] && one_line err.txt && [ "$(md5sum <target.machine)" = "$sum_target" ]'
  done
  rm -rf nobody
  chmod 0600 target.machine
  # The default place without a runtime directory: the old shared name, planted.
  mkdir -p home shared
  cp target.machine "shared/vanto-pc98-$(id -u).machine"
  chown nobody "shared/vanto-pc98-$(id -u).machine"
  chmod 0666 "shared/vanto-pc98-$(id -u).machine"
  sum_shared=$(md5sum <"shared/vanto-pc98-$(id -u).machine")
  bounded 10 env -u VANTO_MACHINE -u XDG_RUNTIME_DIR -u XDG_STATE_HOME HOME="$W/home" \
    TMPDIR="$W/shared" sh -c "printf '\n' | $BIN/view16 $W/$A"
  check hostile "the default machine without XDG_RUNTIME_DIR ignores a planted shared file" eval \
    '[ $RC -eq 0 ] && [ "$(md5sum <"shared/vanto-pc98-$(id -u).machine")" = "$sum_shared" ] &&
     [ "$(stat -c %a home/.local/state/vanto)" = 700 ]'
  chmod 0755 home/.local/state/vanto
  bounded 10 env -u VANTO_MACHINE -u XDG_RUNTIME_DIR -u XDG_STATE_HOME HOME="$W/home" \
    "$BIN/pc98" shot h.png
  check hostile "a private directory opened to others is refused" eval \
    '[ $RC -eq 1 ] && one_line err.txt'
else
  LEFT_OUT+=("other users' files: not root, or no user nobody")
fi
# Outputs where special files and links are.
rm -f out.fifo && mkfifo out.fifo
(timeout -s KILL 10 cat out.fifo >from.fifo) &
reader=$!
"$BIN/pc98" reset
bounded 10 "$BIN/pc98" shot out.fifo
wait $reader
check hostile "pc98 shot into a FIFO: the reader gets the PNG" eval \
  '[ $RC -eq 0 ] && [ -p out.fifo ] && cmp -s from.fifo ref/poweron.png'
cp ref/A.png linked.png && ln -sf linked.png out.link
bounded 10 "$BIN/pc98" shot out.link
check hostile "pc98 shot onto a link: the link stays and its target is written" eval \
  '[ $RC -eq 0 ] && [ -L out.link ] && cmp -s linked.png ref/poweron.png'
if [ -c "$W/null" ]; then
  bounded 10 "$BIN/pc98" shot "$W/null"
  check hostile "pc98 shot to a device leaves the device" eval '[ $RC -eq 0 ] && [ -c null ]'
  bounded 10 "$BIN/vnt2png" -q -f --output "$W/null" "$A"
  check hostile "vnt2png --force --output to a device leaves the device" eval \
    '[ $RC -eq 0 ] && [ -c null ]'
fi
bounded 10 "$BIN/pc98" shot "$W/no such dir/a
b.png"
check hostile "a name with a line feed is refused in one line" eval '[ $RC -ne 0 ] && one_line err.txt'
mkdir -p shell && cp "$A" 'shell/x;touch PWNED;.vnt'
(cd shell && printf '\n\nk' | timeout -s KILL 10 "$BIN/vntmenu" >/dev/null 2>&1)
check hostile "a picture named with shell characters through the menu" eval \
  '[ ! -e shell/PWNED ] && [ ! -e PWNED ]'

# --- resource bounds ---------------------------------------------------------------------
claimed() { # a copy of $1 whose header claims $2 x $3
  cp "$1" "$4"
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($2 >> 8)) $(($2 & 255)) $(($3 >> 8)) $(($3 & 255)))" |
    dd of="$4" bs=1 seek=53 conv=notrunc 2>/dev/null
}
mkdir -p big
claimed "$A" 16384 16384 big/HUGE.VNT
claimed "$A" 65535 65535 big/OVER.VNT
claimed "$A" 0 200 big/ZERO.VNT
for picture in big/HUGE.VNT big/OVER.VNT big/ZERO.VNT; do
  bounded 20 prlimit --as=$((1 << 30)) "$BIN/vnt2png" -q -f -o big/out "$picture"
  check bounds "vnt2png on $(basename "$picture") under 1 GiB" eval \
    'no_signal $RC && [ $RC -eq 1 ] && one_line err.txt'
  bounded 20 prlimit --as=$((1 << 30)) sh -c "printf '\n' | '$BIN/view16' '$picture'"
  check bounds "view16 on $(basename "$picture") under 1 GiB" eval 'no_signal $RC && [ $RC -ne 0 ]'
  bounded 20 prlimit --as=$((1 << 30)) sh -c "printf '\n' | '$BIN/prnout' '$picture'"
  check bounds "prnout on $(basename "$picture") under 1 GiB" eval 'no_signal $RC && [ $RC -ne 0 ]'
done
for free in 0 11999 65535 65536 -1 x 99999999999999999999; do
  VANTO_DOS_FREE=$free bounded 10 sh -c "printf '\n' | '$BIN/view16' '$A'"
  check bounds "view16 with VANTO_DOS_FREE=$free" eval 'no_signal $RC'
done
bounded 60 prlimit --as=$((2 << 30)) "$BIN/vnt2png" -q -f -j 8 -o big/jobs pics/*.VNT
check bounds "vnt2png -j 8 under 2 GiB" eval '[ $RC -eq 0 ]'
awk 'BEGIN { for (i = 0; i < 2000000; i++) print 0, i % 640, i % 400, 0 }' >long.mouse
VANTO_MOUSE=$W/long.mouse bounded 30 prlimit --as=$((1 << 30)) sh -c \
  "printf '0\n15\n' | '$BIN/somba' GREY"
check bounds "somba with a mouse script of 2,000,000 lines under 1 GiB" eval 'no_signal $RC'
head -c $((65 << 20)) /dev/zero >huge.prn
bounded 30 "$BIN/pc98" printout huge.prn huge.png
check bounds "pc98 printout of a 65 MiB stream" eval \
  '[ $RC -eq 1 ] && one_line err.txt && [ ! -e huge.png ]'
bounded 30 prlimit --as=$((512 << 20)) "$BIN/pc98" load huge.prn
check bounds "pc98 load of a 65 MiB non-PNG under 512 MiB" eval '[ $RC -eq 1 ] && one_line err.txt'

# --- summary ---------------------------------------------------------------------------
status=0
printf '%-12s %7s %9s\n' category tried survived
for category in "${CATEGORIES[@]}"; do
  tried=${TRIED[$category]:-0}
  survived=${SURVIVED[$category]:-0}
  printf '%-12s %7d %9d\n' "$category" "$tried" "$survived"
  [ "$tried" -eq "$survived" ] || status=1
done
for reason in "${LEFT_OUT[@]}"; do echo "left out: $reason"; done
exit $status
