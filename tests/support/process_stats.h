/* What a soak test watches in its own process: open descriptors and resident
 * memory. */
#ifndef TESTS_PROCESS_STATS_H
#define TESTS_PROCESS_STATS_H

#include <dirent.h>
#include <stdio.h>
#include <unistd.h>

inline int open_descriptors()
{
    int n = 0;
    DIR *d = opendir("/proc/self/fd");
    for (dirent *e = d != nullptr ? readdir(d) : nullptr; e != nullptr; e = readdir(d))
        n += e->d_name[0] != '.';
    if (d != nullptr)
        closedir(d);
    return n - 1; /* the directory's own */
}

inline long resident_kb()
{
    long pages = 0, resident = 0;
    FILE *f = fopen("/proc/self/statm", "r");
    if (f != nullptr) {
        if (fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

#endif
