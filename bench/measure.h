#ifndef VUNDA_BENCH_MEASURE_H_
#define VUNDA_BENCH_MEASURE_H_

// Timing of whole program runs, for the benchmarks: each run is forked,
// waited for and measured by its resource usage. A run that fails ends the
// benchmark with a message, since no figure may come from a failed run.

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vunda::bench {

struct Sample {
  double wall = 0;  // seconds
  double user = 0;
  double system = 0;
  long peak_kib = 0;  // peak resident memory
};

// Runs `argv` with standard output into `stdout_path` and measures it.
Sample Measure(const std::vector<std::string>& argv,
               const std::string& stdout_path);

// Whether two files hold the same bytes, read a block at a time, so that
// no large buffer stays resident in the process that forks the runs.
bool SameBytes(const std::string& a, const std::string& b);

double Median(std::vector<double> values);

// `ours` over `theirs`, whose time may be too small for the clock.
double Ratio(double ours, double theirs);

struct Contender {
  std::string name;
  std::vector<std::string> argv;
  std::function<void()> prepare;  // untimed, before each run
  std::vector<Sample> samples;

  // One timed run, prepared untimed and after a sync, so that it starts
  // with no dirty pages left by the run before and pays for none.
  Sample RunOnce(const std::string& stdout_path) const;

  std::vector<double> ValuesOf(double Sample::*field) const;
  double MedianOf(double Sample::*field) const;
  std::pair<double, double> RangeOf(double Sample::*field) const;
  long PeakKib() const;
};

// `runs` rounds of `first` and `second` alone, the order alternating from
// round to round, so that neither always follows the other: each round's
// samples, the first's then the second's.
std::vector<std::pair<Sample, Sample>> AlternatingRounds(
    const Contender& first, const Contender& second, int runs);

}  // namespace vunda::bench

#endif  // VUNDA_BENCH_MEASURE_H_
