// The CPUs a process may use: its affinity mask, set here, and the CPU quotas of its control
// group and those above it, set on groups made for a child process (as root, where a cgroup
// hierarchy with the cpu controller can be written).
#include "usable_cpus.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<int> AffinityCpus() {
  cpu_set_t set;
  std::vector<int> cpus;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  }
  return cpus;
}

TEST(UsableCpus, FollowTheAffinityMask) {
  const std::vector<int> all = AffinityCpus();
  ASSERT_FALSE(all.empty());
  const int unrestricted = UsableCpus();  // a quota may hold it below the mask
  EXPECT_LE(unrestricted, static_cast<int>(all.size()));
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  for (std::size_t count = 1; count <= std::min<std::size_t>(all.size(), 3); ++count) {
    cpu_set_t some;
    CPU_ZERO(&some);
    for (std::size_t i = 0; i < count; ++i) CPU_SET(all[i], &some);
    ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
    EXPECT_EQ(UsableCpus(), std::min(static_cast<int>(count), unrestricted)) << count << " CPUs";
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
}

// A cgroup hierarchy that limits CPU time and that this process may write: its folder, and
// whether it is v2's; empty when there is none.
std::pair<fs::path, bool> WritableCpuHierarchy() {
  if (geteuid() != 0) return {};
  for (const char* v1 : {"/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct"}) {
    if (access((std::string(v1) + "/cpu.cfs_quota_us").c_str(), W_OK) == 0) return {v1, false};
  }
  std::ifstream subtree("/sys/fs/cgroup/cgroup.subtree_control");
  for (std::string controller; subtree >> controller;) {
    if (controller == "cpu") return {"/sys/fs/cgroup", true};
  }
  return {};
}

void WriteTo(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

// Sets a quota of `quota` CPU time per 100,000 of period (none for 0) on the group's folder.
void SetQuota(const fs::path& group, bool v2, long quota) {
  if (quota == 0) return;
  if (v2) {
    WriteTo(group / "cpu.max", std::to_string(quota) + " 100000");
  } else {
    WriteTo(group / "cpu.cfs_period_us", "100000");
    WriteTo(group / "cpu.cfs_quota_us", std::to_string(quota));
  }
}

// What UsableCpus says in a child process that has joined the group.
int UsableCpusIn(const fs::path& group) {
  const pid_t child = fork();
  if (child == 0) {
    WriteTo(group / "cgroup.procs", std::to_string(getpid()));
    std::ifstream groups("/proc/self/cgroup");
    const std::string mine(std::istreambuf_iterator<char>(groups), {});
    _exit(mine.find(group.filename().string()) == mine.npos ? 255 : UsableCpus());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(UsableCpus, FollowTheLeastQuotaOfTheGroupAndThoseAboveIt) {
  const auto [hierarchy, v2] = WritableCpuHierarchy();
  if (hierarchy.empty()) {
    GTEST_SKIP() << (geteuid() == 0 ? "no cgroup hierarchy with the cpu controller mounted here"
                                    : "making a control group takes root");
  }
  const int cpus = static_cast<int>(AffinityCpus().size());
  if (UsableCpus() != cpus) GTEST_SKIP() << "a quota already holds this process";
  struct Case {
    long outer, inner;  // quotas in CPU time per 100,000, 0 for none
    int expected;
  };
  const Case cases[] = {{50000, 0, 1},       {150000, 0, 2},      {0, 250000, 3},
                        {100000, 250000, 1}, {300000, 150000, 2}, {0, 0, cpus}};
  for (const Case& c : cases) {
    const fs::path outer = hierarchy / ("nevrik_test." + std::to_string(getpid()));
    const fs::path inner = outer / "inner";
    ASSERT_TRUE(fs::create_directory(outer)) << outer;
    if (v2) WriteTo(outer / "cgroup.subtree_control", "+cpu");
    fs::create_directory(inner);
    SetQuota(outer, v2, c.outer);
    SetQuota(inner, v2, c.inner);
    EXPECT_EQ(UsableCpusIn(inner), std::min(c.expected, cpus)) << c.outer << ", " << c.inner;
    EXPECT_EQ(rmdir(inner.c_str()), 0);
    EXPECT_EQ(rmdir(outer.c_str()), 0);
  }
}

}  // namespace
