/* trafcat in a pipe against socat: 50 MB of random bytes from a file through
 * a TCP client (`trafcat socket client tcp ... < FILE` and `socat -u FILE
 * TCP:...`) to a receiver of the benchmark's own, which counts the bytes and
 * checks them. Prints the wall time, the throughput, whether every byte
 * arrived unchanged, and the ratio of trafcat to socat, over the whole run
 * and from the first byte on (the channel's start pause left out). Run from
 * the build:
 * bench/pipe_bench. */
#include "bench_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>
#include <string>
#include <thread>

namespace {

const size_t kBytes = 50u << 20;

uint64_t fnv1a(uint64_t h, const char *data, size_t n)
{
    for (size_t i = 0; i < n; i++)
        h = (h ^ static_cast<unsigned char>(data[i])) * 1099511628211ull;
    return h;
}

struct Result {
    double seconds = 0;  /* from the command's start to the end of the data */
    double transfer = 0; /* from the first byte to the last */
    size_t bytes = 0;
    uint64_t sum = 0;
    int status = -1;
};

/* Runs command (with PORT replaced by a listener's port) and receives what
 * it sends until it closes. */
Result run(const std::string &command)
{
    Result r;
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr *>(&a), &length) != 0) {
        perror("pipe_bench: listener");
        exit(1);
    }
    std::string line = command;
    line.replace(line.find("PORT"), 4, std::to_string(ntohs(a.sin_port)));
    const double start = now_s();
    std::thread tool([&] { r.status = system(line.c_str()); });
    const int c = accept(listener, nullptr, nullptr);
    r.sum = 1469598103934665603ull;
    std::string buffer(1 << 16, '\0');
    double first = 0;
    for (ssize_t n; c >= 0 && (n = recv(c, &buffer[0], buffer.size(), 0)) > 0;) {
        if (r.bytes == 0)
            first = now_s();
        r.sum = fnv1a(r.sum, buffer.data(), static_cast<size_t>(n));
        r.bytes += static_cast<size_t>(n);
    }
    const double last = now_s();
    tool.join();
    r.seconds = last - start;
    r.transfer = last - first;
    close(c);
    close(listener);
    return r;
}

} // namespace

int main()
{
    const std::string file = "/tmp/pipe_bench-" + std::to_string(getpid());
    std::string data(kBytes, '\0');
    std::mt19937_64 random(42);
    for (size_t i = 0; i + 8 <= data.size(); i += 8) {
        const uint64_t v = random();
        memcpy(&data[i], &v, 8);
    }
    FILE *f = fopen(file.c_str(), "wb");
    if (f == nullptr || fwrite(data.data(), 1, data.size(), f) != data.size() || fclose(f) != 0) {
        perror("pipe_bench: the data file");
        return 1;
    }
    const uint64_t sum = fnv1a(1469598103934665603ull, data.data(), data.size());
    const Result socat = run("socat -u " + file + " TCP:127.0.0.1:PORT");
    const Result trafcat =
        run(TV_OUT "/trafcat socket client tcp 127.0.0.1:PORT --linger 0 < " + file + " > /dev/null 2>&1");
    unlink(file.c_str());
    printf("50 MB of random bytes from a file through a TCP client (trafcat, and socat as the baseline)\n");
    printf("trafcat: %zu bytes %s, exit %d; socat: %zu bytes %s, exit %d\n", trafcat.bytes,
           trafcat.bytes == data.size() && trafcat.sum == sum ? "unchanged" : "CHANGED", trafcat.status, socat.bytes,
           socat.bytes == data.size() && socat.sum == sum ? "unchanged" : "CHANGED", socat.status);
    row("time", "s", trafcat.seconds, socat.seconds);
    row("throughput", "MB/s", trafcat.bytes / 1e6 / trafcat.seconds, socat.bytes / 1e6 / socat.seconds);
    printf("(trafcat's time holds the socket channel's 200 ms start pause; from the first byte on:)\n");
    row("transfer", "MB/s", trafcat.bytes / 1e6 / trafcat.transfer, socat.bytes / 1e6 / socat.transfer);
    return 0;
}
