// The conversion's own cost, without the write unit: RecordReshaper::Feed
// over a generated listing already cut into lines in memory, into an
// output that only counts the bytes, and into the line writer's batch (but
// no system call). Counts heap allocations in the steady state, which
// should be none. Then the whole work of a run's own thread, reading and
// cutting lines included, over a listing read from memory into an output
// that takes every write: what a run costs in user time, without the
// system's noise.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "bench/listing_generator.h"
#include "driver/run_driver.h"
#include "linefile/line_writer.h"
#include "reshape/record_reshaper.h"

namespace {

std::atomic<long> g_allocations{0};

}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1))
    return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

std::vector<std::string_view> CutLines(const std::string& listing) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t end;
       (end = listing.find("\r\n", start)) != std::string::npos;
       start = end + 2)
    lines.emplace_back(listing.data() + start, end - start);
  return lines;
}

// An output that counts the bytes handed to it.
class CountingOutput {
 public:
  // Counts, keeps nothing: any line's fixed pieces fit.
  static constexpr std::size_t kFixedRoom =
      vunda::kRecordLayout.FixedBytes() + 2;

  template <std::size_t N>
  void Fixed(const char* bytes) {
    benchmark::DoNotOptimize(bytes);
    bytes_ += N;
  }
  void Bytes(std::string_view bytes) {
    benchmark::DoNotOptimize(bytes.data());
    bytes_ += bytes.size();
  }
  void EndLine() { ++lines_; }
  std::size_t bytes() const { return bytes_ + lines_; }

 private:
  std::size_t bytes_ = 0;
  std::size_t lines_ = 0;
};

// Hands out a listing held in memory, as a file read would.
class MemoryInput : public vunda::InputFile {
 public:
  explicit MemoryInput(std::string_view bytes) : rest_(bytes) {}
  vunda::IoResult Read(char* buffer, std::size_t capacity) override {
    const std::size_t size = rest_.copy(buffer, capacity);
    rest_.remove_prefix(size);
    return {size, 0};
  }
  int Close() override { return 0; }

 private:
  std::string_view rest_;
};

// Takes every write and keeps nothing.
class DiscardingOutput : public vunda::OutputFile {
 public:
  vunda::IoResult Write(const char* data, std::size_t size) override {
    benchmark::DoNotOptimize(data);
    return {size, 0};
  }
  int Close() override { return 0; }
};

void BM_Feed(benchmark::State& state) {
  const vunda::SplitArrangement arrangement =
      state.range(0) ? vunda::SplitArrangement::Block
                     : vunda::SplitArrangement::Interleaved;
  static const std::string listing = vunda::GenerateListing(16 << 20);
  static const std::vector<std::string_view> lines = CutLines(listing);
  vunda::RecordReshaper reshaper(arrangement);
  for (std::string_view line : lines)  // grow the buffers once
    reshaper.Feed(line);
  DiscardingOutput discard;
  vunda::LineWriter writer(&discard);
  const bool with_writer = state.range(1) != 0;
  const long allocations_before = g_allocations.load();
  for (auto _ : state) {
    CountingOutput counted;
    for (std::string_view line : lines) {
      if (with_writer) {
        vunda::LineWriter::Appender out(&writer);
        reshaper.Feed(line, out);
      } else {
        reshaper.Feed(line, counted);
      }
    }
    benchmark::DoNotOptimize(counted.bytes());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * listing.size());
  state.counters["allocations_per_line"] =
      benchmark::Counter(double(g_allocations.load() - allocations_before) /
                         (double(state.iterations()) * lines.size()));
}
// Arguments: Interleaved (0) or Block (1); Feed alone (0) or into the
// writer's batch (1).
BENCHMARK(BM_Feed)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

void BM_ConvertLines(benchmark::State& state) {
  static const std::string listing = vunda::GenerateListing(16 << 20);
  for (auto _ : state) {
    MemoryInput input(listing);
    DiscardingOutput discard;
    const vunda::RunEnd end = vunda::ConvertLines(&input, &discard, {});
    benchmark::DoNotOptimize(end);
  }
  state.SetBytesProcessed(state.iterations() * listing.size());
}
BENCHMARK(BM_ConvertLines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
