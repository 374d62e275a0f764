/* The monitor's hex writes: the typed text to bytes. */
#ifndef MONITOR_HEX_H
#define MONITOR_HEX_H

#include <string>

/* Hex groups to bytes: blanks separate groups, and every two digits of a
 * group make one byte, converted by digit_pair (so "414243" is three bytes);
 * out must hold strlen(text) / 2 bytes. A character that is not a hex digit,
 * or a group with a digit left over, refuses the whole text: the bad group
 * is returned in bad and -1. */
int hex_bytes(const char *text, char *out, std::string *bad, int (*digit_pair)(const char *two));

#endif
