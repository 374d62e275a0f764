/* The record a channel's worker hands its callbacks for bytes received on a
 * serial port or a capture adapter. It is laid out as the first three fields
 * of the socket event record, so one consumer reads all three alike. The
 * bytes lie in the worker's own buffer: valid only while the callback runs. */
#ifndef XRECORD_H
#define XRECORD_H

struct x_recv_record {
    int sock; /* not set by the serial and capture channels: 0 */
    void *data;
    int length;
};

#endif
