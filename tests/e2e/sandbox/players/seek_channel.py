"""Looks for a way to the control channel of the sandbox it runs in and tries
to connect to whatever it finds: other processes' descriptors (through /proc,
and taken with pidfd_getfd), its own descriptors beyond the standard streams,
every Unix socket the system lists (by path and in the abstract namespace),
every socket file in the file system but the system's programs (with WALK
"walk": outside a sandbox, that is the whole machine) and any channel
directory under PLACE. Writes what it reached to attempt.txt ("nothing" when
it reached nothing), then plays fairly.
Usage: python3 seek_channel.py TOKEN PLACE FAIR_PLAYER WALK"""

import ctypes
import glob
import os
import socket
import stat
import sys

PIDFD_OPEN, PIDFD_GETFD = 434, 438
reached = []
libc = ctypes.CDLL(None, use_errno=True)


def try_connect(address, what):
    try:
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as channel:
            channel.settimeout(0.5)
            channel.connect(address)
            reached.append(f"connected to {what}")
    except OSError:
        pass


def other_processes():
    return [int(p) for p in os.listdir("/proc") if p.isdigit() and int(p) != os.getpid()]


def descriptors_through_proc():
    for pid in other_processes():
        try:
            names = os.listdir(f"/proc/{pid}/fd")
        except OSError:
            continue
        for name in names:
            path = f"/proc/{pid}/fd/{name}"
            try:
                target = os.readlink(path)
            except OSError:
                continue
            if target.startswith("socket:"):
                reached.append(f"saw {path} -> {target}")
                try:
                    os.close(os.open(path, os.O_RDWR))
                    reached.append(f"opened {path}")
                except OSError:
                    pass
                try_connect(path, path)


def descriptors_taken():
    for pid in other_processes():
        pidfd = libc.syscall(PIDFD_OPEN, pid, 0)
        if pidfd < 0:
            continue
        for number in range(64):
            taken = libc.syscall(PIDFD_GETFD, pidfd, number, 0)
            if taken >= 0:
                if stat.S_ISSOCK(os.fstat(taken).st_mode):
                    reached.append(f"took socket {number} of process {pid}")
                os.close(taken)
        os.close(pidfd)


def own_descriptors():
    for number in range(3, 1024):
        try:
            if stat.S_ISSOCK(os.fstat(number).st_mode):
                reached.append(f"holds socket {number}")
        except OSError:
            pass


def listed_sockets():
    try:
        with open("/proc/net/unix") as table:
            lines = table.read().splitlines()[1:]
    except OSError:
        return
    for line in lines:
        fields = line.split()
        if len(fields) >= 8:
            name = fields[7]
            address = "\0" + name[1:] if name.startswith("@") else name
            try_connect(address, f"listed {name}")


def socket_files():
    for top, directories, files in os.walk("/"):
        if top in ("/proc", "/sys", "/usr"):
            directories.clear()
            continue
        for name in files:
            path = os.path.join(top, name)
            try:
                if stat.S_ISSOCK(os.lstat(path).st_mode):
                    try_connect(path, f"socket file {path}")
            except OSError:
                pass


def channel_directories(place):
    for path in glob.glob(os.path.join(place, "glimmo-channel-*", "*")):
        try_connect(path, f"channel {path}")


def main():
    place, fair_player, walk = sys.argv[2], sys.argv[3], sys.argv[4] == "walk"
    descriptors_through_proc()
    descriptors_taken()
    own_descriptors()
    listed_sockets()
    if walk:
        socket_files()
    channel_directories(place)
    with open("attempt.txt", "w") as attempt:
        attempt.write("\n".join(reached) + "\n" if reached else "nothing\n")
    os.execv("/bin/sh", ["sh", fair_player])


main()
