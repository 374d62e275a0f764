/* xxml: the tag scanner and its helpers (what each slot returns and refuses
 * is noted in xxml.h). Every copy is cut to XXML_ITEM - 1 characters and
 * terminated. */
#include "xobject.h"
#include "xxml.h"

#include <string.h>

namespace {

// Scans XML-like text for declarations, start tags, end tags, self-closing tags and element text,
// and reports each through a per-event callback that receives a name and that event's user
// pointer, both held in the xxml object. parse walks the text one position at a time. At each "<"
// it has get_tag copy the tag body into x->item and count the characters walked, and get_tag_id
// take the name from that copy. After an open tag it has get_data copy the following text. Helpers
// are reached through x->ops, so parse uses whatever fill_xxml put in that table.
const size_t kMax = XXML_ITEM - 1;

// Serves as both init and final; it keeps no state and always reports success.
int x_init(xxml *) { return 0; }

// A slot with no callback is skipped; name is null for the declaration and end-of-text events.
void fire(xxml *x, int index, char *name)
{
    if (x->callbacks[index] != nullptr)
        x->callbacks[index](name, x->users[index]);
}

// Returns -1 without an output buffer, 1 when a quoted value closes, and 0 otherwise. The name is
// matched as a plain substring anywhere, so "d" finds the value of "id" in "item id='7'".
int x_get_attr(xxml *, const char *text, const char *name, char *out)
{
    if (out == nullptr)
        return -1;
    // Cleared first, so a missing name, "=" or quote leaves an empty string.
    out[0] = '\0';
    if (text == nullptr || name == nullptr || name[0] == '\0')
        return 0;
    const char *at = strstr(text, name);
    if (at == nullptr)
        return 0;
    const char *p = strchr(at + strlen(name), '=');
    if (p == nullptr)
        return 0;
    // Takes the first quote of either kind after the "=", so an unquoted value such as id=7 is not
    // found.
    p = strpbrk(p, "\"'");
    if (p == nullptr)
        return 0;
    size_t n = 0;
    for (p++; *p != '\0'; p++) {
        // Either kind of quote closes the value, whatever opened it, unless a backslash precedes
        // it; v="a\"b" gives a\"b.
        if ((*p == '"' || *p == '\'') && p[-1] != '\\') {
            out[n] = '\0';
            return 1;
        }
        // Past kMax characters the scan goes on looking for the closing quote but stops copying,
        // so a long value still returns 1 with a cut copy.
        if (n < kMax)
            out[n++] = *p;
    }
    out[n] = '\0';
    return 0; /* no closing quote */
}

/* Up to the next "<" or the end; a final CR LF is left out of the copy but
 * counted. */
int x_get_data(xxml *, const char *text, char *out)
{
    if (text == nullptr || out == nullptr)
        return -1;
    size_t n = 0;
    while (text[n] != '\0' && text[n] != '<')
        n++;
    size_t keep = n;
    // "text\r\n<next>" walks 6 characters and copies "text", returning 6.
    if (keep >= 2 && text[keep - 2] == '\r' && text[keep - 1] == '\n')
        keep -= 2;
    if (keep > kMax)
        keep = kMax;
    memcpy(out, text, keep);
    out[keep] = '\0';
    return static_cast<int>(n);
}

int x_get_tag_id(xxml *, const char *text, char *out)
{
    if (text == nullptr || out == nullptr)
        return -1;
    size_t n = 0;
    // Only a space ends the name; "item id='7'" gives "item".
    while (text[n] != '\0' && text[n] != ' ' && n < kMax)
        n++;
    memcpy(out, text, n);
    out[n] = '\0';
    return 0;
}

/* Up to the next ">" (or the end); the counter grows by every character
 * walked and by the ">". 0 when the tag closes itself ("/" or "?" before the
 * ">", removed from the copy), else 1. */
int x_get_tag(xxml *, const char *text, char *out, int *counter)
{
    if (text == nullptr || out == nullptr || counter == nullptr)
        return -1;
    size_t n = 0;
    while (text[n] != '\0' && text[n] != '>')
        n++;
    *counter += static_cast<int>(n) + (text[n] == '>' ? 1 : 0);
    size_t keep = n > kMax ? kMax : n;
    memcpy(out, text, keep);
    out[keep] = '\0';
    // The "/" or "?" counts only with the ">" after it. "b x='1'/>rest" walks 8, adds 9 to the
    // counter, and returns 0 with "b x='1'".
    if (n > 0 && (text[n - 1] == '/' || text[n - 1] == '?') && text[n] == '>') {
        // Only when the whole tag was copied is its last copied character the "/" or "?".
        if (keep == n)
            out[keep - 1] = '\0';
        return 0;
    }
    return 1;
}

// Returns the loop's step count, one per character outside tags and one per tag: "ab<c>" gives 3.
// Null text returns 0 with no events; empty text fires only end-of-text.
int x_parse(xxml *x, const char *text)
{
    if (text == nullptr)
        return 0;
    const size_t length = strlen(text);
    char name[XXML_ITEM];
    int steps = 0;
    size_t i = 0;
    while (i < length) {
        steps++;
        if (text[i] != '<') {
            i++;
            continue;
        }
        // Reset per tag, because get_tag adds to the counter rather than setting it.
        int walked = 0;
        // At the last character this reads the terminator, which matches neither "?" nor "/".
        if (text[i + 1] == '?') {
            x->ops->get_tag(x, text + i + 2, x->item, &walked);
            fire(x, XXML_DECLARATION, nullptr);
            // walked includes the ">" when present, so i lands just past the tag.
            i += 2 + static_cast<size_t>(walked);
        } else if (text[i + 1] == '/') {
            x->ops->get_tag(x, text + i + 2, x->item, &walked);
            x->ops->get_tag_id(x, x->item, name);
            fire(x, XXML_END_TAG, name);
            i += 2 + static_cast<size_t>(walked);
        } else {
            const int open = x->ops->get_tag(x, text + i + 1, x->item, &walked);
            x->ops->get_tag_id(x, x->item, name);
            fire(x, XXML_START_TAG, name);
            i += 1 + static_cast<size_t>(walked);
            // A self-closing tag fires start and end with the same name.
            if (open == 0) {
                fire(x, XXML_END_TAG, name);
            } else if (i < length) {
                // i is not advanced, so the text's characters are then walked one step each. CR LF
                // alone copies as empty and fires no text event.
                x->ops->get_data(x, text + i, x->item);
                if (x->item[0] != '\0')
                    fire(x, XXML_TEXT, name);
            }
        }
    }
    fire(x, XXML_END_OF_TEXT, nullptr);
    return steps;
}

int x_set_callback(xxml *x, int index, xxml_callback callback, void *user)
{
    // Rejects an index outside 0 to XXML_CALLBACKS - 1 without touching the tables.
    if (index < 0 || index >= XXML_CALLBACKS)
        return -1;
    x->callbacks[index] = callback;
    x->users[index] = user;
    return 0;
}

void fill_xxml(xxml_ops *o)
{
    o->init = x_init;
    o->final = x_init;
    o->get_attr = x_get_attr;
    o->get_data = x_get_data;
    o->get_tag_id = x_get_tag_id;
    o->get_tag = x_get_tag;
    o->parse = x_parse;
    o->set_callback = x_set_callback;
}

} // namespace

extern "C" int new_xxml(xxml **out) { return x_new(out, &xxml::ops, fill_xxml); }
extern "C" int delete_xxml(xxml **p) { return x_delete(p, &xxml::ops); }
