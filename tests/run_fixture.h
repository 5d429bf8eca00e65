#ifndef VUNDA_TESTS_RUN_FIXTURE_H_
#define VUNDA_TESTS_RUN_FIXTURE_H_

// A test that runs vunda in a scratch directory of its own, and the two
// ways a run without a terminal may end.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/child_process.h"
#include "tests/support/listing.h"
#include "tests/support/scratch_dir.h"

namespace vunda_test {

class RunInScratchDir : public testing::Test {
 protected:
  Outcome Run(std::vector<std::string> args) {
    return RunVunda({std::move(args), dir_.path(), std::nullopt});
  }
  std::string At(const std::string& name) const { return dir_ / name; }

  ScratchDir dir_;
};

inline void ExpectCompleteRun(const Outcome& outcome) {
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
}

// The notice after its reason, a line of its own on standard error.
inline void ExpectNotice(const Outcome& outcome) {
  EXPECT_EQ(outcome.exit_status, 1);
  EXPECT_EQ(outcome.out, "");
  const std::size_t reason_end = outcome.err.find('\n');
  EXPECT_EQ(outcome.err.rfind("vunda: ", 0), 0u) << outcome.err;
  EXPECT_EQ(reason_end == std::string::npos
                ? outcome.err
                : outcome.err.substr(reason_end + 1),
            kNotice);
}

// The notice after exactly `reason`.
inline void ExpectNotice(const Outcome& outcome, const std::string& reason) {
  ExpectNotice(outcome);
  EXPECT_EQ(outcome.err, reason + kNotice);
}

}  // namespace vunda_test

#endif  // VUNDA_TESTS_RUN_FIXTURE_H_
