// Compares two builds of vunda on a generated listing of SIZE_MB, or on
// the listing at LISTING (any argument with a slash in it): after checking
// that they write the same bytes, runs them in turn, the order alternating
// from pair to pair, each run writing a new output file after a sync, and
// prints the medians of their wall and CPU times with the median of each
// pair's ratio, NEW over OLD, and the ratio of their mean user times.
// Two builds differ by less than the machine drifts from one minute to the
// next; pairs run close together cancel the drift out.
//   vunda_compare OLD NEW [SIZE_MB|LISTING] [PAIRS]

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/listing_generator.h"
#include "bench/measure.h"

namespace vunda::bench {
namespace {

double CpuOf(const Sample& s) { return s.user + s.system; }

}  // namespace

int Main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: vunda_compare OLD NEW [SIZE_MB|LISTING] [PAIRS]\n");
    return 2;
  }
  // Freed buffers go back to the system, so that forking a run copies
  // no large resident memory.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  const std::string old_vunda = argv[1], new_vunda = argv[2];
  const std::string listing = argc > 3 ? argv[3] : "50";
  const bool generated = listing.find('/') == std::string::npos;
  const int megabytes = generated ? std::atoi(listing.c_str()) : 0;
  const int pairs = argc > 4 ? std::atoi(argv[4]) : 40;
  if ((generated && megabytes <= 0) || pairs <= 0) {
    std::fprintf(stderr, "SIZE_MB and PAIRS must be positive\n");
    return 2;
  }
  char pattern[] = "/var/tmp/vunda-compare-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  const std::string input = generated ? dir + "/input.lst" : listing;
  if (generated)
    std::ofstream(input, std::ios::binary)
        << vunda::GenerateListing(std::size_t(megabytes) << 20);
  const std::string old_out = dir + "/old.lst", new_out = dir + "/new.lst";
  Measure({old_vunda, input, old_out}, "/dev/null");
  Measure({new_vunda, input, new_out}, "/dev/null");
  if (!SameBytes(old_out, new_out)) {
    std::fprintf(stderr, "OLD and NEW write different bytes\n");
    return 1;
  }
  const auto new_file = [](const std::string& out) {
    return [out] { std::filesystem::remove(out); };
  };
  const Contender old_run{
      "OLD", {old_vunda, input, old_out}, new_file(old_out), {}};
  const Contender new_run{
      "NEW", {new_vunda, input, new_out}, new_file(new_out), {}};
  const auto rounds = AlternatingRounds(old_run, new_run, pairs);
  std::filesystem::remove_all(dir);

  const std::string what =
      generated ? std::to_string(megabytes) + " MB listing" : listing;
  std::printf("%s, %d pairs, order alternating, each run writing a new file\n",
              what.c_str(), pairs);
  std::printf("  %-4s %14s %13s %12s\n", "", "median wall s", "median CPU s",
              "mean user s");
  // One run's user time is a sample of a few clock ticks where the kernel
  // splits CPU time by them, so its mean over the runs is what tells it.
  const auto mean_user = [&](auto of) {
    double sum = 0;
    for (const auto& round : rounds)
      sum += of(round).user;
    return sum / double(rounds.size());
  };
  const auto print_row = [&](const char* name, auto of) {
    std::vector<double> wall, cpu;
    for (const auto& round : rounds) {
      wall.push_back(of(round).wall);
      cpu.push_back(CpuOf(of(round)));
    }
    std::printf("  %-4s %14.4f %13.4f %12.4f\n", name, Median(wall),
                Median(cpu), mean_user(of));
  };
  const auto of_old = [](const auto& round) { return round.first; };
  const auto of_new = [](const auto& round) { return round.second; };
  print_row("OLD", of_old);
  print_row("NEW", of_new);
  const auto pair_by_pair = [&](double (*field)(const Sample&)) {
    std::vector<double> ratios;
    for (const auto& round : rounds)
      ratios.push_back(Ratio(field(of_new(round)), field(of_old(round))));
    return Median(ratios);
  };
  // Below 10 ms a run's user time is mostly no tick or one.
  char user[40] = "too little to tell";
  if (std::min(mean_user(of_old), mean_user(of_new)) >= 0.01)
    std::snprintf(user, sizeof user, "%.3f (of the means)",
                  Ratio(mean_user(of_new), mean_user(of_old)));
  std::printf("  NEW/OLD: wall %.3f and CPU %.3f (pair by pair), user %s\n",
              pair_by_pair([](const Sample& s) { return s.wall; }),
              pair_by_pair(CpuOf), user);
  return 0;
}

}  // namespace vunda::bench

int main(int argc, char** argv) { return vunda::bench::Main(argc, argv); }
