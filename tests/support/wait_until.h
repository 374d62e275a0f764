/* Waiting for a condition with a deadline, instead of sleeping and hoping. */
#ifndef TESTS_WAIT_UNTIL_H
#define TESTS_WAIT_UNTIL_H

#include <chrono>
#include <thread>

/* Polls done() every millisecond until it holds (true) or ms have passed
 * (false, after one last look). The deadline is generous on purpose: it only
 * bounds a failing test, never what a passing one measures. */
template <typename Done> bool wait_until(Done done, int ms = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

#endif
