// Windows: the process's affinity mask (its processor group's).
#include <windows.h>

#include <algorithm>
#include <bit>
#include <thread>

#include "usable_cpus.h"

int UsableCpus() {
  DWORD_PTR process = 0, system = 0;
  // The call can succeed with a zero mask, when the process has threads in several processor
  // groups.
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    return std::popcount(static_cast<unsigned long long>(process));
  }
  // hardware_concurrency may give 0 for unknown, which becomes 1.
  return std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
}
