#!/usr/bin/env python3
"""A raw Ethernet peer for the capture tests (Python's standard library only,
run as root, usually inside the test's network namespace).

frame_peer.py send IFACE HEX [COUNT]
        send the frame HEX on IFACE COUNT times (default 1), print "sent"
frame_peer.py recv IFACE ETHERTYPE SECONDS [MAX]
        print "ready", then the hex text of each frame of type ETHERTYPE
        (hex, e.g. 88b5) seen on IFACE until SECONDS pass or MAX frames
        came, then "done"
frame_peer.py count IFACE ETHERTYPE SECONDS
        print "ready", then after SECONDS the number of frames of that type
        and the set of their lengths, as "N len1,len2"
frame_peer.py flood IFACE HEX SECONDS
        send the frame HEX as fast as possible for SECONDS, print the count
frame_peer.py pace IFACE HEX COUNT RATE
        send the frame HEX COUNT times, RATE a second, print the count sent
"""
import socket
import sys
import time

ETH_P_ALL = 0x0003


def opened(iface):
    s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(ETH_P_ALL))
    s.bind((iface, 0))
    return s


def frames_of(s, ethertype, seconds):
    end = time.monotonic() + seconds
    while True:
        left = end - time.monotonic()
        if left <= 0:
            return
        s.settimeout(left)
        try:
            data, addr = s.recvfrom(65536)
        except socket.timeout:
            return
        if addr[2] == socket.PACKET_OUTGOING:
            continue
        if len(data) >= 14 and data[12:14] == ethertype:
            yield data


def sent(s, frame):
    """1 when the frame went out, 0 when the kernel refused it (a full queue)."""
    try:
        s.send(frame)
        return 1
    except OSError:
        return 0


def main(argv):
    cmd, iface = argv[1], argv[2]
    if cmd == "send":
        frame = bytes.fromhex(argv[3])
        count = int(argv[4]) if len(argv) > 4 else 1
        s = opened(iface)
        for _ in range(count):
            s.send(frame)
        print("sent", flush=True)
    elif cmd == "recv":
        ethertype = bytes.fromhex(argv[3])
        seconds = float(argv[4])
        most = int(argv[5]) if len(argv) > 5 else 1 << 30
        s = opened(iface)
        print("ready", flush=True)
        n = 0
        for data in frames_of(s, ethertype, seconds):
            print(data.hex(), flush=True)
            n += 1
            if n >= most:
                break
        print("done", flush=True)
    elif cmd == "count":
        ethertype = bytes.fromhex(argv[3])
        s = opened(iface)
        print("ready", flush=True)
        lengths = [len(d) for d in frames_of(s, ethertype, float(argv[4]))]
        print(len(lengths), ",".join(str(n) for n in sorted(set(lengths))) or "-", flush=True)
    elif cmd == "flood":
        frame = bytes.fromhex(argv[3])
        end = time.monotonic() + float(argv[4])
        s = opened(iface)
        n = 0
        while time.monotonic() < end:
            n += sum(sent(s, frame) for _ in range(100))
        print(n, flush=True)
    elif cmd == "pace":
        frame = bytes.fromhex(argv[3])
        count, rate = int(argv[4]), float(argv[5])
        s = opened(iface)
        start, n = time.monotonic(), 0
        for i in range(count):
            while time.monotonic() - start < i / rate:
                pass
            n += sent(s, frame)
        print(n, flush=True)
    else:
        sys.exit("unknown command " + cmd)


if __name__ == "__main__":
    main(sys.argv)
