/* How a trafcat run ends: one stop path for every reason (a signal or the
 * console, --count, --timeout, the end of input, a channel gone, standard
 * output closed by its reader), and the exit code the run ends with. Every
 * function may be called from any thread at any moment after run_begin. */
#ifndef TRAFCAT_STOP_H
#define TRAFCAT_STOP_H

#include <string>

/* The first call of main, before any thread starts: SIGINT and SIGTERM (the
 * console's Ctrl+C, Ctrl+Break and close on Windows) end the run from here
 * on; SIGPIPE is ignored (a write to a closed pipe fails instead). */
void run_begin();

/* The run is done: every wait returns. */
void run_stop();

/* Says "trafcat: why" on standard error and makes the exit code 1; the run
 * ends too when stop. */
void run_fail(const std::string &why, bool stop);

/* Wakes every wait for a look at what changed (the input's end), without
 * ending the run. */
void run_poke();

/* True once the run is to end. */
bool run_stopped();

/* True when a signal (or the console) ended the run. */
bool run_signalled();

/* Waits until the run is to end (true), or ms pass (false); ms < 0 waits
 * without a limit of time. */
bool run_wait(long ms);

/* The same, also returning (false) once run_poke was called since
 * run_pokes() gave seen: a look taken before the wait misses no poke. */
unsigned run_pokes();
bool run_wait_since(long ms, unsigned seen);

/* 1 when anything failed, else 0. */
int run_exit_code();

#endif
