/* Records the line settings handed to the kernel. A pseudo-terminal keeps
 * 8 bits without parity whatever it is told, so what a serial port asked for
 * cannot be read back from it; a test binary that compiles termios_record.cpp
 * (and links with ENABLE_EXPORTS, so the libraries' calls reach it) sees each
 * tcsetattr's control flags before the real call. */
#ifndef TESTS_TERMIOS_RECORD_H
#define TESTS_TERMIOS_RECORD_H

#include <termios.h>

/* The control flags of the last tcsetattr made in this process; 0 before any. */
tcflag_t last_cflag_set();
void forget_cflag_set();

#endif
