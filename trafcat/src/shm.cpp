/* trafcat shm: one shared-memory block through cSHM: read, write, dump or
 * watch it. */
#include "trafcat.h"

#include "facade.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

const unsigned char kRawBytes = 'r'; /* a type the channel does not list: bytes at a byte offset */

int width_of(char type) { return type == 'w' ? 2 : type == 'N' ? 4 : 1; }

/* Bytes as text, words and ints as their numbers, bits as 0 and 1. */
Event read_event(cSHM *shm, const ShmCommand &s, std::vector<char> *bytes, std::string *why)
{
    Event e{"shm", "OnRead"};
    if (s.type == 'b') {
        char byte[1] = {0};
        std::string bits;
        for (int i = 0; i < s.elements; i++) {
            const int bit = shm->Read(byte, 1, s.index + i, 'b');
            if (bit < 0) {
                *why = "beyond the block of " + std::to_string(shm->GetSize()) + " bytes";
                return e;
            }
            bits += (i > 0 ? " " : "") + std::to_string(bit);
        }
        e.text = bits;
        return e;
    }
    const int width = width_of(s.type);
    if (static_cast<long long>(s.elements) * width > shm->GetSize()) {
        *why = "beyond the block of " + std::to_string(shm->GetSize()) + " bytes";
        return e;
    }
    bytes->assign(static_cast<size_t>(s.elements) * width + 1, '\0');
    if (shm->Read(bytes->data(), s.elements, s.index, s.type) < 0) {
        *why = "beyond the block of " + std::to_string(shm->GetSize()) + " bytes";
        return e;
    }
    if (width == 1) {
        e.data = bytes->data();
        e.length = s.elements;
        return e;
    }
    for (int i = 0; i < s.elements; i++) {
        const unsigned char *b = reinterpret_cast<const unsigned char *>(bytes->data() + i * width);
        const long long v =
            width == 2 ? (b[0] << 8 | b[1])
                       : static_cast<int32_t>(static_cast<uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3]);
        e.text += (i > 0 ? " " : "") + std::to_string(v);
    }
    return e;
}

/* The value written (checked by the caller): the channel takes a byte
 * element's whole text and a bit's or an int's number as text; a word it
 * would take as two characters, so its two bytes (most significant first)
 * go in as raw bytes at the word's place. */
int write_value(cSHM *shm, const ShmCommand &s)
{
    std::string text = s.value;
    if (s.type == 'B')
        return shm->Write(&text[0], static_cast<int>(text.size()), s.index, 'B');
    if (s.type != 'w')
        return shm->Write(&text[0], 1, s.index, s.type);
    const long v = strtol(text.c_str(), nullptr, 10);
    char word[2] = {static_cast<char>(v >> 8), static_cast<char>(v)};
    if (s.index > 0x3FFFFFFF)
        return -1; /* its byte offset would not fit */
    return shm->Write(word, 2, 2 * s.index, kRawBytes);
}

int watch(cSHM *shm, const Common &c, Output *out)
{
    const int size = shm->GetSize();
    std::vector<char> before(static_cast<size_t>(size) + 1, '\0'), now(before);
    shm->Read(before.data(), size, 0, 'B');
    std::atomic<bool> done{false};
    std::thread poller([&] {
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            shm->Read(now.data(), size, 0, 'B');
            for (int i = 0; i < size;) { /* each changed run of bytes: its index and bytes */
                if (now[i] == before[i]) {
                    i++;
                    continue;
                }
                int end = i;
                while (end < size && now[end] != before[end])
                    end++;
                Event e{"shm", "OnChange"};
                e.data = now.data() + i;
                e.length = end - i;
                e.index = i;
                out->event(e);
                i = end;
            }
            before = now;
        }
    });
    wait_for_end(c, out);
    done = true;
    poller.join();
    return 0;
}

} // namespace

int run_shm(const Common &c, const ShmCommand &s)
{
    static Output out(stdout, c.format, c.count); /* lives until the process ends (see run_socket) */
    static cSHM shm;
    if (shm.Create() != 0) {
        fprintf(stderr, "trafcat: the shared-memory component cannot be loaded (relaykit, conduit)\n");
        return 1;
    }
    if (shm.Open(s.key, s.count, s.type) != 0) {
        fprintf(stderr,
                "trafcat: cannot open the block of key %d, %d elements: the block can be neither made nor "
                "found at that size\n",
                s.key, s.count);
        shm.Destroy();
        return 1;
    }
    int rc = 0;
    std::string why;
    if (s.what == ShmCommand::WRITE) {
        if (write_value(&shm, s) < 0) {
            fprintf(stderr, "trafcat: write refused: beyond the block of %d bytes\n", shm.GetSize());
            rc = 1;
        }
    } else if (s.what == ShmCommand::READ) {
        std::vector<char> bytes;
        Event e = read_event(&shm, s, &bytes, &why);
        if (!why.empty()) {
            fprintf(stderr, "trafcat: read refused: %s\n", why.c_str());
            rc = 1;
        } else {
            out.event(e);
        }
    } else if (s.what == ShmCommand::DUMP) {
        const int size = shm.GetSize();
        std::vector<char> block(static_cast<size_t>(size) + 1, '\0');
        FILE *f = fopen(s.dump_file.c_str(), "wb");
        const bool read = shm.Read(block.data(), size, 0, 'B') >= 0;
        const bool written = f != nullptr && read && fwrite(block.data(), 1, size, f) == static_cast<size_t>(size);
        if (f == nullptr || fclose(f) != 0 || !written) {
            fprintf(stderr, "trafcat: cannot dump the block to %s\n", s.dump_file.c_str());
            rc = 1;
        } else {
            fprintf(stderr, "trafcat: dumped %d bytes to %s\n", size, s.dump_file.c_str());
        }
    } else {
        rc = watch(&shm, c, &out);
    }
    shm.Close();
    shm.Destroy();
    out.drain();
    return rc;
}
