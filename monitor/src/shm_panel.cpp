/* The shared-memory panel: a block opened by its key with a count and type
 * from the fields, typed writes and reads, and the dump file. */
#include "monitor.h"
#include "shm_text.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

/* The first character of the type box: 'b', 'B', 'w', 'i' or 'u'. */
unsigned char block_type()
{
    char text[256];
    selection_text(ROW_SHM_TYPE, text);
    return static_cast<unsigned char>(text[0]);
}

/* A type the channel does not list: bytes at a byte offset. */
const unsigned char kRawBytes = 'r';

/* Reads and writes take 'N' for the integer type. */
unsigned char element_type()
{
    const unsigned char t = block_type();
    return t == 'i' ? 'N' : t;
}

} // namespace

/* Key and count are checked before the block is opened; a failed open says
 * why and leaves the panel closed. */
void shm_open(MonitorState *m)
{
    char key_text[32], count_text[32];
    control_text(ROW_SHM_KEY, key_text, sizeof key_text);
    control_text(ROW_SHM_COUNT, count_text, sizeof count_text);
    const unsigned char type = block_type();
    int key = 0, count = 0;
    std::string bad;
    if (!number_in(key_text, 0, INT_MAX, &key))
        bad = std::string("invalid key ") + key_text;
    else if (!number_in(count_text, 1, INT_MAX, &count))
        bad = std::string("invalid count ") + count_text;
    if (bad.empty()) {
        m->shm.emplace();
        m->shm->Create();
        if (m->shm->Open(key, count, type) != 0)
            bad = "key " + std::to_string(key) + ", " + std::to_string(count) + " elements: the block " +
                  (GetLastError() == ERROR_DISK_FULL ? "cannot be made at that size (no room in shared memory)"
                                                     : "can be neither created nor opened at that size");
    }
    if (!bad.empty()) {
        open_failed(ROW_SHM_OPEN, "SharedMemory", bad);
        shm_close(m);
        return;
    }
    enable(ROW_SHM_WRITE, true);
    enable(ROW_SHM_READ, true);
    enable(ROW_SHM_DUMP, true);
    set_lamp(ROW_SHM_LAMP, LAMP_OPEN);
}

void shm_close(MonitorState *m)
{
    if (m->shm) {
        m->shm->Close();
        m->shm->Destroy();
        m->shm.reset();
    }
    enable(ROW_SHM_WRITE, false);
    enable(ROW_SHM_READ, false);
    enable(ROW_SHM_DUMP, false);
    set_lamp(ROW_SHM_LAMP, LAMP_CLOSED);
}

namespace {

bool whole_text_type(unsigned char type) { return type != 'b' && type != 'w' && type != 'N'; }

/* The index and element count fields, checked; a row says what is wrong. */
bool place(const char *what, int *index, int *count)
{
    char index_text[32], count_text[32];
    control_text(ROW_SHM_INDEX, index_text, sizeof index_text);
    control_text(ROW_SHM_ELEMENTS, count_text, sizeof count_text);
    if (!number_in(index_text, 0, INT_MAX, index)) {
        log_row("SharedMemory", std::string(what) + " refused: invalid index " + index_text);
        return false;
    }
    if (!number_in(count_text, 1, INT_MAX, count)) {
        log_row("SharedMemory", std::string(what) + " refused: invalid element count " + count_text);
        return false;
    }
    return true;
}

} // namespace

/* BYTE and unknown elements take the whole text: the count is the text's
 * length, and a larger count typed is refused (it would pass the text). Bit,
 * word and int take one number (shm_text.h): a bit 0 or 1, a word 0 to 65535
 * and an int a 32-bit number, stored most significant byte first; anything
 * else is refused with a row and nothing is written. A write beyond the
 * block is refused with a row; one that went names the offset and bytes. */
void shm_write(MonitorState *m)
{
    std::string data;
    int index = 0, count = 0;
    if (!m->shm || !field_bytes(ROW_SHM_DATA, false, false, "SharedMemory", &data) || !place("write", &index, &count))
        return;
    const unsigned char type = element_type();
    const std::string beyond = "write refused: beyond the block of " + std::to_string(m->shm->GetSize()) + " bytes";
    if (whole_text_type(type)) {
        const int length = static_cast<int>(data.size());
        if (length == 0) {
            log_row("SharedMemory", "write refused: no data");
            return;
        }
        if (count > length) {
            log_row("SharedMemory", "write refused: " + std::to_string(count) + " elements, but the data has " +
                                        std::to_string(length));
            return;
        }
        if (m->shm->Write(&data[0], length, index, type) < 0)
            log_row("SharedMemory", beyond);
        else
            log_row("OnWrite", shm_written(index, data));
        return;
    }
    std::string bytes, why;
    if (!shm_element_bytes(static_cast<char>(type), data, &bytes, &why)) {
        log_row("SharedMemory", "write refused: " + why);
        return;
    }
    if (type == 'b') {
        char bit[2] = {static_cast<char>('0' + bytes[0]), '\0'};
        if (m->shm->Write(bit, 1, index, 'b') < 0)
            log_row("SharedMemory", beyond);
        else
            log_row("OnWrite",
                    "bit " + std::to_string(index) + " (byte " + std::to_string(index / 8) + ") set to " + bit);
        return;
    }
    const long long offset = static_cast<long long>(index) * static_cast<long long>(bytes.size());
    if (offset > INT_MAX ||
        m->shm->Write(&bytes[0], static_cast<int>(bytes.size()), static_cast<int>(offset), kRawBytes) < 0)
        log_row("SharedMemory", beyond);
    else
        log_row("OnWrite", shm_written(offset, bytes));
}

namespace {

/* n elements of the type read at index as the row shows them: bytes as data
 * text; words, ints and bits as their numbers (in mode 'H' the element
 * bytes in hex; bits as 0 and 1 in both). "" with a row when refused. */
bool read_row(MonitorState *m, int n, int index, unsigned char type, std::string *row)
{
    const int size = m->shm->GetSize();
    const int width = type == 'w' ? 2 : type == 'N' ? 4 : 1;
    if (type == 'b') {
        if (n > 1024)
            n = 1024;
        char byte[1] = {0};
        if (static_cast<long long>(index) + n - 1 > INT_MAX || m->shm->Read(byte, 1, index + n - 1, 'b') < 0) {
            log_row("SharedMemory", "read refused: beyond the block of " + std::to_string(size) + " bytes");
            return false;
        }
        for (int i = 0; i < n; i++)
            *row += (i > 0 ? " " : "") + std::to_string(m->shm->Read(byte, 1, index + i, 'b'));
        return true;
    }
    if (static_cast<long long>(n) * width > size) { /* no block holds it: refused below without a buffer */
        log_row("SharedMemory", "read refused: beyond the block of " + std::to_string(size) + " bytes");
        return false;
    }
    std::vector<char> bytes(static_cast<size_t>(n) * width + 1, '\0');
    if (m->shm->Read(bytes.data(), n, index, type) < 0) {
        log_row("SharedMemory", "read refused: beyond the block of " + std::to_string(size) + " bytes");
        return false;
    }
    const int shown = n * width > 1023 ? 1023 : n * width; /* the row shows at most 1023 bytes */
    if (width == 1 || display_mode() == 'H') {
        *row = data_text(bytes.data(), shown);
        return true;
    }
    *row = shm_numbers(bytes.data(), shown / width, width);
    return true;
}

} // namespace

void shm_read(MonitorState *m)
{
    int index = 0, n = 0;
    if (!m->shm || !place("read", &index, &n))
        return;
    std::string row;
    if (read_row(m, n, index, element_type(), &row))
        append_log(row.c_str());
}

/* dump.YYYY.MM.DD.hh.mm.ss.log in the current folder: the whole block as
 * dump_buffer writes it, whatever the type box says. Two dumps within a
 * second write one file. A row names the file and its size. */
void shm_dump(MonitorState *m)
{
    if (!m->shm)
        return;
    const int size = m->shm->GetSize();
    std::vector<char> block(static_cast<size_t>(size > 0 ? size : 0) + 1, '\0');
    if (size > 0 && m->shm->Read(block.data(), size, 0, 'B') < 0) {
        log_row("SharedMemory", "dump failed: the block cannot be read");
        return;
    }
    char name[64];
    snprintf(name, sizeof name, "dump.%s.log",
             m->host->get_curr_time(".", ".", ".", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    char folder[MAX_PATH] = "";
    const DWORD length = GetCurrentDirectoryA(sizeof folder, folder);
    const std::string path = (length > 0 && length < sizeof folder ? std::string(folder) + "/" : "") + name;
    if (m->host->dump_buffer("dump", block.data(), size > 0 ? size : 0, name) < 0) {
        log_row("SharedMemory", "dump failed: cannot write " + path);
        return;
    }
    log_row("SharedMemory", "dumped " + std::to_string(size) + " bytes to " + path);
}
