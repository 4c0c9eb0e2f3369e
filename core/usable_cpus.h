#pragma once

// How many CPUs this process may run on at once: those of its affinity mask, and no more than
// its control group's CPU quota allows (rounded up), where one is set; at least one.
int UsableCpus();
