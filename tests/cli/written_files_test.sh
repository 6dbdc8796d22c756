#!/usr/bin/env bash
# Every file the loader's command line writes, tried as an attacker and as an
# ordinary user would: files that one command names twice, files its user may
# not write, kills and limits in the middle of a save, signals during save
# and verify. Each case names what it expects; the last status line must
# always agree with the exit status.
set -uo pipefail
bin=$1
examples=$2
work=$(mktemp -d)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
failures=0
checks=0
Q=$bin/quenlar-cli
list=$examples/price-list.txt
no_leak_check=ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

fail() { failures=$((failures + 1)); echo "FAIL: $*"; }

# check NAME EXIT-CODE STDOUT-LINES STDERR-LINE -- COMMAND...: the exit
# status, each newline-separated line among stdout's lines (none when
# empty), the first stderr line (any when empty), and the last [status] line
# "done" exactly when the exit status is 0.
check() {
  local name=$1 code=$2 lines=$3 first=$4
  shift 5
  "$@" >"$work/out" 2>"$work/err"
  local status=$? bad="" line
  checks=$((checks + 1))
  [[ $status -eq $code ]] || bad="exit $status, wanted $code"
  if [[ -n $lines ]]; then
    while IFS= read -r line; do
      grep -qxF -- "$line" "$work/out" || bad="$bad; no line '$line'"
    done <<<"$lines"
  fi
  [[ -z $first || $(head -1 "$work/err") == "$first" ]] || bad="$bad; stderr '$(head -1 "$work/err")', wanted '$first'"
  local last
  last=$(grep '^\[status\] ' "$work/out" | tail -1)
  local said_done=0 exited_done=0
  [[ $last == "[status] done" ]] && said_done=1
  [[ $status -eq 0 ]] && exited_done=1
  [[ -z $last || $said_done == "$exited_done" ]] || bad="$bad; last '$last' with exit $status"
  if [[ -n $bad ]]; then
    fail "$name: $bad"
    grep -v '^\[progress\]' "$work/out" | tail -8
    head -3 "$work/err"
  fi
}

# only FOLDER NAME...: FOLDER holds exactly these names (no fragment beside them).
only() {
  local folder=$1
  shift
  local want got
  want=$(printf '%s\n' "$@" | sort)
  got=$(ls -A "$folder" | sort)
  [[ $got == "$want" ]]
}

cd "$work" || exit 1
"$Q" convert "$list" -o image.bin >/dev/null
"$Q" load "$list" --virtual=loading,flash=flash.bin >/dev/null

# --- one file named twice ----------------------------------------------------
# Every path a command writes against every path it reads or writes: the same
# file, a link to it, and two new paths that name one new file.
ln -s new.bin to-new
ln -s list.txt to-list
cp "$list" list.txt
cp flash.bin flash-copy.bin
mkdir -p sub bus
while IFS='|' read -r name want args; do
  eval "set -- $args"
  rm -f new.bin
  check "$name" 2 "" "quenlar-cli: $want" -- "$@"
  checks=$((checks + 1))
  [[ ! -e new.bin ]] && cmp -s flash.bin flash-copy.bin && cmp -s list.txt "$list" || fail "$name: a file was changed"
done <<ROWS
save -o and --list one new file|the list ./new.bin would overwrite the image new.bin|"$Q" save -o new.bin --list ./new.bin --virtual=loading,flash=flash.bin
save --list a link to -o|the list to-new would overwrite the image new.bin|"$Q" save -o new.bin --list to-new --virtual=loading,flash=flash.bin
save through sub/..|the list sub/../new.bin would overwrite the image new.bin|"$Q" save -o new.bin --list sub/../new.bin --virtual=loading,flash=flash.bin
load --image its flash|the flash file image.bin would overwrite the image image.bin|"$Q" load --image image.bin --virtual=loading,flash=image.bin
load the list as its flash|the flash file to-list would overwrite the list list.txt|"$Q" load list.txt --virtual=loading,flash=to-list
verify the list as its flash|the flash file ./list.txt would overwrite the list list.txt|"$Q" verify list.txt --virtual=loading,flash=./list.txt
load --all a flash of the bus|the flash file bus/v2.bin would overwrite the image bus/v2.bin|"$Q" load --image bus/v2.bin --all --virtual=count=2,flash=bus
convert -o a link to the list|the image to-list would overwrite the list list.txt|"$Q" convert list.txt -o to-list
ROWS

# --- files their user may not write -------------------------------------------
# As an ordinary user (root writes anything): a file of mode 444 is refused
# with the system's reason, as the shell's > refuses it, and stays as it was.
as_user() { if [[ $(id -u) -eq 0 ]]; then setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; else "$@"; fi; }
mkdir user && chmod 777 user
if [[ $(id -u) -eq 0 ]]; then chown nobody:nogroup user; fi
as_user cp flash.bin user/flash.bin
as_user sh -c 'printf old >user/ro.img; printf old >user/ro.txt; chmod 444 user/ro.img user/ro.txt'
check "convert -o a write-protected image" 1 "[message] cannot write the image to user/ro.img: Permission denied
[error] cannot-write" "" -- as_user "$Q" convert "$list" -o user/ro.img
check "save --list a write-protected list" 1 "cannot write user/ro.txt: Permission denied
[error] cannot-write" "" -- as_user "$Q" save --list user/ro.txt --virtual=loading,flash=user/flash.bin
checks=$((checks + 1))
[[ $(cat user/ro.img user/ro.txt) == oldold ]] && only user flash.bin ro.img ro.txt || fail "a write-protected file was replaced"
as_user chmod 444 user/flash.bin
check "a write-protected flash file" 1 "[message] cannot write the flash file user/flash.bin: Permission denied
[error] cannot-write" "" -- as_user "$Q" erase --virtual=loading,flash=user/flash.bin
checks=$((checks + 1))
cmp -s user/flash.bin flash.bin || fail "the write-protected flash file was replaced"
# A file the user may write keeps its mode when it is replaced.
as_user sh -c 'printf old >user/rw.img; chmod 640 user/rw.img'
check "convert -o a file of mode 640" 0 "[status] done" "" -- as_user "$Q" convert "$list" -o user/rw.img
checks=$((checks + 1))
[[ $(stat -c %a user/rw.img) == 640 ]] && cmp -s user/rw.img image.bin || fail "mode 640 not kept: $(stat -c %a user/rw.img)"

# --- done only when everything is saved ---------------------------------------
# A flash file that cannot be saved makes the job a failure before its status
# is told; a failing -o writes no --list after it.
mkdir -p full && cp flash.bin full/flash.bin
if unshare --mount --propagation private true 2>/dev/null; then
  unshare --mount --propagation private bash -c '
    mount -t tmpfs -o size=20k tmpfs full && "$1" save -o full/image.bin --list full/list.txt --virtual=loading,flash=flash.bin >out2 2>&1
    echo $? >status2; ls -A full >left2' _ "$Q"
  checks=$((checks + 1))
  [[ $(cat status2) == 1 && -z $(cat left2) ]] && grep -qxF '[status] failed' out2 && ! grep -q 'list.txt' out2 ||
    { fail "a failing -o: exit $(cat status2), left $(cat left2)"; cat out2; }
else
  fail "no private mount namespace (unshare) for the full-disk case"
fi
cp flash.bin lim-flash.bin
"$Q" erase --virtual=loading,flash=lim-flash.bin >/dev/null
check "flash save over ulimit -f" 1 "[message] cannot write the flash file lim-flash.bin: File too large
[error] cannot-write
[status] failed" "" -- bash -c 'ulimit -f 1000; exec "$@"' _ "$Q" load "$list" --virtual=loading,flash=lim-flash.bin
checks=$((checks + 1))
[[ -z $(ls -A | grep '^\.') ]] || fail "ulimit -f left: $(ls -A | grep '^\.' | tr '\n' ' ')"
# --all saves the flash folder once, after every scanner's done line: the
# run's last status is the save's.
mkdir lim-flashes
check "--all's flash save over ulimit -f" 1 "[all] 2 done, 0 failed
[message] cannot write the flash file lim-flashes/v1.bin: File too large
[error] cannot-write
[status] failed" "" -- bash -c 'ulimit -f 1000; exec "$@"' _ "$Q" load "$list" --all --virtual=count=2,flash=lim-flashes
[[ $(tail -1 "$work/out") == "[status] failed" ]] || fail "--all's failed save is not the last line: $(tail -1 "$work/out")"
check "convert -o over ulimit -f" 1 "[message] cannot write the image to big.img: File too large" "" \
  -- bash -c 'ulimit -f 10; exec "$@"' _ "$Q" convert "$list" -o big.img
# Out of memory (the 4 MB virtual flash cannot be had): a message and 1, not
# an abort. (A sanitizer's shadow memory needs more address space than the limit.)
# (ldd's whole output first: grep -q may leave it writing to a closed pipe.)
libraries=$(ldd "$Q" 2>/dev/null || true)
if [[ -z ${ASAN_OPTIONS:-} && ! $libraries =~ lib[at]san ]]; then
  check "load under ulimit -v" 1 "" "quenlar-cli: out of memory" \
    -- bash -c 'ulimit -v 14000; exec "$@"' _ "$Q" load "$list" --virtual=loading,flash=flash.bin
fi

# --- names and kills -------------------------------------------------------------
long=$(printf 'n%.0s' {1..255})
check "a 255-byte name" 0 "[status] done" "" -- "$Q" convert "$list" -o "$long"
checks=$((checks + 1))
cmp -s "$long" image.bin || fail "the 255-byte name does not hold the image"
rm -f "$long"

# SIGKILL while the new file is flushed (its fsync held up by strace): the old
# file stays, and nothing beside it, neither a part nor a whole copy. The kill
# waits for the saver to hold the new file open in the folder, however long a
# loaded machine takes to get there; the fsync is held far longer than that.
mkdir -p killed
printf old >killed/image
printf old >killed/list
for target in image list; do
  option=-o
  [[ $target == list ]] && option=--list
  env "$no_leak_check" strace -qq -o /dev/null -e trace=fsync -e inject=fsync:delay_enter=60000000 \
    "$Q" save "$option" killed/$target --virtual=loading,flash=flash.bin >/dev/null 2>&1 &
  tracer=$!
  saver=$(timeout 60 bash -c 'until saver=$(pgrep -P "$1") && ls -l /proc/"$saver"/fd 2>/dev/null | grep -q " -> $2/"; do
      sleep 0.02; done; echo "$saver"' _ "$tracer" "$work/killed")
  checks=$((checks + 1))
  if [[ -n $saver ]]; then
    # strace itself would wait out the held fsync.
    kill -KILL "$saver" "$tracer" 2>/dev/null
    wait "$tracer" 2>/dev/null
    timeout 20 tail --pid="$saver" -f /dev/null
    [[ $(cat killed/image killed/list) == oldold ]] && only killed image list ||
      fail "SIGKILL while the $target is written left: $(ls -A killed | tr '\n' ' ')"
  else
    kill "$tracer" 2>/dev/null
    wait "$tracer" 2>/dev/null
    fail "the save of the $target never held its new file open"
  fi
done
# SIGKILL just before the rename (strace kills the saver on it): a new file
# takes its name without one, so it is whole and alone; an old one stays,
# beside the whole copy that was to replace it, and the next save into the
# folder takes that copy away.
rm -rf killed && mkdir killed
kill_at_rename() {
  (env "$no_leak_check" strace -qq -o /dev/null -e trace=rename,renameat,renameat2 \
    -e inject=rename,renameat,renameat2:error=EIO:signal=SIGKILL "$Q" save -o killed/image.bin \
    --virtual=loading,flash=flash.bin >/dev/null 2>&1; true) 2>/dev/null
}
kill_at_rename
checks=$((checks + 1))
only killed image.bin && "$Q" inspect killed/image.bin >/dev/null ||
  fail "SIGKILL at the rename of a new file left: $(ls -A killed | tr '\n' ' ')"
kill_at_rename
checks=$((checks + 1))
left=$(ls -A killed | grep -v -x image.bin)
[[ $(wc -l <<<"$left") == 1 && $left == .quenlar-* ]] && cmp -s "killed/$left" killed/image.bin ||
  fail "SIGKILL at the rename over an old file left: $(ls -A killed | tr '\n' ' ')"
"$Q" save -o killed/image.bin --virtual=loading,flash=flash.bin >/dev/null 2>&1
checks=$((checks + 1))
only killed image.bin || fail "the next save left: $(ls -A killed | tr '\n' ' ')"
# And at any moment: 40 saves killed after a random wait.
rm -rf killed && mkdir killed
for ((run = 0; run < 40; run++)); do
  "$Q" save -o killed/image.bin --list killed/list.txt --virtual=loading,flash=flash.bin >/dev/null 2>&1 &
  sleep "0.00$((RANDOM % 10))"
  kill -KILL $! 2>/dev/null
  wait $! 2>/dev/null
done
# A kill in the microseconds between naming the whole new file and its
# rename leaves that copy; the next save into the folder takes it away.
"$Q" save -o killed/image.bin --list killed/list.txt --virtual=loading,flash=flash.bin >/dev/null 2>&1 ||
  fail "a save after the killed ones failed"
checks=$((checks + 1))
left=$(ls -A killed | grep -v -x -e image.bin -e list.txt)
[[ -z $left ]] || fail "40 killed saves and one whole one left: $left"
[[ ! -e killed/image.bin ]] || "$Q" inspect killed/image.bin >/dev/null || fail "a killed save left a broken image"

# --- signals during save and verify -----------------------------------------------
# They end as a load does: the interrupted line, [error] interrupted,
# [status] failed, 128+N; save writes nothing.
for sig in INT TERM HUP; do
  for command in save verify; do
    args=(save -o sig.img)
    [[ $command == verify ]] && args=(verify "$list")
    rm -f sig.img
    env --default-signal=INT "$Q" "${args[@]}" --virtual=loading,realtime,latency=2,flash=flash.bin >"$work/out" 2>&1 &
    pid=$!
    # Once the job runs, however long a loaded machine takes to start it.
    timeout 60 bash -c 'until grep -q "^\[log\] 正在查找设备\|^\[progress\]" "$1"; do sleep 0.02; done' _ "$work/out"
    sleep 0.2
    kill -"$sig" $pid
    wait $pid
    status=$?
    n=$((128 + $(kill -l "$sig")))
    checks=$((checks + 1))
    want=$(printf '[message] interrupted by SIG%s between two exchanges%s\n[error] interrupted\n[status] failed' \
      "$sig" "$([[ $command == save ]] && echo ': nothing was saved')")
    if [[ $status -ne $n || $(grep -v '^\[progress\]' "$work/out" | grep -v '^\[virtual\]' | tail -3) != "$want" || -e sig.img ]]; then
      fail "SIG$sig during $command: exit $status, wanted $n"
      tail -4 "$work/out"
    fi
  done
done

echo "$checks checks, $failures failed"
[[ $failures -eq 0 ]]
