/* The shared-memory panel: a block opened by its key with a count and type
 * from the fields, typed writes and reads, and the dump file. */
#include "monitor.h"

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

/* Reads and writes take 'N' for the integer type. */
unsigned char element_type()
{
    const unsigned char t = block_type();
    return t == 'i' ? 'N' : t;
}

} // namespace

void shm_open(MonitorState *m)
{
    const int key = field_number(ROW_SHM_KEY), count = field_number(ROW_SHM_COUNT);
    const unsigned char type = block_type();
    m->shm = new cSHM;
    m->shm->Create();
    m->shm->Open(key, count, type);
    enable(ROW_SHM_WRITE, true);
    enable(ROW_SHM_READ, true);
    enable(ROW_SHM_DUMP, true);
    set_lamp(ROW_SHM_LAMP, LAMP_OPEN);
}

void shm_close(MonitorState *m)
{
    if (m->shm != nullptr) {
        m->shm->Close();
        m->shm->Destroy();
        delete m->shm;
        m->shm = nullptr;
    }
    enable(ROW_SHM_WRITE, false);
    enable(ROW_SHM_READ, false);
    enable(ROW_SHM_DUMP, false);
    set_lamp(ROW_SHM_LAMP, LAMP_CLOSED);
}

/* Bytes and raw elements are copied from the data field's buffer, element
 * count bytes of it: a count beyond the buffer is refused (nothing written),
 * and the bytes after the typed text are zeros. Bits, words and integers
 * take one element from the text whatever the count. */
void shm_write(MonitorState *m)
{
    char data[1024];
    memset(data, 0, sizeof data);
    control_text(ROW_SHM_DATA, data, sizeof data);
    const int count = field_number(ROW_SHM_ELEMENTS);
    const unsigned char type = element_type();
    const bool copies_count = type != 'b' && type != 'w' && type != 'N';
    if (m->shm == nullptr || (copies_count && count > static_cast<int>(sizeof data)))
        return;
    m->shm->Write(data, count, field_number(ROW_SHM_INDEX), type);
}

/* The row shows at most the first 1023 bytes. The read goes to a buffer of
 * the block's size (any read the block can hold fits it; one it cannot is
 * refused by the channel and leaves the row empty), then is cut for the
 * row's 1024-byte buffer. */
void shm_read(MonitorState *m)
{
    const int n = field_number(ROW_SHM_ELEMENTS), index = field_number(ROW_SHM_INDEX);
    char row[1024];
    memset(row, 0, sizeof row);
    if (m->shm != nullptr) {
        const int size = m->shm->GetSize();
        std::vector<char> all(static_cast<size_t>(size > 0 ? size : 0) + sizeof row, '\0');
        m->shm->Read(all.data(), n, index, element_type());
        memcpy(row, all.data(), sizeof row - 1);
    }
    append_log(row);
}

/* dump.YYYY.MM.DD.hh.mm.ss.log in the current folder: the whole block as
 * dump_buffer writes it. Two dumps within a second write one file. */
void shm_dump(MonitorState *m)
{
    if (m->shm == nullptr)
        return;
    const int count = field_number(ROW_SHM_COUNT);
    const unsigned char type = block_type();
    const int size = m->shm->GetSize();
    std::vector<char> block(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        m->shm->Read(block.data(), count, 0, type);
    char name[64];
    snprintf(name, sizeof name, "dump.%s.log",
             m->host->get_curr_time(".", ".", ".", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    m->host->dump_buffer("dump", block.data(), size > 0 ? size : 0, name);
}
