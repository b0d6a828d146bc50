// Work spread over the cores: one call that runs n pieces of work side by side and returns
// when all are done.
#pragma once

// The cores this process may run on (its affinity, so that taskset and cgroups count).
int WorkerCores();
// Runs work(arg, k) for k = 0 to n - 1, each on a thread of its own while the caller waits;
// a piece whose thread cannot start runs on the caller's thread. The pieces should not
// allocate: each thread would get an arena of its own.
void RunWorkers(int n, void (*work)(void* arg, int k), void* arg);
