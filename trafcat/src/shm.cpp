/* trafcat shm: one shared-memory block through cSHM: read, write, dump or
 * watch it. */
#include "trafcat.h"

#include "facade.h"
#include "shm_text.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

const unsigned char kRawBytes = 'r'; /* a type the channel does not list: bytes at a byte offset */

// 'w' elements take 2 bytes, 'N' 4, any other type 1; five 'w' elements need 10 bytes.
int width_of(char type) { return type == 'w' ? 2 : type == 'N' ? 4 : 1; }

/* Bytes as text, words and ints as their numbers, bits as 0 and 1. */
Event read_event(cSHM *shm, const ShmCommand &s, std::vector<char> *bytes, std::string *why)
{
    Event e{"shm", "OnRead"};
    // Bits are read one per call at index, index+1 and so on, and joined with spaces, "1 0 1" for
    // three; the first failing read refuses the whole command.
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
    // The product is taken in long long so a large element count cannot overflow int; an index
    // past the end is left to Read's own refusal.
    if (static_cast<long long>(s.elements) * width > shm->GetSize()) {
        *why = "beyond the block of " + std::to_string(shm->GetSize()) + " bytes";
        return e;
    }
    bytes->assign(static_cast<size_t>(s.elements) * width + 1, '\0');
    if (shm->Read(bytes->data(), s.elements, s.index, s.type) < 0) {
        *why = "beyond the block of " + std::to_string(shm->GetSize()) + " bytes";
        return e;
    }
    // Byte elements go out as data, so --hex and --json apply to them; words and ints become text
    // through shm_numbers.
    if (width == 1) {
        e.data = bytes->data();
        e.length = s.elements;
        return e;
    }
    e.text = shm_numbers(bytes->data(), s.elements, width);
    return e;
}

/* The value written (checked by the caller with shm_element_bytes): a byte
 * element's whole text, a bit's 0 or 1, a word's or an int's bytes (most
 * significant first) as raw bytes at the element's place. The bytes and
 * their offset for the row, -1 when refused. */
int write_value(cSHM *shm, const ShmCommand &s, std::string *bytes, long long *offset)
{
    std::string text = s.value, why;
    if (s.type == 'B') {
        *bytes = text;
        *offset = s.index;
        return shm->Write(&text[0], static_cast<int>(text.size()), s.index, 'B');
    }
    shm_element_bytes(s.type, text, bytes, &why);
    // A bit's row offset is the byte holding it: bit 13 lies in byte 13 / 8 = 1.
    if (s.type == 'b') {
        char bit[2] = {static_cast<char>('0' + (*bytes)[0]), '\0'};
        *offset = s.index / 8;
        return shm->Write(bit, 1, s.index, 'b');
    }
    *offset = static_cast<long long>(s.index) * static_cast<long long>(bytes->size());
    if (*offset > 0x7FFFFFFF)
        return -1; /* its byte offset would not fit */
    return shm->Write(&(*bytes)[0], static_cast<int>(bytes->size()), static_cast<int>(*offset), kRawBytes);
}

int watch(cSHM *shm, const Common &c, Output *out)
{
    const int size = shm->GetSize();
    std::vector<char> before(static_cast<size_t>(size) + 1, '\0'), now(before);
    shm->Read(before.data(), size, 0, 'B');
    std::atomic<bool> done{false};
    // Every 50 ms the block is read again, and each run of consecutive changed bytes becomes one
    // OnChange event: bytes 4 to 6 changed give index 4, length 3. event() formats the line before
    // it returns, so now can be overwritten on the next pass.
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
            // The new snapshot becomes the base, so a byte that stays changed is reported once.
            before = now;
        }
    });
    // Blocks until the run ends; done then stops the poller, and join ensures it no longer touches
    // shm or out before the block is closed.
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
        fprintf(stderr, "trafcat: cannot open the block of key %d, %d elements: the block %s\n", s.key, s.count,
                GetLastError() == ERROR_DISK_FULL ? "cannot be made at that size (no room in shared memory)"
                                                  : "can be neither made nor found at that size");
        shm.Destroy();
        return 1;
    }
    int rc = 0;
    std::string why;
    if (s.what == ShmCommand::WRITE) {
        std::string bytes;
        long long offset = 0;
        if (write_value(&shm, s, &bytes, &offset) < 0) {
            fprintf(stderr, "trafcat: write refused: beyond the block of %d bytes\n", shm.GetSize());
            rc = 1;
        } else {
            Event e{"shm", "OnWrite"};
            // A bit's row names its byte, "bit 13 (byte 1) set to 1"; other types go through
            // shm_written with the offset write_value returned.
            e.text = s.type == 'b' ? "bit " + std::to_string(s.index) + " (byte " + std::to_string(offset) +
                                         ") set to " + std::string(1, static_cast<char>('0' + bytes[0]))
                                   : shm_written(offset, bytes);
            out.event(e);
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
        // Saved at once, since the Read and fwrite after it may change errno.
        const int open_error = errno;
        const bool read = shm.Read(block.data(), size, 0, 'B') >= 0;
        // Writing is skipped when the file did not open or the block could not be read; closed
        // counts as true when there was no file, so the message picks the open error, the read
        // failure, or errno as fwrite or fclose left it, in that order.
        const bool written = f != nullptr && read && fwrite(block.data(), 1, size, f) == static_cast<size_t>(size);
        const bool closed = f == nullptr || fclose(f) == 0;
        if (f == nullptr || !closed || !written) {
            fprintf(stderr, "trafcat: cannot dump the block to %s: %s\n", s.dump_file.c_str(),
                    f == nullptr ? strerror(open_error)
                    : !read      ? "the block cannot be read"
                                 : strerror(errno));
            rc = 1;
        } else {
            fprintf(stderr, "trafcat: dumped %d bytes to %s\n", size, s.dump_file.c_str());
        }
    } else {
        fprintf(stderr, "trafcat: shm %d open\n", s.key); /* it holds the block from now on */
        rc = watch(&shm, c, &out);
    }
    shm.Close();
    shm.Destroy();
    // Rows queued by the command or the poller are written before the exit code is returned.
    out.drain();
    return rc;
}
