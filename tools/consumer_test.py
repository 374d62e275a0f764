#!/usr/bin/env python3
"""consumer_test.py BUILD_DIR SOURCE_DIR [CXX_FLAGS]: installs the build into a
temporary prefix, builds examples/ against the installed package as another
project would, and checks the examples: the echo server echoes, and
fetch_jpegs saves the images of a multipart stream (the test peer's http-multipart)
byte-identical. Exit 0 when both do."""
import os
import shutil
import socket
import subprocess
import sys
import tempfile


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)


def fetch_jpegs(build, source, work):
    images = [os.path.join(source, "examples", "data", "frame%d.jpg" % i) for i in (1, 2, 3)]
    peer = subprocess.Popen([os.path.join(build, "out", "peer"), "http-multipart"] + images,
                            stdout=subprocess.PIPE, text=True)
    try:
        port = peer.stdout.readline().strip()
        out = os.path.join(work, "images")
        os.mkdir(out)
        fetch = subprocess.run([os.path.join(work, "build", "fetch_jpegs"), "http://127.0.0.1:%s/video" % port,
                                str(len(images)), out], cwd=work, timeout=60, stdout=subprocess.PIPE, text=True)
        if fetch.returncode != 0:
            print("fetch_jpegs exit %d: %s" % (fetch.returncode, fetch.stdout))
            return 1
        for i, image in enumerate(images, 1):
            with open(image, "rb") as want, open(os.path.join(out, "image-%d.jpg" % i), "rb") as got:
                if want.read() != got.read():
                    print("image %d differs" % i)
                    return 1
        return 0
    finally:
        peer.kill()
        peer.wait()


def main():
    build, source = sys.argv[1], sys.argv[2]
    flags = sys.argv[3] if len(sys.argv) > 3 else ""
    work = tempfile.mkdtemp(prefix="tvconsumer-")
    server = None
    try:
        prefix = os.path.join(work, "prefix")
        run("cmake", "--install", build, "--prefix", prefix)
        run("cmake", "-S", os.path.join(source, "examples"), "-B", os.path.join(work, "build"), "-G", "Ninja",
            "-DCMAKE_PREFIX_PATH=" + prefix, "-DCMAKE_CXX_FLAGS=" + flags)
        run("cmake", "--build", os.path.join(work, "build"))
        # The port stays held (bound with address reuse, not listening) until
        # the test ends; the server's own bind reuses it.
        hold = socket.socket()
        hold.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        hold.bind(("127.0.0.1", 0))
        port = hold.getsockname()[1]
        server = subprocess.Popen([os.path.join(work, "build", "echo_server"), str(port)], cwd=work,
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        line = server.stdout.readline()
        if not line.startswith("listening"):
            print("echo_server said: %r" % line)
            return 1
        client = socket.create_connection(("127.0.0.1", port), timeout=10)
        client.sendall(b"ping")
        got = b""
        while len(got) < 4:
            chunk = client.recv(4 - len(got))
            if not chunk:
                break
            got += chunk
        client.close()
        server.stdin.write("\n")
        server.stdin.flush()
        if server.wait(timeout=30) != 0 or got != b"ping":
            print("echoed %r, exit %r" % (got, server.returncode))
            return 1
        return fetch_jpegs(build, source, work)
    finally:
        if server is not None and server.poll() is None:
            server.kill()
            server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
