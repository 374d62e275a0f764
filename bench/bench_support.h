/* What every benchmark shares: the clocks and the printed row. */
#ifndef BENCH_SUPPORT_H
#define BENCH_SUPPORT_H

#include <stdio.h>
#include <time.h>

inline double now_s()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

/* CPU seconds the whole process has used */
inline double cpu_s()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

/* One figure of the channel beside the baseline's, and their ratio. */
inline void row(const char *what, const char *unit, double channel, double baseline)
{
    printf("%-12s channel %14.6g %-8s baseline %14.6g %-8s ratio %10.4g\n", what, channel, unit, baseline, unit,
           baseline > 0 ? channel / baseline : 0.0);
}

#endif
