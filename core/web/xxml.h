/* xxml: a one-pass scanner of XML-like text that reports declarations,
 * element starts, element ends, element text and the end of the text
 * through five callbacks, with helpers for an attribute value, the text up
 * to the next tag, a tag's name and a whole tag. Not a conforming parser:
 * a character scanner with fixed rules. Every text it copies (into its
 * current item or a caller's buffer) is cut to XXML_ITEM - 1 characters. */
#ifndef XXML_H
#define XXML_H

#include "conduit.h"

#define XXML_ITEM 4096

/* callback indexes */
enum { XXML_DECLARATION, XXML_END_OF_TEXT, XXML_START_TAG, XXML_END_TAG, XXML_TEXT, XXML_CALLBACKS };

/* (element name, or null for the declaration and the end of the text; user
 * pointer); the result is ignored. */
typedef void *(*xxml_callback)(char *name, void *user);

struct xxml_ops {
    int (*init)(xxml *self);
    int (*final)(xxml *self);
    /* 1 and the quoted value after name's "=" in out; 0 when name, its "="
     * and quote or its closing quote is missing; -1 for a null out */
    int (*get_attr)(xxml *self, const char *text, const char *name, char *out);
    /* the characters up to the next "<" (the copy without a final CR LF); -1 for null text or out */
    int (*get_data)(xxml *self, const char *text, char *out);
    int (*get_tag_id)(xxml *self, const char *text, char *out); /* 0; -1 for null text or out */
    /* 0 for a tag that closes itself, else 1; a tag without ">" ends at the
     * text's end; -1 for null text, out or counter */
    int (*get_tag)(xxml *self, const char *text, char *out, int *counter);
    int (*parse)(xxml *self, const char *text);
    int (*set_callback)(xxml *self, int index, xxml_callback callback, void *user); /* 0; -1 outside 0 to 4 */
};
static_assert(sizeof(xxml_ops) == 8 * sizeof(void *), "xxml has 8 slots");

struct xxml {
    xxml_ops *ops;
    char item[XXML_ITEM]; /* the tag just read, or the element text after it */
    xxml_callback callbacks[XXML_CALLBACKS];
    void *users[XXML_CALLBACKS];
};

#endif
