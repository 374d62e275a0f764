/* xmime: the boundary, header and body-end scans over the gathering buffer
 * (what each slot returns is noted in xmime.h). Every scan stays inside the
 * bytes gathered so far and resumes where the last chunk left it, also
 * across a completed header, and the next part's bytes stay where they are
 * (only a body is moved, to the buffer's start), so the work and the copying
 * are linear in the bytes fed whatever the chunk sizes. */
#include "xmime.h"
#include "xobject.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

namespace {

const xmime_scan kFreshScan = {0, -1, 0};

/* The header search starts afresh. */
void restart_header(xmime *m)
{
    m->search = xmime_search{0, 0};
    m->header_state = nullptr;
}

/* The gathering buffer starts afresh: every search with it. */
void restart_gathering(xmime *m)
{
    m->accumulated = 0;
    m->start = 0;
    restart_header(m);
    m->boundary_scan = kFreshScan;
}

/* A boundary scan of bytes that now start by bytes later, of which kept
 * remain: what it found there stays found and is not looked at again. */
xmime_scan shifted(const xmime_scan &s, int by, int kept)
{
    if (s.scanned <= by)
        return kFreshScan;
    xmime_scan t;
    t.scanned = s.scanned - by < kept ? s.scanned - by : kept;
    t.from = s.from >= by && s.from - by < kept ? s.from - by : -1;
    t.line = t.from >= 0 && s.line - by <= kept ? s.line - by : (t.from >= 0 ? t.from : 0);
    return t;
}

int r_spare() { return 0; }

int r_final(xmime *m)
{
    free(m->boundary);
    free(m->value);
    m->carry = m->boundary = m->value = nullptr;
    m->carry_length = m->boundary_length = m->dropped = 0;
    m->work = 0;
    restart_gathering(m);
    return 0;
}

int r_init(xmime *m)
{
    r_final(m);
    m->boundary = static_cast<char *>(calloc(1, XMIME_TEXT));
    m->value = static_cast<char *>(calloc(1, XMIME_TEXT));
    if (m->boundary == nullptr || m->value == nullptr) {
        r_final(m);
        return -1;
    }
    strcpy(m->upper, "CONTENT-TYPE");
    strcpy(m->lower, "content-type");
    return 0;
}

bool dash_line_at(const char *b, int p)
{
    return b[p - 3] == '\r' && b[p - 2] == '\n' && b[p - 1] == '-' && b[p] == '-';
}

/* The boundary is the text after "--" up to CR LF: from the last "CR LF --"
 * before end, or from a "--" that starts the bytes. Only a whole line is
 * taken (0 while its CR LF has not arrived), so a boundary cut by the end of
 * a chunk is never learnt half. The search resumes where s left it, so bytes
 * fed in pieces are looked at once each. */
int find_boundary_from(xmime *m, const char *b, int end, xmime_scan *s)
{
    if (end < 2)
        return 0;
    if (end < s->scanned)
        *s = kFreshScan; /* other bytes than last time */
    for (int p = s->scanned > 3 ? s->scanned : 3; p < end; p++)
        if (dash_line_at(b, p))
            s->from = s->line = p + 1;
    m->work += end - s->scanned;
    s->scanned = end;
    int from = s->from;
    if (from < 0 && b[0] == '-' && b[1] == '-')
        from = 2;
    if (from < 0)
        return 0;
    int q = s->line > from ? s->line : from;
    const int scan_from = q;
    while (q + 1 < end && !(b[q] == '\r' && b[q + 1] == '\n'))
        q++;
    m->work += q - scan_from;
    s->line = q;
    if (q + 1 >= end)
        return 0;
    int n = q - from;
    if (n > XMIME_TEXT - 1)
        n = XMIME_TEXT - 1;
    memcpy(m->boundary, b + from, static_cast<size_t>(n));
    m->boundary[n] = '\0';
    m->boundary_length = n;
    return n;
}

int r_find_boundary(xmime *m, const char *b, int end)
{
    xmime_scan fresh = kFreshScan;
    return find_boundary_from(m, b, end, &fresh);
}

/* The body before the highest "CR LF --" at or below start ends at its CR,
 * when the boundary follows the dashes. Inside get_contents the scan keeps
 * within the bytes gathered; a direct caller's bytes must reach start and
 * the boundary's length past the dashes. */
int r_find_body_end(xmime *m, const char *b, int start)
{
    const int limit = m->gathered > 0 ? m->gathered : INT_MAX;
    if (start > limit - 1)
        start = limit - 1;
    for (int p = start; p >= 3; p--) {
        if (!dash_line_at(b, p))
            continue;
        if (m->boundary_length > 0 && static_cast<long long>(p) + 1 + m->boundary_length <= limit &&
            memcmp(b + p + 1, m->boundary, static_cast<size_t>(m->boundary_length)) == 0)
            return p - 3;
        return 0;
    }
    return 0;
}

bool name_at(const xmime *m, const char *b, int p)
{
    for (int k = 0; k < 12; k++)
        if (b[p + k] != m->upper[k] && b[p + k] != m->lower[k])
            return false;
    return true;
}

/* The Content-Type header from the search position on: the value (cut to
 * XMIME_TEXT - 1, written once its line is complete) into value, and the
 * position after the blank line that ends the header block, or 0 while the
 * header or the blank line is not complete. The state record holds the two
 * ints callers pass; the searches resume where they stopped for the same
 * record and bytes (kept in the reader), so bytes fed in pieces are looked
 * at once each. */
int r_get_header(xmime *m, const char *b, int n, char *value, xmime_search *s)
{
    if (m->header_state != s || m->header_bytes != b || m->header_position != s->position)
        m->header_line_end = m->header_resume = 0; /* another search than the last one */
    if (m->header_line_end == 0) {
        int at = -1;
        const int start = s->position < 0 ? 0 : s->position;
        int p = start;
        for (; p + 12 <= n; p++)
            if (name_at(m, b, p)) {
                at = p;
                break;
            }
        m->work += p - start;
        if (at < 0) {
            if (n - 11 > s->position)
                s->position = n - 11; /* a name cut by the chunk's end may still start there */
            m->header_state = s;
            m->header_bytes = b;
            m->header_position = s->position;
            return 0;
        }
        s->position = at;
        const int from = at + 11 + 3; /* the name's last letter, ":" and one blank */
        int q = m->header_resume > from ? m->header_resume : from;
        const int scan_from = q;
        while (q < n - 1 && !(b[q] == '\r' && b[q + 1] == '\n'))
            q++;
        m->work += q - scan_from;
        m->header_state = s;
        m->header_bytes = b;
        m->header_position = s->position;
        if (q >= n - 1) {
            m->header_resume = q;
            value[0] = '\0';
            s->value_length = 0;
            return 0;
        }
        int kept = q - from;
        if (kept > XMIME_TEXT - 1)
            kept = XMIME_TEXT - 1;
        memcpy(value, b + from, static_cast<size_t>(kept));
        value[kept] = '\0';
        s->value_length = kept;
        m->header_line_end = m->header_resume = q;
    }
    int p = m->header_resume;
    for (; p + 4 <= n; p++)
        if (b[p] == '\r' && b[p + 1] == '\n' && b[p + 2] == '\r' && b[p + 3] == '\n') {
            m->work += p - m->header_resume;
            return p + 4;
        }
    m->work += p - m->header_resume;
    m->header_resume = p;
    return 0;
}

/* The current part's bytes start at m->start of gather; every scan sees
 * them from there. A completed header moves only the body before it (to
 * the buffer's start, where the caller reads it); the next part's bytes stay
 * in place, capped at XMIME_CARRY, and its scans go on from where they were.
 * The part is moved to the buffer's start only when a chunk would not fit
 * behind it. */
int r_get_contents(xmime *m, const char *chunk, int length, char *gather, char *content_type)
{
    if (m->boundary == nullptr || chunk == nullptr || gather == nullptr || length < 0)
        return 0;
    if (static_cast<long long>(m->start) + m->accumulated + length > XMIME_GATHER && m->start > 0) {
        memmove(gather, gather + m->start, static_cast<size_t>(m->accumulated));
        m->start = 0;
        restart_header(m); /* its bytes moved; the boundary scan's places are the part's own */
    }
    if (static_cast<long long>(m->accumulated) + length > XMIME_GATHER) {
        restart_gathering(m); /* the part does not fit: drop it and wait for the next header */
        m->dropped = 1;
        return 0;
    }
    char *part = gather + m->start;
    memcpy(part + m->accumulated, chunk, static_cast<size_t>(length));
    m->gathered = m->accumulated + length;
    if (m->boundary_length == 0)
        find_boundary_from(m, part, m->gathered, &m->boundary_scan);
    const int r = m->ops->get_header(m, part, m->gathered, m->value, &m->search);
    if (r == 0) {
        m->accumulated += length;
        m->gathered = 0;
        return 0;
    }
    if (content_type != nullptr)
        strcpy(content_type, m->value);
    const int value_length = m->search.value_length;
    const int body = m->dropped ? 0 : m->ops->find_body_end(m, part, r - value_length - 16);
    if (body > 0 && m->start > 0)
        memmove(gather, part, static_cast<size_t>(body)); /* ends before the next part's bytes */
    int carried = m->gathered - r;
    if (carried > XMIME_CARRY)
        carried = XMIME_CARRY;
    m->boundary_scan = shifted(m->boundary_scan, r, carried);
    m->start += r;
    m->accumulated = carried;
    restart_header(m);
    m->dropped = 0;
    m->gathered = 0;
    return body;
}

void fill_xmime(xmime_ops *o)
{
    o->init = r_init;
    o->final = r_final;
    o->spare_a = r_spare;
    o->spare_b = r_spare;
    o->find_boundary = r_find_boundary;
    o->spare_c = r_spare;
    o->find_body_end = r_find_body_end;
    o->get_header = r_get_header;
    o->get_contents = r_get_contents;
}

} // namespace

extern "C" int new_xmime(xmime **out) { return x_new(out, &xmime::ops, fill_xmime); }
/* Buffers still held are freed first. */
extern "C" int delete_xmime(xmime **p)
{
    if (*p != nullptr && (*p)->ops != nullptr)
        r_final(*p);
    return x_delete(p, &xmime::ops);
}
