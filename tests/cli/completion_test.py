#!/usr/bin/env python3
"""The bash completions as a user meets them: an interactive bash in a
terminal, a line typed with real Tab keys, then Enter. The command is a shell
function that prints the words it was given, so each row shows exactly what
the completion made of the line.
    completion_test.py COMPLETIONS_DIR            sources DIR/PROGRAM
    completion_test.py --loader FILE DATA_DIR     sources bash-completion's FILE only:
        the completions are found as a user's shell finds them, on first use
        under DATA_DIR/bash-completion/completions (XDG_DATA_DIRS)"""
import os
import pty
import select
import sys
import tempfile
import time

if sys.argv[1] == "--loader":
    loader, data_dir = sys.argv[2], os.path.abspath(sys.argv[3])
    completions = None
else:
    loader, data_dir = None, None
    completions = os.path.abspath(sys.argv[1])

# (typed, with \t for Tab; the words the program then receives)
ROWS = [
    ("quenlar-cli con\t", ["convert"]),
    ("quenlar-cli de\t", ["devices"]),
    ("quenlar-cli convert --no\t", ["convert", "--no-check13"]),
    ("quenlar-cli convert --out\tout.bin", ["convert", "--output", "out.bin"]),
    ("quenlar-cli convert -o pri\t", ["convert", "-o", "price list.txt"]),
    ("quenlar-cli convert pri\t", ["convert", "price list.txt"]),
    ("quenlar-cli inspect --fl\t", ["inspect", "--flash"]),
    ("quenlar-cli load --dev\t", ["load", "--device"]),
    ("quenlar-cli load --virtual=lo\t", ["load", "--virtual=loading"]),
    ("quenlar-cli load --virtual=loading,mu\t3", ["load", "--virtual=loading,mute-after=3"]),
    # After the first item the identities are no longer offered.
    ("quenlar-cli load --virtual=normal,no\t", ["load", "--virtual=normal,no-return"]),
    ("quenlar-cli erase --virtual=direct,fl\tx.bin", ["erase", "--virtual=direct,flash=x.bin"]),
    # A whole item is followed by no space: the list goes on after a comma.
    ("quenlar-cli load --virtual=lo\t,realt\t,lat\t5", ["load", "--virtual=loading,realtime,latency=5"]),
    ("quenlar-cli load --virtual=loading,no-ret\t,tr\t", ["load", "--virtual=loading,no-return,trace"]),
    # The values of an option that takes one of a few, in both spellings.
    ("quenlar-cli convert --encoding g\t\tk\t", ["convert", "--encoding", "gbk"]),
    ("quenlar-cli convert --separator s\t", ["convert", "--separator", "semicolon"]),
    ("quenlar-cli verify --encoding u\t16 pri\t", ["verify", "--encoding", "utf-16", "price list.txt"]),
    ("quenlar-cli load --encoding=a\t", ["load", "--encoding=auto"]),
    # A flag the command does not take is not offered.
    ("quenlar-cli erase --no\t", ["erase", "--no"]),
    ("quenlar-cli --vers\t", ["--version"]),
    ("tessaloom-cli --virtual=direct,cl\t2024-03-05T14:07:09",
     ["--virtual=direct,clock=2024-03-05T14:07:09"]),
    ("tessaloom-cli --vers\t", ["--version"]),
]


def main():
    work = tempfile.mkdtemp()
    open(os.path.join(work, "price list.txt"), "w").close()
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(work)
        env = {"PATH": "/usr/bin:/bin", "TERM": "dumb", "HOME": work, "INPUTRC": "/dev/null"}
        if data_dir:
            env["XDG_DATA_DIRS"] = data_dir
        os.execve("/bin/bash", ["bash", "--norc", "--noprofile", "-i"], env)
    buffer = b""

    def read_until(marker, timeout=60):
        nonlocal buffer
        deadline = time.monotonic() + timeout
        while marker not in buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError(f"no {marker!r} in {buffer[-400:]!r}")
            if select.select([fd], [], [], left)[0]:
                buffer += os.read(fd, 4096)
        found, buffer = buffer.split(marker, 1)
        return found

    def send(text):
        os.write(fd, text.encode())

    # Each line is typed once the prompt shows, when bash is reading keys.
    prompt = b"ready> "
    send("PS1='ready''> '\n")
    read_until(prompt)
    if loader:
        send(f"source {loader}\n")
        read_until(prompt)
    for program in ("quenlar-cli", "tessaloom-cli"):
        if completions:
            send(f"source {completions}/{program}\n")
            read_until(prompt)
        send(f"{program}() {{ printf 'W<%s>' \"$@\"; printf 'END%s\\n' .; }}\n")
        read_until(prompt)

    failures = 0
    for typed, want in ROWS:
        send(typed + "\n")
        # END. only appears in the output: the typed line holds "END%s".
        out = read_until(b"END.").decode("utf-8", "replace")
        read_until(prompt)
        got = out[out.rfind("\n") + 1:] if "\n" in out else out
        words = [w[:-1] for w in got.split("W<")[1:]]
        if words != want:
            failures += 1
            print(f"FAIL: {typed!r}: got {words}, wanted {want}")
    send("exit\n")
    os.waitpid(pid, 0)
    print(f"{len(ROWS) - failures} of {len(ROWS)} completions as expected")
    return 1 if failures else 0


sys.exit(main())
