// Measures vunda against the fastest run its write unit allows
// (write_floor), the machine's plain copy (cat), an awk program that
// does the same conversion, and vunda's own reads and writing behind with
// nothing converted, on generated listings of several sizes. Each
// contender runs several times, interleaved, after a sync; medians are
// printed, after the check that memory stays the same for long lines
// (which fails the benchmark when it does not) and the instructions vunda
// executes a line. The pair that writes new files (vunda and the block
// copy) runs once more on its own.
//   vunda_benchmark VUNDA WRITE_FLOOR CONVERT_AWK [SIZES_MB] [RUNS]

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/line_memory.h"
#include "bench/listing_generator.h"
#include "bench/measure.h"
#include "linefile/line_writer.h"
#include "reshape/record_layout.h"
#include "reshape/split_arrangement.h"

namespace vunda::bench {
namespace {

std::vector<int> ParseSizes(const char* list) {
  std::vector<int> sizes;
  std::stringstream in(list);
  for (std::string item; std::getline(in, item, ',');)
    sizes.push_back(std::stoi(item));
  return sizes;
}

// The awk peer's command line for `input`: the record layout's widths and
// `arrangement`'s fields, from the layout's own table.
std::vector<std::string> AwkConversion(const std::string& awk,
                                       SplitArrangement arrangement,
                                       const std::string& input) {
  const RecordLayout& layout = kRecordLayout;
  const std::size_t row = static_cast<std::size_t>(arrangement);
  std::string upper, lower;
  for (std::size_t slot = 0; slot < layout.slots(); ++slot) {
    upper += std::to_string(layout.UpperField(row, slot)) + " ";
    lower += std::to_string(layout.LowerField(row, slot)) + " ";
  }
  std::vector<std::string> command = {"awk"};
  for (const std::string& variable :
       {"key=" + std::to_string(layout.key_width),
        "field=" + std::to_string(layout.field_width),
        "fields=" + std::to_string(layout.fields),
        "boundary=" + std::to_string(layout.narrow_wide_boundary),
        "upper_fields=" + upper, "lower_fields=" + lower}) {
    command.push_back("-v");
    command.push_back(variable);
  }
  command.insert(command.end(), {"-f", awk, input});
  return command;
}

void CheckSameOutput(const std::string& vunda, const std::string& awk,
                     const std::string& dir, const std::string& input,
                     bool block) {
  const std::string ours = dir + "/check_vunda.lst";
  const std::string theirs = dir + "/check_awk.lst";
  std::vector<std::string> args{vunda, input, ours};
  if (block) {
    std::filesystem::copy_file(
        input, ours, std::filesystem::copy_options::overwrite_existing);
    args = {vunda, ours, "/err"};
  }
  Measure(args, "/dev/null");
  Measure(
      AwkConversion(
          awk, block ? SplitArrangement::Block : SplitArrangement::Interleaved,
          input),
      theirs);
  if (!SameBytes(ours, theirs)) {
    std::fprintf(stderr, "awk and vunda disagree (%s)\n",
                 block ? "Block" : "Interleaved");
    std::exit(1);
  }
}

// The instructions that vunda executes converting a listing of
// `megabytes`, less those of a run on `empty`, a line and a byte, as
// counted by valgrind's cachegrind. Unlike CPU time, the count does not
// change with how fast the machine happens to run.
void CountInstructions(const std::string& vunda, const std::string& dir,
                       const std::string& empty, int megabytes) {
  const std::string listing =
      vunda::GenerateListing(std::size_t(megabytes) << 20);
  const std::string input = dir + "/counted.lst";
  std::ofstream(input, std::ios::binary) << listing;
  const auto instructions = [&](const std::string& path) {
    const std::string counts = dir + "/cachegrind.out";
    Measure(
        {"valgrind", "--tool=cachegrind", "--cache-sim=no",
         "--log-file=" + dir + "/cachegrind.log",
         "--cachegrind-out-file=" + counts, vunda, path, dir + "/counted.out"},
        "/dev/null");
    std::ifstream in(counts);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("summary: ", 0) == 0)
        return std::stod(line.substr(9));
    }
    std::fprintf(stderr, "no instruction count from cachegrind\n");
    std::exit(1);
  };
  const double converting = instructions(input) - instructions(empty);
  const auto lines = std::count(listing.begin(), listing.end(), '\r');
  std::printf(
      "%d MB listing: vunda executes %.0f instructions a line, %.2f a byte "
      "(cachegrind)\n",
      megabytes, converting / lines, converting / listing.size());
  std::filesystem::remove(input);
}

// The median ratio of `ours` to `theirs` over `runs` rounds of the two
// alone, the order alternating from round to round: neither then always
// follows the other, nor what the rotation of all contenders puts first.
double PairAloneRatio(const Contender& ours, const Contender& theirs,
                      int runs) {
  std::vector<double> ratios;
  for (const auto& [of_ours, of_theirs] : AlternatingRounds(ours, theirs, runs))
    ratios.push_back(Ratio(of_ours.wall, of_theirs.wall));
  return Median(ratios);
}

}  // namespace

int Main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: vunda_benchmark VUNDA WRITE_FLOOR CONVERT_AWK "
                 "[SIZES_MB] [RUNS]\n");
    return 2;
  }
  // A run's peak memory, as its resource usage reports it, includes what
  // this process had resident when it forked the run; so every large
  // buffer here goes back to the system once freed, whatever its size.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  const std::string vunda = argv[1], floor = argv[2], awk = argv[3];
  const std::vector<int> sizes = ParseSizes(argc > 4 ? argv[4] : "1,50,200");
  const int runs = argc > 5 ? std::atoi(argv[5]) : 5;
  char pattern[] = "/var/tmp/vunda-bench-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  const std::string input = dir + "/input.lst";
  const std::string out = dir + "/out.lst";
  const std::string in_place = dir + "/in_place.lst";

  const std::string empty = dir + "/empty.lst";
  std::ofstream(empty).close();
  long empty_peak = 0;
  for (int i = 0; i < runs; ++i)
    empty_peak = std::max(empty_peak,
                          Measure({vunda, empty, out}, "/dev/null").peak_kib);
  std::printf("machine: %u cores; vunda on an empty input: peak RSS %ld KiB\n",
              std::thread::hardware_concurrency(), empty_peak);
  const bool flat_memory = CheckLineMemory(vunda, dir, 300);
  CountInstructions(vunda, dir, empty, 20);

  for (int megabytes : sizes) {
    std::ofstream(input, std::ios::binary)
        << vunda::GenerateListing(std::size_t(megabytes) << 20);
    CheckSameOutput(vunda, awk, dir, input, false);
    CheckSameOutput(vunda, awk, dir, input, true);
    Measure({vunda, input, out}, "/dev/null");
    const std::string output_bytes =
        std::to_string(std::filesystem::file_size(out));
    const auto fresh_copy = [&] {
      std::filesystem::copy_file(
          input, in_place, std::filesystem::copy_options::overwrite_existing);
    };
    const std::string fresh = dir + "/fresh.lst";
    const auto no_output = [&] { std::filesystem::remove(fresh); };
    std::vector<Contender> contenders = {
        {"vunda IN OUT", {vunda, input, out}, nullptr, {}},
        {"vunda IN OUT /err", {vunda, in_place, "/err"}, fresh_copy, {}},
        {"vunda IN (in place)", {vunda, in_place}, fresh_copy, {}},
        {"floor (" + std::to_string(vunda::LineWriter::kWriteUnit) +
             "-byte writes)",
         {floor, input, out, output_bytes},
         nullptr,
         {}},
        {"block copy (64 KiB)",
         {floor, input, out, output_bytes, "65536"},
         nullptr,
         {}},
        {"cat IN > OUT", {"cat", input}, nullptr, {}},
        {"awk (same conversion)",
         AwkConversion(awk, SplitArrangement::Interleaved, input),
         nullptr,
         {}},
        // The same pair, each run writing a new output file.
        {"vunda IN NEW", {vunda, input, fresh}, no_output, {}},
        {"block copy to NEW",
         {floor, input, fresh, output_bytes, "65536"},
         no_output,
         {}},
        // vunda's reads and writing behind, converting nothing.
        {"read, write behind to NEW",
         {floor, input, fresh, output_bytes, "behind"},
         no_output,
         {}},
        // What an in-place run's replacement comes to, converting nothing.
        {"copy, fsync, rename over IN",
         {floor, input, in_place, output_bytes, "replace"},
         fresh_copy,
         {}},
    };
    contenders[1].name = "vunda IN /err (in place)";
    // Each round starts with a different contender.
    for (int run = 0; run < runs; ++run) {
      for (std::size_t i = 0; i < contenders.size(); ++i) {
        Contender& c = contenders[(i + run) % contenders.size()];
        const bool to_stdout = c.argv[0] == "cat" || c.argv[0] == "awk";
        c.samples.push_back(c.RunOnce(to_stdout ? out : "/dev/null"));
      }
    }
    std::printf(
        "\n%d MB listing (%zu bytes in, %s bytes out), %d runs each, "
        "medians\n",
        megabytes, std::filesystem::file_size(input), output_bytes.c_str(),
        runs);
    std::printf("  %-26s %9s %9s %9s %12s\n", "", "wall s", "user s",
                "system s", "peak KiB");
    for (const Contender& c : contenders)
      std::printf("  %-26s %9.3f %9.3f %9.3f %12ld\n", c.name.c_str(),
                  c.MedianOf(&Sample::wall), c.MedianOf(&Sample::user),
                  c.MedianOf(&Sample::system), c.PeakKib());
    const Contender& ours = contenders[0];
    const Contender& in_place_run = contenders[2];
    const Contender& block_copy = contenders[4];
    const Contender& awk_run = contenders[6];
    const Contender& ours_new = contenders[7];
    const Contender& copy_new = contenders[8];
    const Contender& behind_new = contenders[9];
    const Contender& replace_copy = contenders[10];
    const auto ratio = [](const Contender& a, const Contender& b,
                          double Sample::*field) {
      return Ratio(a.MedianOf(field), b.MedianOf(field));
    };
    // Pair by pair: the median of each round's ratio, which the machine's
    // drift from round to round cancels out of.
    const auto pair_by_pair = [&](const Contender& a, const Contender& b) {
      std::vector<double> ratios;
      for (int run = 0; run < runs; ++run)
        ratios.push_back(Ratio(a.samples[run].wall, b.samples[run].wall));
      return Median(ratios);
    };
    // CPU time is counted in clock ticks: under 10 ms it tells nothing.
    // Where the kernel splits a run's CPU time into user and system time
    // by the ticks that found it in each, one run's user time is a sample
    // of a few ticks, so the runs' range is printed beside the median.
    const double user = ours_new.MedianOf(&Sample::user);
    const auto [least_user, most_user] = ours_new.RangeOf(&Sample::user);
    const double per_gb = 1024.0 / megabytes;
    char user_per_gb[80] = "too little to tell";
    if (user >= 0.01)
      std::snprintf(user_per_gb, sizeof user_per_gb,
                    "%.3f s per GB (runs from %.3f to %.3f)", user * per_gb,
                    least_user * per_gb, most_user * per_gb);
    std::printf(
        "  new files, pair by pair: vunda/block copy wall %.3f (the pair "
        "alone, order alternating: %.3f), vunda user CPU %s\n",
        pair_by_pair(ours_new, copy_new),
        PairAloneRatio(ours_new, copy_new, runs), user_per_gb);
    std::printf(
        "  converting nothing, pair by pair: read, write behind/block copy "
        "wall %.3f, vunda/read, write behind wall %.3f\n",
        pair_by_pair(behind_new, copy_new), pair_by_pair(ours_new, behind_new));
    std::printf(
        "  in place, pair by pair: vunda/copy, fsync, rename wall %.3f\n",
        pair_by_pair(in_place_run, replace_copy));
    std::printf(
        "  vunda/awk: wall %.3f, user %.3f   vunda/block copy: wall "
        "%.3f   in place/awk: wall %.3f   peak RSS above empty "
        "input: %ld KiB\n",
        ratio(ours, awk_run, &Sample::wall),
        ratio(ours, awk_run, &Sample::user),
        ratio(ours, block_copy, &Sample::wall),
        ratio(in_place_run, awk_run, &Sample::wall),
        ours.PeakKib() - empty_peak);
  }
  std::filesystem::remove_all(dir);
  return flat_memory ? 0 : 1;
}

}  // namespace vunda::bench

int main(int argc, char** argv) { return vunda::bench::Main(argc, argv); }
