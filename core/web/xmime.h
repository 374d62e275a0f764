/* xmime: cuts a multipart byte stream (parts separated by a "--" boundary
 * line, each with a Content-Type header) into whole part bodies. The caller
 * feeds it chunk by chunk into one gathering buffer and gets back the
 * length of a part body, at the start of that buffer, whenever the header
 * after it arrives. A character scanner with fixed rules, not a MIME parser. */
#ifndef XMIME_H
#define XMIME_H

#include "conduit.h"

#define XMIME_CARRY 921600 /* bytes carried from one part to the next: a camera image */
#define XMIME_TEXT 1024    /* boundary and header value, terminator included */
/* The caller's gathering buffer must hold this many bytes: the reader never
 * writes past it, and a part that would not fit is dropped. */
#define XMIME_GATHER (2 * XMIME_CARRY)

/* get_header's state, two ints as callers pass it: the value's length and
 * where the name search resumes (the name's position once found). Where the
 * line-end and blank-line searches resume the reader keeps itself. */
struct xmime_search {
    int value_length;
    int position;
};

/* get_contents' boundary search over the gathered bytes, resumed with each
 * chunk: how far the "CR LF --" search went, the start of the latest such
 * line (-1 none) and where the search for its CR LF resumes */
struct xmime_scan {
    int scanned;
    int from;
    int line;
};

struct xmime_ops {
    int (*init)(xmime *self);
    int (*final)(xmime *self);
    int (*spare_a)(void);
    int (*spare_b)(void);
    /* the boundary's length once its whole line ("--" after CR LF, or at the
     * start) is there, cut to XMIME_TEXT - 1; 0 until then */
    int (*find_boundary)(xmime *self, const char *bytes, int end);
    int (*spare_c)(void);
    int (*find_body_end)(xmime *self, const char *bytes, int start);
    int (*get_header)(xmime *self, const char *bytes, int length, char *value, xmime_search *state);
    /* gathers chunk; when a Content-Type header block completes a part, the
     * part body's length at the start of gather (the header value, cut to
     * XMIME_TEXT - 1, in content_type) and the bytes after the header are
     * carried to the next part (at most XMIME_CARRY); 0 otherwise. One call
     * completes at most one part. A chunk that would take a part past
     * XMIME_GATHER drops the part, and the header that ends it completes
     * nothing. */
    int (*get_contents)(xmime *self, const char *chunk, int length, char *gather, char *content_type);
};
static_assert(sizeof(xmime_ops) == 9 * sizeof(void *), "xmime has 9 slots");

struct xmime {
    xmime_ops *ops;
    char *carry;      /* none: the next part's bytes stay where they are in the gathering buffer */
    int carry_length; /* 0 */
    int accumulated;  /* bytes of the current part already in the gathering buffer, from start */
    char *boundary;   /* XMIME_TEXT bytes */
    int boundary_length;
    char *value; /* the header value, XMIME_TEXT bytes */
    xmime_search search;
    char upper[13]; /* "CONTENT-TYPE" */
    char lower[13]; /* "content-type" */
    int gathered;   /* bytes in the gathering buffer while get_contents runs, else 0: the scans' bound */
    int dropped;    /* a part was dropped: the next header completes nothing */
    xmime_scan boundary_scan;
    long long work; /* bytes the scans have looked at since init: linear in the bytes fed */
    /* Beyond the record above, which keeps its layout: */
    int start; /* where the current part's bytes start in the gathering buffer */
    /* get_header's resumption for the state record it last served (and the
     * bytes and name position it was at): the CR of the value's line end (0
     * until it arrived) and where the line-end or blank-line search resumes.
     * Another record, other bytes or a moved position start afresh. */
    const xmime_search *header_state;
    const char *header_bytes;
    int header_position;
    int header_line_end;
    int header_resume;
};

#endif
