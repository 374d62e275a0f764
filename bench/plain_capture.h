/* capture_bench's baseline, apart from the platform's headers (libpcap
 * brings the system's socket headers): a plain libpcap loop on its own
 * thread counting the frames of the bench's type. */
#ifndef BENCH_PLAIN_CAPTURE_H
#define BENCH_PLAIN_CAPTURE_H

struct PlainCapture;

/* null when libpcap cannot open the adapter */
PlainCapture *plain_capture_start(const char *adapter);
/* Ends the loop; the frames it counted. */
long plain_capture_stop(PlainCapture *c);

/* the bench's frame type: 88 B5 */
inline bool bench_frame(const unsigned char *d, unsigned n) { return n >= 14 && d[12] == 0x88 && d[13] == 0xB5; }

#endif
