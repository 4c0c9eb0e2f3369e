// Linux: the affinity mask, and the CPU quotas of the process's control group and of those
// above it, in the cgroup v2 hierarchy (cpu.max) or the v1 one of the cpu controller
// (cpu.cfs_quota_us and cpu.cfs_period_us), found through /proc/self/cgroup and mountinfo.
#include <sched.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "usable_cpus.h"

namespace {

int AffinityCpus() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  return static_cast<int>(std::thread::hardware_concurrency());  // more CPUs than a cpu_set_t
}

// A quota of CPU time per period as CPUs, rounded up; 0 for none.
int QuotaCpus(long long quota, long long period) {
  return quota > 0 && period > 0 ? static_cast<int>((quota + period - 1) / period) : 0;
}

// The quota set on one control group's folder, 0 for none.
int FolderQuota(const std::string& folder, bool v2) {
  long long quota = 0, period = 0;
  if (v2) {
    std::ifstream(folder + "/cpu.max") >> quota >> period;  // "max 100000" reads as none
  } else {
    std::ifstream(folder + "/cpu.cfs_quota_us") >> quota;  // -1 for none
    std::ifstream(folder + "/cpu.cfs_period_us") >> period;
  }
  return QuotaCpus(quota, period);
}

// The control group of this process in the hierarchy that limits CPU time: its path from that
// hierarchy's root, and whether it is v2's; empty when there is none.
std::pair<std::string, bool> CpuGroup() {
  std::ifstream groups("/proc/self/cgroup");
  std::string v2_group;
  for (std::string line; std::getline(groups, line);) {
    const size_t first = line.find(':'), second = line.find(':', first + 1);
    if (first == line.npos || second == line.npos) continue;
    const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
    if (controllers.find(",cpu,") != controllers.npos) return {line.substr(second + 1), false};
    if (controllers == ",," && line.compare(0, first, "0") == 0) v2_group = line.substr(second + 1);
  }
  return {v2_group, true};
}

// The least quota of the group and those above it, found where the hierarchy is mounted.
int GroupQuota() {
  const auto [group, v2] = CpuGroup();
  if (group.empty()) return 0;
  std::ifstream mounts("/proc/self/mountinfo");
  for (std::string line; std::getline(mounts, line);) {
    // ID PARENT DEVICE ROOT MOUNT_POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER_OPTIONS
    std::istringstream fields(line);
    std::string skip, root, mount_point, field, type, source, options;
    fields >> skip >> skip >> skip >> root >> mount_point;
    while (fields >> field && field != "-") {
    }
    fields >> type >> source >> options;
    const bool cpu_v1 = type == "cgroup" && ("," + options + ",").find(",cpu,") != options.npos;
    if (!(v2 ? type == "cgroup2" : cpu_v1)) continue;
    // The mount shows the hierarchy from `root` down; the group must lie under it.
    if (root != "/" && (group.compare(0, root.size(), root) != 0 ||
                        (group.size() > root.size() && group[root.size()] != '/'))) {
      continue;
    }
    std::string below = root == "/" ? group : group.substr(root.size());
    if (below == "/") below.clear();
    int least = 0;
    for (std::string folder = mount_point + below;; folder.erase(folder.rfind('/'))) {
      const int quota = FolderQuota(folder, v2);
      if (quota > 0 && (least == 0 || quota < least)) least = quota;
      if (folder.size() <= mount_point.size()) break;
    }
    return least;
  }
  return 0;
}

}  // namespace

int UsableCpus() {
  int cpus = AffinityCpus();
  if (const int quota = GroupQuota(); quota > 0) cpus = std::min(cpus, quota);
  return std::max(cpus, 1);
}
