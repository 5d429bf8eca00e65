/*
 * Runs programs as child processes, turns their resource usage into samples and reduces those to
 * the figures reported. Measure forks, executes and waits; Contender::RunOnce puts the preparation
 * and a sync before it, and AlternatingRounds calls RunOnce for two contenders in turn. RunOnce
 * only returns its sample: the caller must add it to `samples` before asking for a median, range
 * or peak.
 */
#include "bench/measure.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace vunda::bench {

namespace {

double Seconds(const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; }

}  // namespace

Sample Measure(const std::vector<std::string>& argv,
               const std::string& stdout_path) {
  // The clock starts before the fork, so wall time includes process creation and program loading.
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int out =
        open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    dup2(out, STDOUT_FILENO);
    dup2(in, STDIN_FILENO);
    setenv("LC_ALL", "C", 1);
    std::vector<char*> args;
    for (const std::string& arg : argv)
      args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only if execvp fails. _exit skips the parent's exit handlers and its copied stdio
    // buffers, which would otherwise be flushed twice; the status 127 makes the parent stop the
    // benchmark.
    _exit(127);
  }
  int status;
  struct rusage usage;
  // wait4 reports this child's usage, where getrusage with RUSAGE_CHILDREN would accumulate over
  // earlier runs.
  wait4(pid, &status, 0, &usage);
  Sample sample;
  sample.wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  sample.user = Seconds(usage.ru_utime);
  sample.system = Seconds(usage.ru_stime);
  sample.peak_kib = usage.ru_maxrss;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed (status %d)\n", argv[0].c_str(), status);
    std::exit(1);
  }
  return sample;
}

bool SameBytes(const std::string& a, const std::string& b) {
  std::ifstream in_a(a, std::ios::binary), in_b(b, std::ios::binary);
  std::vector<char> block_a(1 << 20), block_b(1 << 20);
  while (in_a && in_b) {
    in_a.read(block_a.data(), std::streamsize(block_a.size()));
    in_b.read(block_b.data(), std::streamsize(block_b.size()));
    if (in_a.gcount() != in_b.gcount() ||
        !std::equal(block_a.begin(), block_a.begin() + in_a.gcount(),
                    block_b.begin()))
      return false;
  }
  // Both streams must have stopped at end of file. A file that could not be opened skips the loop
  // without setting eof, so it compares as different.
  return in_a.eof() && in_b.eof();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // For an even count this is the upper middle value: 1, 2, 3, 4 gives 3. `values` must not be
  // empty.
  return values[values.size() / 2];
}

double Ratio(double ours, double theirs) {
  // The divisor is at least a microsecond, so a time measured as 0 does not divide by zero.
  return ours / std::max(theirs, 1e-6);
}

Sample Contender::RunOnce(const std::string& stdout_path) const {
  if (prepare)
    prepare();
  sync();
  return Measure(argv, stdout_path);
}

std::vector<double> Contender::ValuesOf(double Sample::*field) const {
  std::vector<double> values;
  for (const Sample& s : samples)
    values.push_back(s.*field);
  return values;
}

double Contender::MedianOf(double Sample::*field) const {
  return Median(ValuesOf(field));
}

std::pair<double, double> Contender::RangeOf(double Sample::*field) const {
  const std::vector<double> values = ValuesOf(field);
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  return {*low, *high};
}

long Contender::PeakKib() const {
  long peak = 0;
  for (const Sample& s : samples)
    peak = std::max(peak, s.peak_kib);
  return peak;
}

std::vector<std::pair<Sample, Sample>> AlternatingRounds(
    const Contender& first, const Contender& second, int runs) {
  std::vector<std::pair<Sample, Sample>> rounds(runs);
  for (int run = 0; run < runs; ++run) {
    auto& [of_first, of_second] = rounds[run];
    // `first` leads in even rounds, so with 5 runs it leads three times. Samples are stored by
    // contender, whichever ran earlier.
    if (run % 2 == 0) {
      of_first = first.RunOnce("/dev/null");
      of_second = second.RunOnce("/dev/null");
    } else {
      of_second = second.RunOnce("/dev/null");
      of_first = first.RunOnce("/dev/null");
    }
  }
  return rounds;
}

}  // namespace vunda::bench
