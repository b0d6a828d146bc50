// Threads for work that is split into pieces, with every signal blocked in them: signals
// are for the program's own thread. The caller does none of the pieces itself: a new thread
// starts on its creator's core, and while the creator worked on, the first one waited there
// for the scheduler to move it (5 ms, measured).
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <system_error>
#include <thread>
#include <vector>
#include "machine/workers.h"

int WorkerCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? (int)n : 1;
}

void RunWorkers(int n, void (*work)(void* arg, int k), void* arg) {
    if (n == 1) {
        work(arg, 0);
        return;
    }
    std::vector<std::thread> threads;
    std::vector<int> left;
    threads.reserve(n > 0 ? n : 0);
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    for (int k = 0; k < n; ++k) {
        try {
            threads.emplace_back(work, arg, k);
        } catch (const std::system_error&) {
            left.push_back(k);
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    for (int k : left) work(arg, k);
    for (std::thread& t : threads) t.join();
}
