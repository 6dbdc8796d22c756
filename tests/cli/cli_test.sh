#!/usr/bin/env bash
# The command-line tools as a script would run them: exact output lines and
# exit codes, on the example list, on bad lists and against the virtual scanner.
set -uo pipefail
bin=$1
examples=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
checks=0

# expect NAME EXIT-CODE EXPECTED-OUTPUT -- COMMAND...
expect() {
  local name=$1 code=$2 want=$3
  shift 4
  local got status
  got=$("$@" 2>"$work/stderr")
  status=$?
  checks=$((checks + 1))
  if [[ $status -ne $code || "$got" != "$want" ]]; then
    failures=$((failures + 1))
    echo "FAIL: $name (exit $status, wanted $code)"
    diff <(echo "$want") <(echo "$got") | head -20
    head -5 "$work/stderr"
  fi
}

# expect_lines NAME EXIT-CODE PATTERN... -- COMMAND...: each grep pattern must match a line
expect_lines() {
  local name=$1 code=$2
  shift 2
  local patterns=()
  while [[ $1 != -- ]]; do patterns+=("$1"); shift; done
  shift
  local got status
  got=$("$@" 2>"$work/stderr")
  status=$?
  checks=$((checks + 1))
  local bad=""
  [[ $status -eq $code ]] || bad="exit $status, wanted $code"
  for p in "${patterns[@]}"; do
    grep -qxF -- "$p" <<<"$got" || bad="$bad; no line '$p'"
  done
  if [[ -n $bad ]]; then
    failures=$((failures + 1))
    echo "FAIL: $name: $bad"
    echo "$got" | grep -v '^\[progress\]' | head -30
  fi
}

Q=$bin/quenlar-cli
T=$bin/tessaloom-cli
# strace holds up a system call of the program it runs; LeakSanitizer
# cannot work under it: env "$no_leak_check" strace ...
no_leak_check=ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
# Set when the tools are Windows programs under wine: what only a POSIX
# system does (links, mount namespaces, FIFOs, signals, its error texts) is
# left out then.
windows=${CLI_TEST_WINDOWS:-0}
list=$examples/price-list.txt

expect "convert the example" 0 "[status] busy
[log] 有400条
[log] 正在检测是否有相同条码
[log] 正在转换中...
[log] 转换完成!
[status] done" -- "$Q" convert "$list" -o "$work/image.bin"

expect "inspect the image" 0 "image: sound, 24686 bytes, CRC 0x1821
records: 400
groups: 64
group size: 7
data length: 24650 bytes
6950740943218: 品名:旺旺雪饼经典 | 单价:10.90 | 单位:袋" -- "$Q" inspect "$work/image.bin" 6950740943218

expect "inspect a missing barcode" 1 "image: sound, 24686 bytes, CRC 0x1821
records: 400
groups: 64
group size: 7
data length: 24650 bytes
6900000000000: not in the database" -- "$Q" inspect "$work/image.bin" 6900000000000

head -c 2000 "$work/image.bin" > "$work/cut.bin"
expect_lines "inspect a cut image" 1 "image: broken: the length field 24678 does not fit the file" -- "$Q" inspect "$work/cut.bin"

expect "short barcode" 1 "[status] busy
[log] 第3行的条码小于13位,请调整后再重新生成
[error] bad-list
[status] failed" -- "$Q" convert "$examples/bad/short-barcode.txt"

expect "short barcode allowed" 0 "[status] busy
[log] 有2条
[log] 正在检测是否有相同条码
[log] 正在转换中...
[log] 转换完成!
[status] done" -- "$Q" convert --no-check13 "$examples/bad/short-barcode.txt"

expect "long barcode" 1 "[status] busy
[log] 第3行的条码大于13位,请调整后再重新生成
[error] bad-list
[status] failed" -- "$Q" convert --no-check13 "$examples/bad/long-barcode.txt"

expect "duplicate" 1 "[status] busy
[log] 有3条
[log] 正在检测是否有相同条码
[log] 第2行和第4行条码相同，请更改后再生成
[error] duplicate
[status] failed" -- "$Q" convert "$examples/bad/duplicate.txt"

expect "missing file" 1 "[status] busy
[log] 没有文件,请检查文件路径是否正确,或者被其他软件打开占用
[error] no-file
[status] failed" -- "$Q" convert "$work/nothing.txt"

expect_lines "no command" 2 -- "$Q"
expect_lines "unknown option" 2 -- "$Q" convert --bogus "$list"
expect_lines "bad virtual option" 2 -- "$Q" load "$list" --virtual=normal,warp=9
expect_lines "clock tool usage" 2 -- "$T" extra

for identity in normal loading direct; do
  expect_lines "load from $identity mode" 0 "[log] 开始加载!" "[progress] 100%" "[log] 加载完成" "[log] 完成！！" \
    "[status] done" "[virtual] protocol-errors=0 open-handles=0 open-events=0" \
    -- "$Q" load "$list" "--virtual=$identity,flash=$work/flash-$identity.bin"
  expect_lines "scan after loading from $identity mode" 0 "6928182072285: 品名:乐事薯片原味家庭装 | 单价:6.80 | 单位:袋" \
    -- "$Q" inspect --flash "$work/flash-$identity.bin" 6928182072285
done

expect_lines "no scanner" 1 "[log] 开始加载!" "[log] 未检测到设备" "[status] failed" \
  "[virtual] protocol-errors=0 open-handles=0 open-events=0" -- "$Q" load "$list" --virtual=absent

expect_lines "trace shows the erase report" 0 "[out] BA 47 04 00 12 00 00 5D 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" \
  -- "$Q" load "$list" --virtual=loading,trace

# The link's own trace, taken where it writes and reads, is what the scanner saw.
reports() { set -o pipefail; "$@" | grep -E '^\[(out|in)\] '; }
expect "--trace prints the reports the scanner saw" 0 "$(reports "$Q" load "$list" --virtual=normal,trace)" \
  -- reports "$Q" load "$list" --virtual=normal --trace

# Scanners on one virtual bus, each with its flash in $work/bus.../PORT.bin:
# which of them a command touches, by how many there are and how one is picked.
# A refusal is a usage error that lists every port.
loaded() {  # the ports whose flash holds the example list
  local f
  for f in "$1"/*.bin; do
    [[ -e $f ]] && "$Q" inspect --flash "$f" 6950740943218 >/dev/null && printf '%s ' "$(basename "$f" .bin)"
  done
}
row=0
while IFS='|' read -r scanners code want command; do
  row=$((row + 1))
  bus=$work/bus$row
  eval "set -- $command"
  "$@" "--virtual=count=$scanners,flash=$bus" >"$work/out" 2>"$work/stderr"
  status=$?
  got=$(loaded "$bus")
  checks=$((checks + 1))
  listed=$(tr -d '\r' <"$work/stderr" | grep -c '^  v[0-9] normal$')
  if [[ $status -ne $code || "$got" != "$want" || ($code -eq 2 && $listed -ne $scanners) ]]; then
    failures=$((failures + 1))
    echo "FAIL: $scanners scanner(s): $command: exit $status (wanted $code), loaded '$got' (wanted '$want')"
    head -5 "$work/stderr"
  fi
done <<EOF_SCANNERS
1|0|v1 |"$Q" load "$list"
2|2||"$Q" load "$list"
3|2||"$Q" load "$list"
1|0|v1 |"$Q" load "$list" --port v1
2|0|v2 |"$Q" load "$list" --port v2
3|0|v3 |"$Q" load "$list" --port=v3
3|1||"$Q" load "$list" --port v4
2|2||"$Q" erase
2|2||"$T"
2|2||"$Q" save -o "$work/refused.bin"
2|2||"$Q" verify "$list"
1|0|v1 |"$Q" load "$list" --all
2|0|v1 v2 |"$Q" load "$list" --all
3|0|v1 v2 v3 |"$Q" load "$list" --all
EOF_SCANNERS

expect_lines "devices: one line per scanner" 0 "[scanner] v1 normal" "[scanner] v2 normal" -- "$Q" devices --virtual=count=2
expect_lines "--port follows its scanner into loading mode" 0 "[log] 完成！！" "[status] done" \
  -- "$Q" load "$list" --port v2 --virtual=normal,count=2
expect_lines "--port and --device" 2 -- "$Q" load "$list" --port v1 --device /dev/hidraw0

# --all and --watch run one process per scanner; each of its lines starts
# with the port, and the last line counts them.
expect_lines "--all: lines by port" 0 "[v1] [status] done" "[v2] [log] 完成！！" "[v3] [status] done" \
  "[all] 3 done, 0 failed" -- "$Q" load "$list" --all --virtual=count=3
expect_lines "--all: every scanner fails" 1 "[v1] [error] verify-failed" "[all] 0 done, 2 failed" \
  -- "$Q" load "$list" --all --virtual=loading,count=2,corrupt-after=3
expect_lines "--all: no scanner" 1 "no scanner attached" "[all] 0 done, 0 failed" -- "$Q" load "$list" --all --virtual=absent
expect_lines "--all with --port" 2 -- "$Q" load "$list" --all --port v1 --virtual=count=2
expect_lines "--count without --watch" 2 -- "$Q" load "$list" --all --count 2 --virtual
# On a terminal (a pseudo-terminal here, which wine's console is not): one
# bar per scanner, redrawn in place under the jobs' lines (shown without their
# [log] tag), then the count. The screen is replayed from what was written.
# With the bus's trace its lines go above the bars too.
if [[ $windows == 0 ]]; then
for virtual in count=3 count=3,trace; do
  script -qec "$Q load '$list' --all --virtual=$virtual" /dev/null >"$work/tty" 2>&1
  expect "--all on a terminal ($virtual): the screen at the end" 0 "v1 [########################################] done
v2 [########################################] done
v3 [########################################] done
[virtual] protocol-errors=0 open-handles=0 open-events=0
[all] 3 done, 0 failed" -- python3 - "$work/tty" <<'PY'
import re, sys
screen, row = [""], 0
for token in re.findall(rb"\x1b\[(\d*)([FJ])|(\r?\n)|\r|([^\x1b\r\n]+)", open(sys.argv[1], "rb").read()):
    n, code, newline, text = token
    if code == b"F": row = max(0, row - int(n or 1))
    elif code == b"J": del screen[row + 1:]; screen[row] = ""
    elif newline:
        row += 1
        if row == len(screen): screen.append("")
    elif text: screen[row] += text.decode()
lines = [l for l in screen if l]
# Every bar once (bars not cleared before a redraw pile up), then the last lines.
print("\n".join([l for l in lines if re.match(r"v\d \[", l)] + lines[-2:]))
if "v2: 完成！！" not in lines: print("no job line above the bars")
PY
done
fi

# Three scanners plugged in 5 s apart (on the virtual clock): each is loaded
# once, while it stays on the bus.
expect_lines "--watch: three plugged in one after another" 0 "[v1] [status] done" "[v2] [status] done" \
  "[v3] [status] done" "[all] 3 done, 0 failed" \
  -- "$Q" load "$list" --watch --count 3 --virtual=count=3,plug-ms=5000,flash="$work/watch"
# A bus that has been up a while already: its children get one since= item.
expect_lines "--watch on a bus up since before" 0 "[v1] [status] done" "[all] 1 done, 0 failed" \
  -- "$Q" load "$list" --watch --count 1 --virtual=count=1,since=5000
starts=$(grep -c '\[log\] 开始加载!$' <<<"$("$Q" load "$list" --watch --count 3 --virtual=count=3,plug-ms=5000)")
checks=$((checks + 1))
[[ $starts -eq 3 && "$(loaded "$work/watch")" == "v1 v2 v3 " ]] || {
  failures=$((failures + 1)); echo "FAIL: --watch started $starts loads, loaded '$(loaded "$work/watch")'"; }
# Without --count a watch goes on until interrupted, then counts what it did.
# (Under wine the signal would reach the wrapper, not the program.)
if [[ $windows == 0 ]]; then
  # No image is handed over through a file: while a job runs, the temporary
  # folder holds nothing of the program's.
  mkfifo "$work/watch-out"
  mkdir -p "$work/tmp"
  TMPDIR=$work/tmp "$Q" load "$list" --watch --virtual=count=1 >"$work/watch-out" 2>&1 &
  watcher=$!
  watched="" temp=""
  while IFS= read -r line; do
    watched+="$line"$'\n'
    [[ $line == "[v1] [status] busy" ]] && temp=$(ls -A "$work/tmp")
    [[ $line == "[v1] [status] done" ]] && kill -INT $watcher
  done <"$work/watch-out"
  wait $watcher
  status=$?
  checks=$((checks + 1))
  [[ $status -eq 0 && $watched == *$'[all] 1 done, 0 failed\n' ]] || {
    failures=$((failures + 1)); echo "FAIL: --watch after an interrupt: exit $status"; tail -3 <<<"$watched"; }
  checks=$((checks + 1))
  [[ -z $temp && -z $(ls -A "$work/tmp") ]] || {
    failures=$((failures + 1)); echo "FAIL: --watch put '$temp' into the temporary folder; left: $(ls -A "$work/tmp")"; }
fi

# A failed read-back says where: after 300 reports the 70th block of the
# second sector comes back with its last byte changed.
expect_lines "verify failure address" 1 "[log] 校验失败!" "[verify] read-back differs at 0x121E6B, sector 0x121000" \
  "[error] verify-failed" -- "$Q" load "$list" --virtual=loading,corrupt-after=300
# A scanner pulled out mid-load: the same log line (the scanner's own text),
# but nothing came back, which the address line and the keyword say.
expect_lines "scanner pulled mid-load" 1 "[log] 校验失败!" "[verify] nothing was read back at 0x121104, sector 0x121000" \
  "[error] scanner-gone" "[status] failed" -- "$Q" load "$list" --virtual=loading,unplug-after=171

# load --update on a flash that holds the list already reads and compares
# but erases nothing; one price changed to one of the same length rewrites
# one sector. Counted from the link's trace.
sent() { "$@" --trace | grep '^\[out\]' | awk '$3=="47"{e++} {n++} END{print n+0, e+0}'; }
read -r full full_erases < <(sent "$Q" load "$list" --virtual=loading,flash="$work/update.bin")
read -r same same_erases < <(sent "$Q" load "$list" --update --virtual=loading,flash="$work/update.bin")
sed '0,/\t10\.90\t/s//\t10.91\t/' "$list" > "$work/one-price.txt"
read -r one one_erases < <(sent "$Q" load "$work/one-price.txt" --update --virtual=loading,flash="$work/update.bin")
echo "update: full load $full reports ($full_erases erases); unchanged $same ($same_erases); one price $one ($one_erases)"
checks=$((checks + 1))
if (( full == 0 || same * 100 > full * 52 || same_erases != 0 || one_erases < 1 || one_erases > 2 )); then
  failures=$((failures + 1))
  echo "FAIL: load --update sent too much"
fi
expect_lines "the update holds the new price" 0 "6950740943218: 品名:旺旺雪饼经典 | 单价:10.91 | 单位:袋" \
  -- "$Q" inspect --flash "$work/update.bin" 6950740943218

# save reads back what a load wrote: the image as convert writes it, and a
# list that converts to the same image again, also for values that are short,
# empty, extra or hold a colon.
python3 - "$work/uneven.txt" <<'PY'
import sys
rows = ["条码\t品名\t单价\t单位", "6900000000001\t苹果\t1.00\t斤", "6900000000002\t梨",
        "6900000000003\t\t2.00\t个", "6900000000004\t", "6900000000005\t桃\t3.00\t个\t另一行",
        "6900000000006\t含:冒号\t4.00\t个"]
open(sys.argv[1], "w", encoding="gbk").write("\r\n".join(rows) + "\r\n")
# Texts that a plain TAB list cannot say: a line break in a value, a text
# that ends in an empty value, a value that begins with a quote.
rows = ["条码\t品名\t单价\t备注", '6900000000011\t"两行\n文字"\t1.00\t末', "6900000000012\t空\t\t\t",
        '6900000000013\t"""引号"" 开头"\t3.00\t末', '6900000000014\t"制\t表"\t4.00', '6900000000015\t"\n"\t\t"\r\n"']
open(sys.argv[1].replace("uneven", "tricky"), "w", encoding="gbk").write("\r\n".join(rows) + "\r\n")
PY
for source in "$list" "$work/uneven.txt" "$work/tricky.txt"; do
  rm -f "$work/saved-flash.bin"
  "$Q" convert "$source" -o "$work/converted.bin" >/dev/null
  "$Q" load "$source" --virtual=loading,flash="$work/saved-flash.bin" >/dev/null
  "$Q" save -o "$work/saved.bin" --list "$work/saved.txt" --virtual=loading,flash="$work/saved-flash.bin" >/dev/null
  "$Q" convert "$work/saved.txt" -o "$work/reconverted.bin" >/dev/null
  checks=$((checks + 1))
  if ! cmp -s "$work/converted.bin" "$work/saved.bin" || ! cmp -s "$work/converted.bin" "$work/reconverted.bin"; then
    failures=$((failures + 1))
    echo "FAIL: save -> list -> convert of $(basename "$source") is not the image that was loaded"
  fi
done
expect_lines "save: an erased flash" 1 "the scanner holds no database" "[error] no-database" "[status] failed" \
  -- "$Q" save -o "$work/none.bin" --virtual=loading
expect_lines "save from normal mode" 0 "records: 400, data length: 24650 bytes" "[status] done" \
  -- "$Q" save --virtual=normal,flash="$work/update.bin"

# verify writes nothing and says where a list and the flash part: the first
# byte where the images differ, and the barcode whose text holds it.
expect_lines "verify: equal" 0 "[verify] the scanner holds this list" "[status] done" \
  -- "$Q" verify "$work/one-price.txt" --virtual=loading,flash="$work/update.bin"
"$Q" convert "$list" -o "$work/example.bin" >/dev/null
"$Q" convert "$work/one-price.txt" -o "$work/one-price.bin" >/dev/null
first=$(cmp -i 36 "$work/example.bin" "$work/one-price.bin" | awk '{print $5}' | tr -d ,)  # past the header
at=$((0x120000 + first - 1))
expect_lines "verify: one price differs" 1 "[verify] differs at $(printf '0x%06X, sector 0x%06X' $at $((at & ~0xFFF)))" \
  "[verify] barcodes there: 6950740943218" "[error] differs" "[status] failed" \
  -- "$Q" verify "$list" --virtual=loading,flash="$work/update.bin"
# Corrupted from the first read on: the first block's last byte, offset 51 of
# the data, lies in the group index's second entry (offsets 46 to 62).
group=$(dd if="$work/one-price.bin" bs=1 skip=$((36 + 46)) count=13 status=none)
expect_lines "verify: the read-back is corrupted" 1 "[verify] differs at 0x120033, sector 0x120000" \
  "[verify] barcodes there: $group" "[error] differs" \
  -- "$Q" verify "$work/one-price.txt" --virtual=loading,flash="$work/update.bin",corrupt-after=0
expect_lines "verify wrote nothing" 0 "6950740943218: 品名:旺旺雪饼经典 | 单价:10.91 | 单位:袋" \
  -- "$Q" inspect --flash "$work/update.bin" 6950740943218

expect_lines "erase" 0 "[log] 正在查找设备" "[log] 正在擦除数据！！" "[log] 删除完成" "[status] done" -- "$Q" erase --virtual=loading
expect_lines "devices" 0 "  -> scanner in normal mode: switched into loading mode first" "  -> skipped: keyboard collection of a scanner" \
  -- "$Q" devices --virtual

expect "clock, normal mode" 0 "[clock] 2024-03-05T14:07:09
[virtual] clock=2024-03-05T14:07:09 weekday=2
[virtual] protocol-errors=0 open-handles=0 open-events=0" -- "$T" --virtual=normal,clock=2024-03-05T14:07:09
expect "clock, direct mode" 0 "[clock] 2024-03-05T14:07:09
[virtual] clock=2024-03-05T14:07:09 weekday=2
[virtual] protocol-errors=0 open-handles=0 open-events=0" -- "$T" --virtual=direct,clock=2024-03-05T14:07:09
expect "clock, no scanner" 1 "[message] 未找到设备
[error] no-scanner
[virtual] clock=none
[virtual] protocol-errors=0 open-handles=0 open-events=0" -- "$T" --virtual=absent
expect "clock, no answer" 1 "[message] 烧录超时!
[message] Check failed!
[error] timeout
[virtual] clock=2024-03-05T14:07:09 weekday=2
[virtual] protocol-errors=0 open-handles=0 open-events=0" -- "$T" --virtual=normal,mute-after=0,clock=2024-03-05T14:07:09
# A year the binary report's byte cannot carry (a flat clock battery): refused,
# nothing sent, where it would have wrapped to another year.
for clock in 1999-12-31T23:59:59 2256-01-01T00:00:00; do
  expect "clock in $clock" 1 "[message] The computer's clock says ${clock/T/ }; the scanner's clock takes the years 2000 to 2255. Set the computer's date and time first.
[error] bad-clock
[virtual] clock=none
[virtual] protocol-errors=0 open-handles=0 open-events=0" -- "$T" --virtual=normal,clock=$clock
done

# Each failure names itself in one keyword line, right before the status line.
python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
head = "条码\t品名\n"
open(f"{work}/many.txt", "w", encoding="gbk").write(head + "".join(f"{6900000000000 + k}\tx\n" for k in range(15001)))
open(f"{work}/huge.txt", "w", encoding="gbk").write(head + "6900000000000\t" + "x" * 0x200000 + "\n")
open(f"{work}/long-texts.txt", "w", encoding="gbk").write(head + "".join(f"{6900000000000 + k}\t{'y' * 120}\n" for k in range(15000)))
PY
# The example list as other programs save it: each converts to the image of
# the GBK original, with one line that names what was read.
python3 - "$list" "$work" <<'PY'
import csv, sys
text = open(sys.argv[1], encoding="gbk", newline="").read()
work = sys.argv[2]
open(f"{work}/utf8.txt", "w", encoding="utf-8", newline="").write(text)
open(f"{work}/utf16.txt", "w", encoding="utf-16", newline="").write(text)
rows = [line.split("\t") for line in text.splitlines()]
with open(f"{work}/excel.CSV", "w", encoding="utf-8-sig", newline="") as f:
    csv.writer(f).writerows(rows)
open(f"{work}/emoji.txt", "w", encoding="utf-8").write("条码\t品名\n6900000000000\t笑\U0001F600\n")
open(f"{work}/open.csv", "w", encoding="gbk").write("条码,品名\n6900000000000,\"笑\n")
PY
for source in "utf8.txt|UTF-8|" "utf16.txt|UTF-16LE|" "excel.CSV|UTF-8|" "utf8.txt|UTF-8|--encoding=utf-8"; do
  IFS='|' read -r file name option <<<"$source"
  expect "convert $file $option" 0 "[status] busy
[log] 文件为${name}编码，已转换为GBK
[log] 有400条
[log] 正在检测是否有相同条码
[log] 正在转换中...
[log] 转换完成!
[status] done" -- "$Q" convert "$work/$file" $option -o "$work/$file.bin"
  checks=$((checks + 1))
  cmp -s "$work/image.bin" "$work/$file.bin" || { failures=$((failures + 1)); echo "FAIL: $file gives another image"; }
done
expect "a character outside GBK" 1 "[status] busy
[log] 第2行的字符“😀”(U+1F600)无法转换为GBK，请更改后再生成
[error] encoding
[status] failed" -- "$Q" convert "$work/emoji.txt"
# load and verify read a list as convert does: a UTF-16 export loads, and
# its UTF-8 copy, forced, is what the scanner then holds.
expect_lines "load a UTF-16 list" 0 "[log] 文件为UTF-16LE编码，已转换为GBK" "[status] done" \
  -- "$Q" load "$work/utf16.txt" --virtual=loading,flash="$work/utf16-flash.bin"
expect_lines "verify its UTF-8 copy" 0 "[log] 文件为UTF-8编码，已转换为GBK" "[verify] the scanner holds this list" \
  -- "$Q" verify "$work/utf8.txt" --encoding utf-8 --virtual=loading,flash="$work/utf16-flash.bin"
expect_lines "unknown encoding" 2 -- "$Q" convert --encoding=latin1 "$list"
expect_lines "encoding without a name" 2 -- "$Q" convert "$list" --encoding

while IFS='|' read -r keyword command; do
  got=$(eval "$command" 2>/dev/null | grep -v '^\[progress\]' | grep -v '^\[virtual\]' | tail -2)
  checks=$((checks + 1))
  if [[ $got != "[error] $keyword"$'\n'"[status] failed" ]]; then
    failures=$((failures + 1))
    echo "FAIL: keyword $keyword: $command"
    echo "$got"
  fi
done <<EOF_KEYWORDS
bad-list|"$Q" convert "$examples/bad/short-barcode.txt"
bad-list|"$Q" convert --no-check13 "$examples/bad/barcodes-as-numbers.txt"
empty-list|"$Q" convert "$examples/bad/title-only.txt"
no-file|"$Q" convert "$work/nothing.txt"
too-many-records|"$Q" convert "$work/many.txt"
too-large|"$Q" convert "$work/huge.txt"
too-large|"$Q" convert "$work/long-texts.txt"
no-scanner|"$Q" load "$list" --virtual=absent
no-scanner|"$Q" load "$list" --virtual=normal,no-return
timeout|"$Q" load "$list" --virtual=loading,stall-after=3
verify-failed|"$Q" load "$list" --virtual=loading,corrupt-after=3
write-failed|"$Q" load "$list" --virtual=loading,mute-after=3
erase-failed|"$Q" erase --virtual=loading,mute-after=0
no-database|"$Q" save --virtual=loading
read-failed|"$Q" save --virtual=loading,flash="$work/update.bin",mute-after=3
timeout|"$Q" verify "$list" --virtual=loading,flash="$work/update.bin",stall-after=3
encoding|"$Q" convert "$work/emoji.txt"
bad-list|"$Q" convert "$work/open.csv"
bad-list|"$Q" convert --separator comma "$list"
EOF_KEYWORDS

# --- option rules --------------------------------------------------------

# expect_usage NAME FIRST-STDERR-LINE -- COMMAND...: exit 2, and the reason first
expect_usage() {
  local name=$1 want=$2
  shift 3
  "$@" >"$work/stdout" 2>"$work/stderr"
  local status=$?
  checks=$((checks + 1))
  local got
  got=$(head -1 "$work/stderr" | tr -d '\r')
  if [[ $status -ne 2 || "$got" != "$want" ]]; then
    failures=$((failures + 1))
    echo "FAIL: $name (exit $status, wanted 2): '$got', wanted '$want'"
  fi
}

while IFS='|' read -r name want args; do
  eval "set -- $args"
  expect_usage "$name" "$want" -- "$@"
done <<ROWS
empty -o|quenlar-cli: -o needs IMAGE, not an empty one|"$Q" convert "$list" -o ""
empty --output=|quenlar-cli: --output needs IMAGE after '='|"$Q" convert "$list" --output=
-o at the end|quenlar-cli: -o needs IMAGE|"$Q" convert "$list" -o
-o twice|quenlar-cli: -o is given twice|"$Q" convert "$list" -o a.bin -o b.bin
-o and --output|quenlar-cli: -o is given twice|"$Q" convert "$list" -o a.bin --output=b.bin
empty --device|quenlar-cli: --device needs PATH, not an empty one|"$Q" load "$list" --device ""
empty --device=|quenlar-cli: --device needs PATH after '='|"$Q" erase --device=
--device twice|quenlar-cli: --device is given twice|"$Q" devices --device /dev/hidraw0 --device /dev/hidraw1
--virtual twice|quenlar-cli: --virtual is given twice|"$Q" load "$list" --virtual --virtual=loading
empty --virtual=|quenlar-cli: --virtual needs OPTIONS after '='|"$Q" erase --virtual=
flag with a value|quenlar-cli: --no-check13 takes no value|"$Q" convert "$list" --no-check13=yes
unknown option|quenlar-cli: unknown option --bogus|"$Q" convert --bogus "$list"
option after --|quenlar-cli: usage: quenlar-cli erase [DEVICE]|"$Q" erase -- --virtual
two lists|quenlar-cli: usage: quenlar-cli convert [--no-check13] [--csv] [--separator SEPARATOR] [--literal-quotes] [--encoding ENCODING] [--sheet NAME] [-o IMAGE] LIST|"$Q" convert "$list" "$list"
tessaloom empty --device|tessaloom-cli: --device needs PATH, not an empty one|"$T" --device ""
tessaloom --virtual twice|tessaloom-cli: --virtual is given twice|"$T" --virtual=normal --virtual
tessaloom both devices|tessaloom-cli: --virtual and --device exclude each other|"$T" --virtual --device /dev/hidraw0
tessaloom an operand|tessaloom-cli: unknown argument now|"$T" --virtual now
tessaloom option after --|tessaloom-cli: unknown argument --virtual|"$T" -- --virtual
ROWS

expect_lines "a flag twice counts once" 0 "[log] 有2条" "[status] done" \
  -- "$Q" convert "$examples/bad/short-barcode.txt" --no-check13 --no-check13
cp "$list" "$work/-o"
expect_lines "-- ends the options" 0 "[log] 有400条" "[status] done" -- "$Q" convert -- "$work/-o"
for command in convert inspect load erase devices; do
  checks=$((checks + 1))
  got=$("$Q" "$command" --bogus --help 2>&1)
  [[ $? -eq 0 && $(head -1 <<<"$got") == "usage: quenlar-cli $command"* ]] ||
    { failures=$((failures + 1)); echo "FAIL: $command --help: $got"; }
done

# --- files written --------------------------------------------------------

# The list itself as the image, also through a link: refused, the list untouched.
cp "$list" "$work/list.txt"
ln -s list.txt "$work/symlink.txt"
ln "$work/list.txt" "$work/hardlink.txt"
sum=$(md5sum <"$work/list.txt")
for output in list.txt symlink.txt hardlink.txt ./list.txt; do
  expect_usage "-o $output is the list" "quenlar-cli: the image $work/$output would overwrite the list $work/list.txt" \
    -- "$Q" convert "$work/list.txt" -o "$work/$output"
done
checks=$((checks + 1))
[[ $(md5sum <"$work/list.txt") == "$sum" ]] || { failures=$((failures + 1)); echo "FAIL: the list was changed"; }
# save's image or list in the place of the flash it reads: refused, the flash kept.
"$Q" load "$list" --virtual=loading,flash="$work/own-flash.bin" >/dev/null
ln -sf own-flash.bin "$work/own-link.bin"
sum=$(md5sum <"$work/own-flash.bin")
for row in "image|-o|own-flash.bin" "image|-o|own-link.bin" "list|--list|./own-flash.bin"; do
  IFS='|' read -r what option output <<<"$row"
  expect_usage "save $option $output is the flash" \
    "quenlar-cli: the $what $work/$output would overwrite the flash file $work/own-flash.bin" \
    -- "$Q" save "$option" "$work/$output" --virtual=loading,flash="$work/own-flash.bin"
done
checks=$((checks + 1))
[[ $(md5sum <"$work/own-flash.bin") == "$sum" ]] || { failures=$((failures + 1)); echo "FAIL: the flash was changed"; }

if [[ $windows == 0 ]]; then
# An image written through a link replaces the file the link points to.
printf old >"$work/target.bin"
ln -sf target.bin "$work/image-link.bin"
expect_lines "-o through a link" 0 "[status] done" -- "$Q" convert "$list" -o "$work/image-link.bin"
checks=$((checks + 1))
[[ -L $work/image-link.bin ]] && cmp -s "$work/image.bin" "$work/target.bin" ||
  { failures=$((failures + 1)); echo "FAIL: the link was not kept or its file not replaced"; }

# Runs a command in a mount namespace of its own, where it may mount a tmpfs.
private_mounts() {
  if [[ $(id -u) -eq 0 ]]; then unshare --mount --propagation private "$@"; else unshare --user --map-root-user --mount "$@"; fi
}

# write_fails NAME SETUP FILE LINES -- COMMAND...: COMMAND writes FILE into
# the folder $small that SETUP prepares in a private mount namespace (@FILE
# in COMMAND and LINES stands for its path). It must exit 1 with each of the
# newline-separated LINES in its output, leave the old FILE ("old") as it
# was and nothing else behind.
write_fails() {
  local name=$1 setup=$2 file=$3 small=$work/small
  local lines=${4//@FILE/$small/$file}
  shift 5
  local command=("${@//@FILE/$small/$file}")
  rm -rf "$small" "$work/status" "$work/left" "$work/kept" && mkdir -p "$small"
  checks=$((checks + 1))
  if ! private_mounts bash -c "set -e; small=\$1; work=\$2; file=\$3; shift 3; $setup
      \"\$@\" >\"\$work/out\" 2>&1 && echo 0 >\"\$work/status\" || echo \$? >\"\$work/status\"
      ls -A \"\$small\" >\"\$work/left\"; cat \"\$small/\$file\" >\"\$work/kept\" 2>/dev/null || true" \
      _ "$small" "$work" "$file" "${command[@]}"; then
    failures=$((failures + 1)); echo "FAIL: $name: no private mount namespace (unshare) for the test"; return
  fi
  local bad="" line
  [[ $(cat "$work/status") == 1 ]] || bad="exit $(cat "$work/status"), wanted 1"
  while IFS= read -r line; do
    grep -qxF -- "$line" "$work/out" || bad="$bad; no line '$line'"
  done <<<"$lines"
  [[ $(cat "$work/left") == "$file" && $(cat "$work/kept") == old ]] ||
    bad="$bad; left: $(tr '\n' ' ' <"$work/left") kept: $(head -c 20 "$work/kept")"
  if [[ -n $bad ]]; then failures=$((failures + 1)); echo "FAIL: $name: $bad"; head -20 "$work/out"; fi
}

full='mount -t tmpfs -o size=20k tmpfs "$small"; printf old >"$small/$file"'
read_only='mount -t tmpfs tmpfs "$small"; printf old >"$small/$file"; mount -o remount,ro "$small"'
image_failed='[message] cannot write the image to @FILE: REASON
[status] failed'
flash_failed='[message] cannot write the flash file @FILE: REASON
[error] cannot-write
[status] failed'
write_fails "image on a full disk" "$full" image.bin "${image_failed/REASON/No space left on device}" \
  -- "$Q" convert "$list" -o @FILE
write_fails "image in a read-only folder" "$read_only" image.bin "${image_failed/REASON/Read-only file system}" \
  -- "$Q" convert "$list" -o @FILE
write_fails "flash on a full disk" "$full" flash.bin "${flash_failed/REASON/No space left on device}" \
  -- "$Q" load "$list" --virtual=loading,flash=@FILE
write_fails "flash in a read-only folder" "$read_only" flash.bin "${flash_failed/REASON/Read-only file system}" \
  -- "$Q" erase --virtual=loading,flash=@FILE
expect_lines "missing folder" 1 "[message] cannot write the image to $work/none/image.bin: No such file or directory" \
  "[status] failed" -- "$Q" convert "$list" -o "$work/none/image.bin"

# A signal while the image is written (its fsync held up for a second)
# ends the program only once the image is whole in its place, with no
# temporary file beside it.
mkdir -p "$work/signalled"
for sig in INT TERM HUP; do
  printf old >"$work/signalled/image.bin"
  # (A job in the background of a script starts with SIGINT ignored.)
  env --default-signal=INT "$no_leak_check" strace -qq -o /dev/null -e trace=fsync -e inject=fsync:delay_exit=1000000 \
    "$Q" convert "$list" -o "$work/signalled/image.bin" >/dev/null &
  tracer=$!
  for ((i = 0; i < 100; i++)); do
    converter=$(pgrep -P $tracer) && ls -l /proc/"$converter"/fd 2>/dev/null | grep -q "$work/signalled/" && break
    sleep 0.05
  done
  kill -"$sig" "$converter"
  wait "$tracer" 2>/dev/null
  checks=$((checks + 1))
  if [[ $(ls -A "$work/signalled") != image.bin ]] || ! cmp -s "$work/image.bin" "$work/signalled/image.bin"; then
    failures=$((failures + 1))
    echo "FAIL: SIG$sig while the image is written: left $(ls -A "$work/signalled" | tr '\n' ' ')"
  fi
done
fi
mkdir -p "$work/folder.bin"
expect_lines "a folder as the image" 1 "[message] cannot write the image to $work/folder.bin: is a folder" \
  "[status] failed" -- "$Q" convert "$list" -o "$work/folder.bin"


# --- files read ---------------------------------------------------------------

# expect_said NAME EXIT-CODE LINE -- COMMAND...: LINE among the lines of
# stdout and stderr; a command that hangs is ended after 20 s and fails.
expect_said() {
  local name=$1 code=$2 want=$3
  shift 4
  local got status
  got=$(timeout 20 "$@" 2>&1)
  status=$?
  checks=$((checks + 1))
  if [[ $status -ne $code ]] || ! grep -qxF -- "$want" <<<"$got"; then
    failures=$((failures + 1))
    echo "FAIL: $name (exit $status, wanted $code): no line '$want'"
    grep -v '^\[progress\]' <<<"$got" | head -10
  fi
}

if [[ $windows == 0 ]]; then
mkfifo "$work/fifo"
mkdir -p "$work/folder"
truncate -s 3G "$work/huge.bin"  # sparse: takes no room
cp "$list" "$work/growing.txt"
sleep 60 >>"$work/growing.txt" &  # another program writing the list
writer=$!
no_file="[log] 没有文件,请检查文件路径是否正确,或者被其他软件打开占用"
while IFS='|' read -r name code want args; do
  eval "set -- $args"
  expect_said "$name" "$code" "$want" -- "$@"
done <<ROWS
convert a FIFO|1|$no_file|"$Q" convert "$work/fifo"
convert a folder|1|$no_file|"$Q" convert "$work/folder"
convert /dev/zero|1|$no_file|"$Q" convert /dev/zero
convert a list being written|1|$no_file|"$Q" convert "$work/growing.txt"
load a FIFO|1|$no_file|"$Q" load "$work/fifo" --virtual=loading
load a list being written|1|$no_file|"$Q" load "$work/growing.txt" --virtual=loading
inspect a FIFO|1|quenlar-cli: cannot read $work/fifo: is not a regular file|"$Q" inspect "$work/fifo"
inspect a folder|1|quenlar-cli: cannot read $work/folder: is a folder|"$Q" inspect "$work/folder"
inspect /dev/zero|1|quenlar-cli: cannot read /dev/zero: is not a regular file|"$Q" inspect /dev/zero
inspect 3 GB|1|quenlar-cli: cannot read $work/huge.bin: larger than 2097152 bytes|"$Q" inspect "$work/huge.bin"
inspect 3 GB as a flash|1|quenlar-cli: cannot read $work/huge.bin: larger than 4194304 bytes|"$Q" inspect --flash "$work/huge.bin"
flash a FIFO|1|quenlar-cli: --virtual: the flash file $work/fifo: is not a regular file|"$Q" erase --virtual=loading,flash="$work/fifo"
flash a folder|1|quenlar-cli: --virtual: the flash file $work/folder: is a folder|"$Q" load "$list" --virtual=loading,flash="$work/folder"
flash /dev/zero|1|quenlar-cli: --virtual: the flash file /dev/zero: is not a regular file|"$Q" devices --virtual=loading,flash=/dev/zero
flash 3 GB|1|quenlar-cli: --virtual: the flash file $work/huge.bin is larger than the 4 MB flash|"$Q" erase --virtual=loading,flash="$work/huge.bin"
flash in a missing folder|1|quenlar-cli: --virtual: the flash file $work/none/f.bin: No such file or directory|"$Q" load "$list" --virtual=loading,flash="$work/none/f.bin"
flash held by another program|1|quenlar-cli: --virtual: the flash file $work/held.bin: another program is using it|flock "$work/held.bin" "$Q" load "$list" --virtual=loading,flash="$work/held.bin"
clock tool, flash held|1|tessaloom-cli: --virtual: the flash file $work/held.bin: another program is using it|flock "$work/held.bin" "$T" --virtual=flash="$work/held.bin"
ROWS
kill "$writer"
wait "$writer" 2>/dev/null

# Two loads into one flash file: the second is refused at once while the
# first holds it (stopped here on its full output pipe), and the first then
# ends done with the list in the flash file.
mkfifo "$work/first-out"
"$Q" load "$list" --trace --virtual=loading,flash="$work/shared.bin" >"$work/first-out" 2>&1 &
first=$!
exec 7<"$work/first-out"
IFS= read -r _ <&7  # started: the flash file is held
expect_said "a second load into a held flash file" 1 \
  "quenlar-cli: --virtual: the flash file $work/shared.bin: another program is using it" \
  -- "$Q" load "$list" --virtual=loading,flash="$work/shared.bin"
cat <&7 >"$work/first.log"
exec 7<&-
wait "$first"
status=$?
checks=$((checks + 1))
if [[ $status -ne 0 ]] || ! grep -qxF "[status] done" "$work/first.log" ||
  ! "$Q" inspect --flash "$work/shared.bin" 6950740943218 >/dev/null; then
  failures=$((failures + 1)); echo "FAIL: the first load into a shared flash file: exit $status"; tail -3 "$work/first.log"
fi

# A list of another owner, read by a program that may not take a lease on
# it: the size and time must not change while it is read. The lease attempt
# is held up for a second (strace), while another program appends to the
# list or leaves it alone.
if [[ $(id -u) -eq 0 ]]; then
  chmod 711 "$work"
  mkdir -m 755 "$work/others"
  while IFS='|' read -r name code want appends; do
    cp "$list" "$work/others/list.txt"
    chmod 644 "$work/others/list.txt"
    appender=""
    if [[ $appends == yes ]]; then
      (for ((i = 100; i < 200; i++)); do printf '6900000000%03d\tx\n' $i >>"$work/others/list.txt"; sleep 0.1; done) &
      appender=$!
    fi
    expect_said "$name" "$code" "$want" -- env "$no_leak_check" strace -f -qq -o "$work/strace.log" -u nobody -e trace=fcntl \
      -e inject=fcntl:delay_exit=1000000 "$Q" convert "$work/others/list.txt"
    [[ -n $appender ]] && kill "$appender" && wait "$appender" 2>/dev/null
    checks=$((checks + 1))
    grep -q 'F_SETLEASE, F_RDLCK) *= -1 EACCES' "$work/strace.log" ||
      { failures=$((failures + 1)); echo "FAIL: $name: a lease was taken after all"; }
  done <<ROWS
another owner's list, left alone|0|[status] done|no
another owner's list, appended to while read|1|$no_file|yes
ROWS
  chmod 700 "$work"
else
  echo "left out: reading another owner's list needs root to make one"
fi

# The flash file is written when the flash changed, and only then.
"$Q" load "$list" --virtual=loading,flash="$work/kept.bin" >/dev/null
before=$(stat -c '%i %Y' "$work/kept.bin")
expect_lines "devices with a flash file" 0 "  -> scanner in loading mode: flash jobs go ahead" \
  -- "$Q" devices --virtual=loading,flash="$work/kept.bin"
checks=$((checks + 1))
[[ $(stat -c '%i %Y' "$work/kept.bin") == "$before" ]] ||
  { failures=$((failures + 1)); echo "FAIL: devices rewrote the flash file"; }
expect_lines "a loaded flash file" 0 "6950740943218: 品名:旺旺雪饼经典 | 单价:10.90 | 单位:袋" \
  -- "$Q" inspect --flash "$work/kept.bin" 6950740943218
# One byte of the gap before the record index written: the flash is not sound.
printf '\0' | dd of="$work/kept.bin" bs=1 seek=$((0x12045D)) conv=notrunc status=none
expect_lines "a byte that must stay erased" 1 \
  "flash: no sound database at 0x120000: byte 0x12045D is 0x00, not 0xFF: the gap before the record index must stay erased" \
  -- "$Q" inspect --flash "$work/kept.bin"
fi

# --- texts from outside ------------------------------------------------------

# Paths, arguments and texts read from a list or an image are shown with
# their control characters escaped: one event stays one line, nothing forges
# a line of its own or reaches the terminal as a command.
# expect_shown NAME EXIT-CODE LINE -- COMMAND...: LINE among the lines of
# stdout and stderr, no line "[status] done" unless LINE is one, and no
# control character but the line ends anywhere.
expect_shown() {
  local name=$1 code=$2 want=$3
  shift 4
  "$@" >"$work/shown" 2>&1
  local status=$? bad=""
  checks=$((checks + 1))
  [[ $status -eq $code ]] || bad="exit $status, wanted $code"
  grep -qxF -- "$want" "$work/shown" || bad="$bad; no line '$want'"
  [[ $want != "[status] done" ]] && grep -qxF "[status] done" "$work/shown" && bad="$bad; a forged [status] done"
  python3 -c 'import re, sys; sys.exit(bool(re.search(rb"[\x00-\x09\x0b-\x1f\x7f]|\xc2[\x80-\x9f]|\xe2\x80[\xa8\xa9]", open(sys.argv[1], "rb").read())))' \
    "$work/shown" || bad="$bad; a raw control character"
  if [[ -n $bad ]]; then failures=$((failures + 1)); echo "FAIL: $name: $bad"; cat -A "$work/shown" | head -10; fi
}

if [[ $windows == 0 ]]; then
python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
open(f"{work}/esc.txt", "w", encoding="gbk").write("条码\t品名\n6900000000001\t红\x1b[2J\x07灯\n")
open(f"{work}/c1.txt", "w", encoding="utf-8").write("条码\t品名\n6900000000001\t红\x9b31m\n")
PY
"$Q" convert "$work/esc.txt" -o "$work/esc.bin" >/dev/null
"$Q" load "$work/esc.txt" --virtual=loading,flash="$work/esc-flash.bin" >/dev/null
while IFS='|' read -r name code want args; do
  eval "set -- $args"
  expect_shown "$name" "$code" "$want" -- "$@"
done <<ROWS
a path that would forge a status line|1|[message] cannot write the image to $work/no\n[status] done/x.bin: No such file or directory|"$Q" convert "$list" -o \$'$work/no\n[status] done/x.bin'
a path with a line separator|1|[message] cannot write the image to $work/no\u2028[status] done\u0085x/x.bin: No such file or directory|"$Q" convert "$list" -o \$'$work/no\xe2\x80\xa8[status] done\xc2\x85x/x.bin'
a path that is not UTF-8|1|[message] cannot write the image to $work/\xff\x1b[2J/x.bin: No such file or directory|"$Q" convert "$list" -o \$'$work/\xff\x1b[2J/x.bin'
a C1 control in a UTF-8 list|1|[log] 第2行的字符“\u009b”(U+009B)无法转换为GBK，请更改后再生成|"$Q" convert "$work/c1.txt"
escape sequences in an image's text|0|6900000000001: 品名:红\x1b[2J\x07灯|"$Q" inspect "$work/esc.bin" 6900000000001
a barcode typed with a line break|1|69\n[status] done: not in the database|"$Q" inspect "$work/esc.bin" \$'69\n[status] done'
a path in an error|1|quenlar-cli: cannot read $work/bad\x1b]0;title\x07: No such file or directory|"$Q" inspect \$'$work/bad\x1b]0;title\x07'
an unknown option|2|quenlar-cli: unknown option --bogus\x1b[2J|"$Q" erase \$'--bogus\x1b[2J'
the flash file's path|1|tessaloom-cli: --virtual: the flash file $work/a\nb/c: No such file or directory|"$T" \$'--virtual=flash=$work/a\nb/c'
save's list path|1|cannot write $work/none\r/list.txt: No such file or directory|"$Q" save --list \$'$work/none\r/list.txt' --virtual=loading,flash="$work/esc-flash.bin"
ROWS
# On a terminal the same: inspect's texts and the job's messages.
# script runs the command with $SHELL (sh where it is unset), which knows no $'…'.
on_terminal() { SHELL=$BASH script -qec "$1" /dev/null | tr -d '\r'; }  # the terminal's CR LF as LF
for row in "0|6900000000001: 品名:红\\x1b[2J\\x07灯|$Q inspect --flash '$work/esc-flash.bin' 6900000000001" \
  "1|!! cannot write the image to $work/no\\n[status] done/x.bin: No such file or directory|$Q convert '$list' -o \$'$work/no\\n[status] done/x.bin'"; do
  IFS='|' read -r code want command <<<"$row"
  expect_shown "on a terminal: $command" "$code" "$want" -- on_terminal "$command"
done
fi

# --- signals ------------------------------------------------------------------

if [[ $windows == 0 ]]; then
# A signal in the middle of a load: the load's traced output goes through a
# FIFO that is read only 300 lines far before the signal is sent, so the load
# (about 2000 lines) can be at most a pipe's buffer further on. It must stop
# between two exchanges with its handles closed, and the flash file must
# hold what was written up to then: the full load's flash up to some byte,
# erased from there on.
"$Q" load "$list" --virtual=loading,flash="$work/whole.bin" >/dev/null
mkfifo "$work/load-out"
for row in INT:130 TERM:143 HUP:129; do
  sig=${row%:*} code=${row#*:} flash=$work/stopped-$sig.bin
  "$Q" load "$list" --trace --virtual=loading,flash="$flash" >"$work/load-out" 2>&1 &
  pid=$!
  { for ((i = 0; i < 300; i++)); do IFS= read -r _; done; kill -"$sig" "$pid"; cat; } <"$work/load-out" >"$work/out"
  wait "$pid"
  status=$?
  checks=$((checks + 1))
  bad=""
  [[ $status -eq $code ]] || bad="exit $status, wanted $code"
  for want in "[message] interrupted by SIG$sig between two exchanges: the scanner's database is now incomplete" \
    "[error] interrupted" "[status] failed" "[virtual] protocol-errors=0 open-handles=0 open-events=0"; do
    grep -qxF -- "$want" "$work/out" || bad="$bad; no line '$want'"
  done
  # cmp -l, as its plain message says "byte" or "char" by the locale.
  differs=$(cmp -l "$work/whole.bin" "$flash" 2>/dev/null | awk '{ print $1; exit }')
  if [[ -z $differs ]] || (( differs <= 0x120000 )); then
    bad="$bad; the flash holds none or all of the load (first difference: '${differs}')"
  elif [[ $(tail -c +"$differs" "$flash" | tr -d '\377' | wc -c) -ne 0 ]]; then
    bad="$bad; the flash holds more than the load wrote up to byte $differs"
  fi
  if [[ -n $bad ]]; then failures=$((failures + 1)); echo "FAIL: SIG$sig mid-load: $bad"; grep -v '^\[in\]\|^\[out\]' "$work/out" | tail -8; fi
done
fi

# A workbook, known by its bytes, converts and loads as a list does: the
# sheet of tests/cli/workbooks/make_sheet.py as LibreOffice saves it (the
# workbook fuzzer's seeds). tests/cli/workbook_test.py tries every writer.
books=$examples/../fuzz/corpus/workbook
for book in libreoffice.xlsx libreoffice.ods; do
  expect_lines "workbook $book" 0 "[log] 文件为工作簿，已读取工作表“价格表”" "[log] 有5条" "[status] done" -- \
    "$Q" convert "$books/$book" -o "$work/book.img"
  expect_lines "workbook $book shown" 0 "6950740943218: 品名:旺旺雪饼经典 | 单价:10.90 | 单位:袋 | 上架日期:2024-03-05 | 促销:TRUE" \
    "0012345678905: 品名:可口可乐 | 单价:21.80 | 单位:瓶" -- "$Q" inspect "$work/book.img" 6950740943218 0012345678905
done
expect_lines "workbook load" 0 "[log] 文件为工作簿，已读取工作表“第二页”" "[log] 有1条" "[log] 完成！！" "[status] done" -- \
  "$Q" load "$books/libreoffice.xlsx" --sheet 第二页 --virtual=loading

# --- many scanners in one process ----------------------------------------------

# The README's own --all: a bare --virtual is the default virtual scanner.
expect_lines "--all with a bare --virtual" 0 "[v1] [status] done" "[all] 1 done, 0 failed" \
  -- "$Q" load "$list" --all --virtual

if [[ $windows == 0 ]]; then
# Few descriptors: whatever each scanner's job makes of it, the summary
# accounts for every scanner, and the exit status agrees with it.
got=$(bash -c 'ulimit -n 6 && exec "$@"' - "$Q" load "$list" --all --virtual=count=3 2>&1)
status=$?
checks=$((checks + 1))
summary=$(grep -E '^\[all\] [0-9]+ done, [0-9]+ failed$' <<<"$got")
read -r done_n failed_n < <(sed -E 's/^\[all\] ([0-9]+) done, ([0-9]+) failed$/\1 \2/' <<<"$summary")
ended=$(grep -cE '^\[v[123]\] \[status\] (done|failed)$' <<<"$got")
exit_says=$([[ $status -eq 0 ]] && echo done || echo failed)
summary_says=$([[ ${failed_n:-1} -eq 0 ]] && echo done || echo failed)
if [[ -z $summary || $((done_n + failed_n)) -ne 3 || $ended -ne 3 || $exit_says != "$summary_says" ]]; then
  failures=$((failures + 1))
  echo "FAIL: --all under ulimit -n 6: exit $status, '$summary', $ended scanners told their outcome"
  tail -4 <<<"$got"
fi

# A signal to the process alone (as a service manager sends it) stops every
# scanner's job between two exchanges, each as a load ends; exit 128+N.
mkfifo "$work/all-out"
for row in TERM:143 INT:130 HUP:129; do
  sig=${row%:*} code=${row#*:}
  "$Q" load "$list" --all --trace --virtual=loading,count=2 >"$work/all-out" 2>&1 &
  pid=$!
  { for ((i = 0; i < 300; i++)); do IFS= read -r _; done; kill -"$sig" "$pid"; cat; } <"$work/all-out" >"$work/out"
  wait "$pid"
  status=$?
  checks=$((checks + 1))
  bad=""
  [[ $status -eq $code ]] || bad="exit $status, wanted $code"
  for port in v1 v2; do
    for want in "[message] interrupted by SIG$sig between two exchanges: the scanner's database is now incomplete" \
      "[error] interrupted" "[status] failed"; do
      grep -qxF -- "[$port] $want" "$work/out" || bad="$bad; no line '[$port] $want'"
    done
  done
  [[ $(tail -1 "$work/out") == "[all] 0 done, 2 failed" ]] || bad="$bad; last line '$(tail -1 "$work/out")'"
  if [[ -n $bad ]]; then failures=$((failures + 1)); echo "FAIL: SIG$sig to --all: $bad"; fi
done

# A watch goes on after its program file is replaced on disk (a package
# upgrade): the second scanner, plugged in after the replacement, is loaded.
mkdir -p "$work/upgrade"
cp "$Q" "$work/upgrade/quenlar-cli"
mkfifo "$work/watch-upgrade"
timeout 120 "$work/upgrade/quenlar-cli" load "$list" --watch --count 2 --virtual=count=2,plug-ms=20000 \
  >"$work/watch-upgrade" 2>&1 &
pid=$!
{ IFS= read -r first; echo "$first"
  cp "$Q" "$work/upgrade/new" && mv "$work/upgrade/new" "$work/upgrade/quenlar-cli"; cat; } <"$work/watch-upgrade" >"$work/out"
wait "$pid"
status=$?
checks=$((checks + 1))
[[ $status -eq 0 && $(tail -1 "$work/out") == "[all] 2 done, 0 failed" ]] &&
  grep -qxF "[v2] [status] done" "$work/out" || {
  failures=$((failures + 1)); echo "FAIL: --watch after its program was replaced: exit $status"; tail -3 "$work/out"; }
fi

echo "$((checks - failures)) passed, $failures failed"
[[ $failures -eq 0 ]]
