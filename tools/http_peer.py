#!/usr/bin/env python3
"""An HTTP server for the tests (Python's standard library only), on
127.0.0.1 with a port the kernel picks, serving one connection.

http_peer.py record [HEX]
        print the port; accept; read one request (up to the blank line and
        its Content-Length body) and print "request HEX" of its exact bytes,
        or "none" when nothing came within a second; then send the answer
        HEX (default: a short HTTP answer) in two pieces, a tenth of a second
        apart, and close; print "done"
http_peer.py multipart FILE...
        print the port; accept; read the request; answer with a
        multipart/x-mixed-replace stream of the files as image/jpeg parts in
        pieces of 97 bytes, then one more part header (so that the last image
        is complete for a reader that ends a part at the next header);
        close; print "done"
"""
import socket
import sys
import time


def listening():
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.bind(("127.0.0.1", 0))
    s.listen(1)
    print(s.getsockname()[1], flush=True)
    return s


def read_request(c):
    c.settimeout(1.0)
    data = b""
    try:
        while b"\r\n\r\n" not in data:
            chunk = c.recv(4096)
            if not chunk:
                return data
            data += chunk
        head, _, body = data.partition(b"\r\n\r\n")
        length = 0
        for line in head.split(b"\r\n"):
            if line.lower().startswith(b"content-length:"):
                length = int(line.split(b":", 1)[1])
        while len(body) < length:
            chunk = c.recv(4096)
            if not chunk:
                break
            body += chunk
            data += chunk
    except socket.timeout:
        pass
    return data


def main(argv):
    server = listening()
    c, _ = server.accept()
    if argv[1] == "record":
        request = read_request(c)
        print("request " + request.hex() if request else "none", flush=True)
        answer = bytes.fromhex(argv[2]) if len(argv) > 2 else b"HTTP/1.0 200 OK\r\n\r\nhello"
        half = len(answer) // 2
        c.sendall(answer[:half])
        time.sleep(0.1)
        c.sendall(answer[half:])
    elif argv[1] == "multipart":
        read_request(c)
        stream = b"HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=frame\r\n\r\n"
        for name in argv[2:]:
            with open(name, "rb") as f:
                image = f.read()
            stream += b"--frame\r\nContent-Type: image/jpeg\r\nContent-Length: %d\r\n\r\n" % len(image)
            stream += image + b"\r\n"
        stream += b"--frame\r\nContent-Type: image/jpeg\r\n\r\n"
        for at in range(0, len(stream), 97):
            c.sendall(stream[at:at + 97])
            time.sleep(0.002)
    time.sleep(0.2)
    c.close()
    print("done", flush=True)


if __name__ == "__main__":
    main(sys.argv)
