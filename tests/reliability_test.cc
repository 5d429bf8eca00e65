// Evidence that an in-place run loses no data: killed at any moment, the
// input holds exactly its old or its new content; runs at the same time
// in one directory neither mix their texts nor cut one short.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <thread>

#include "tests/child_process.h"
#include "tests/run_fixture.h"
#include "tests/support/listing.h"
#include "tests/support/scratch_dir.h"

namespace vunda_test {
namespace {

using Clock = std::chrono::steady_clock;
using ReliabilityTest = RunInScratchDir;

long long SizeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// When to kill the run: once the temp file has reached `temp_bytes`
// (-1: not before it has been moved into place), or after `delay`.
struct KillMoment {
  long long temp_bytes;
  std::chrono::microseconds delay;
};

TEST_F(ReliabilityTest, KilledAtAnyMomentTheInputIsOldOrNew) {
  const std::string old_text = LongListing("kill", 16000);
  const std::string new_text = LongListing("kill", 16000, true);
  const std::string input = At("a.lst");
  const std::string temp = At("vunda.tmp");

  WriteFile(input, old_text);
  const auto start = Clock::now();
  ExpectCompleteRun(Run({"a.lst"}));
  const auto run_time = Clock::now() - start;
  ASSERT_EQ(ReadFile(input), new_text);

  const long long full = static_cast<long long>(new_text.size());
  std::vector<KillMoment> moments;
  for (int k = 0; k < 30; ++k)  // spread over the writing of the text
    moments.push_back({full * k / 30, {}});
  for (int k = 0; k < 5; ++k)  // text complete: flushing and moving
    moments.push_back({full, {}});
  for (int k = 0; k < 5; ++k)  // moved into place, not yet ended
    moments.push_back({-1, {}});
  for (int k = 1; k <= 10; ++k)  // by the clock, from start to past the end
    moments.push_back(
        {0, std::chrono::duration_cast<std::chrono::microseconds>(run_time) *
                k / 9});

  // Kills one run at `moment`; true when the kill landed before its end.
  const auto kill_at = [&](const KillMoment& moment, bool* left_old) {
    WriteFile(input, old_text);
    unlink(temp.c_str());
    ChildProcess child({{"a.lst"}, dir_.path(), std::nullopt});
    if (moment.delay.count() > 0) {
      std::this_thread::sleep_for(moment.delay);
    } else if (moment.temp_bytes >= 0) {
      while (SizeOf(temp) < moment.temp_bytes && child.Running()) {
      }
    } else {
      while (SizeOf(temp) < 0 && child.Running()) {
      }
      while (SizeOf(temp) >= 0 && child.Running()) {
      }
    }
    child.Signal(SIGKILL);
    const Outcome outcome = child.Wait();
    const std::string content = ReadFile(input);
    *left_old = content == old_text;
    EXPECT_TRUE(*left_old || content == new_text)
        << "input is neither old nor new: " << content.size() << " bytes";
    return outcome.signal == SIGKILL;
  };

  int killed = 0, killed_old = 0, finished = 0;
  for (const KillMoment& moment : moments) {
    // A moment aimed at the temp file is tried again when a busy machine
    // let the run end before the kill, so that the kills still land.
    const int tries = moment.delay.count() > 0 ? 1 : 3;
    bool landed = false, left_old = false;
    for (int attempt = 0; attempt < tries && !landed; ++attempt)
      landed = kill_at(moment, &left_old);
    if (landed) {
      ++killed;
      killed_old += left_old;
    } else {
      ++finished;
    }
  }
  std::cout << "kill moments tried: " << moments.size() << " (" << killed
            << " killed mid-run: " << killed_old << " left the old text, "
            << killed - killed_old << " the new; " << finished
            << " had ended), input always whole\n";
  EXPECT_GE(killed, 30) << "too few kills landed while the run worked";
}

TEST_F(ReliabilityTest, EightRunsAtOnceInOneDirectoryDoNotMix) {
  constexpr int kRuns = 8;
  constexpr int kRounds = 20;
  int runs = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::unique_ptr<ChildProcess>> children;
    for (int i = 0; i < kRuns; ++i) {
      const std::string name = std::to_string(i) + ".lst";
      WriteFile(At(name), LongListing(name, 50 + 30 * i));
      children.push_back(std::make_unique<ChildProcess>(
          Launch{{name}, dir_.path(), std::nullopt}));
    }
    for (auto& child : children)
      ExpectCompleteRun(child->Wait());
    for (int i = 0; i < kRuns; ++i) {
      const std::string name = std::to_string(i) + ".lst";
      EXPECT_EQ(ReadFile(At(name)), LongListing(name, 50 + 30 * i, true))
          << name << " in round " << round;
      ++runs;
    }
    EXPECT_FALSE(Exists(At("vunda.tmp")));
  }
  std::cout << "concurrent runs: " << runs << " (" << kRuns << " at once, "
            << kRounds << " rounds), each converted exactly\n";
}

// Every run holds the output's lock from before it empties the file until
// it closes it, so runs into one output follow each other: the output
// ends as exactly one run's whole conversion. The later runs have shorter
// texts, which those still writing would otherwise run past.
TEST_F(ReliabilityTest, RunsIntoOneOutputLeaveOneWholeConversion) {
  constexpr int kRuns = 6;
  constexpr int kRounds = 5;
  const auto blocks = [](int run) { return 20000 - 3000 * run; };
  int wholes = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::unique_ptr<ChildProcess>> children;
    for (int i = 0; i < kRuns; ++i) {
      const std::string name = "in" + std::to_string(i) + ".lst";
      WriteFile(At(name), LongListing(name, blocks(i)));
      children.push_back(std::make_unique<ChildProcess>(
          Launch{{name, "shared.out"}, dir_.path()}));
    }
    for (auto& child : children)
      ExpectCompleteRun(child->Wait());
    const std::string result = ReadFile(At("shared.out"));
    int whole = 0;
    for (int i = 0; i < kRuns; ++i) {
      const std::string name = "in" + std::to_string(i) + ".lst";
      whole += result == LongListing(name, blocks(i), true);
    }
    EXPECT_EQ(whole, 1) << "a mix of runs in round " << round << ", "
                        << result.size() << " bytes";
    wholes += whole == 1;
  }
  std::cout << "runs into one output: " << kRuns * kRounds << " (" << kRuns
            << " at once, " << kRounds << " rounds), " << wholes
            << " rounds ended as one run's whole conversion\n";
}

// A run that read the file before the other replaced it does not put its
// conversion of the old text over the new one: it shows the notice.
TEST_F(ReliabilityTest, TwoRunsOfOneFileGiveOneOrTwoConversions) {
  const std::string original = LongListing("same", 400);
  WriteFile(At("a.lst"), original);
  ExpectCompleteRun(Run({"a.lst"}));
  const std::string once = ReadFile(At("a.lst"));
  ExpectCompleteRun(Run({"a.lst"}));
  const std::string twice = ReadFile(At("a.lst"));
  ASSERT_NE(once, twice);

  int ones = 0, twos = 0;
  for (int round = 0; round < 20; ++round) {
    WriteFile(At("a.lst"), original);
    ChildProcess first({{"a.lst"}, dir_.path(), std::nullopt});
    ChildProcess second({{"a.lst"}, dir_.path(), std::nullopt});
    const Outcome outcomes[] = {first.Wait(), second.Wait()};
    int notices = 0;
    for (const Outcome& outcome : outcomes) {
      if (outcome.exit_status == 1) {
        ExpectNotice(outcome);
        ++notices;
      } else {
        ExpectCompleteRun(outcome);
      }
    }
    const std::string result = ReadFile(At("a.lst"));
    EXPECT_TRUE(result == once || result == twice)
        << "a mix of two runs, round " << round;
    EXPECT_EQ(notices, result == once ? 1 : 0) << "round " << round;
    ones += result == once;
    twos += result == twice;
    EXPECT_FALSE(Exists(At("vunda.tmp")));
  }
  std::cout << "same file twice at once: " << ones << " ended as one "
            << "conversion (the other run refused it with the notice), " << twos
            << " as two, none mixed\n";
}

}  // namespace
}  // namespace vunda_test
