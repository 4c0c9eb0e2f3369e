// A browser: the threads a page may have, which is all it can tell.
#include <algorithm>
#include <thread>

#include "usable_cpus.h"

int UsableCpus() { return std::max(static_cast<int>(std::thread::hardware_concurrency()), 1); }
