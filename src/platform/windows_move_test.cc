#include "platform/windows_move.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vunda {
namespace {

// Records each step and fails the one named.
class RecordedSteps : public WindowsMoveSteps {
 public:
  explicit RecordedSteps(std::string failing, std::uint32_t error = 5)
      : failing_(std::move(failing)), error_(error) {}

  bool StillNamed() override { return Step("StillNamed"); }
  bool ReadTargetAccess() override { return Step("ReadTargetAccess"); }
  bool TakeAttributes() override { return Step("TakeAttributes"); }
  bool TargetUnchanged() override { return Step("TargetUnchanged"); }
  bool Rename() override { return Step("Rename"); }
  bool ApplyTargetAccess() override { return Step("ApplyTargetAccess"); }
  bool Flush() override { return Step("Flush"); }
  void HoldBreaks() override { Step("HoldBreaks"); }
  void ReleaseBreaks() override { Step("ReleaseBreaks"); }
  bool StayPrivate() override { return Step("StayPrivate"); }
  void Remove() override { Step("Remove"); }
  std::uint32_t Error() override { return error_; }

  std::vector<std::string> steps;
  std::string failing_also;  // a second step that fails

 private:
  bool Step(const std::string& name) {
    steps.push_back(name);
    return name != failing_ && name != failing_also;
  }

  std::string failing_;
  std::uint32_t error_;
};

using Steps = std::vector<std::string>;

// The target's access list is read before the target is replaced and
// given to the file only once it is under the target's name, so that what
// it inherits comes from the target's own folder, not from the working
// directory where the temp file was. A break from the rename to the flush
// waits for them.
TEST(WindowsMoveTest, AccessListIsGivenUnderTheTargetsName) {
  RecordedSteps steps("");
  EXPECT_EQ(MoveThroughSteps(&steps).kind, MoveOutcome::Kind::Durable);
  EXPECT_EQ(steps.steps,
            (Steps{"StillNamed", "ReadTargetAccess", "TakeAttributes",
                   "TargetUnchanged", "HoldBreaks", "Rename",
                   "ApplyTargetAccess", "Flush", "ReleaseBreaks"}));
}

TEST(WindowsMoveTest, EachFailureEndsAsItShould) {
  const struct {
    const char* failing;
    MoveOutcome::Kind kind;
    Steps last;  // the last steps taken
  } cases[] = {
      {"StillNamed", MoveOutcome::Kind::Failed, {"StillNamed", "StayPrivate"}},
      {"ReadTargetAccess",
       MoveOutcome::Kind::Failed,
       {"ReadTargetAccess", "StayPrivate"}},
      {"TakeAttributes",
       MoveOutcome::Kind::Failed,
       {"TakeAttributes", "StayPrivate"}},
      {"TargetUnchanged",
       MoveOutcome::Kind::TargetChanged,
       {"TargetUnchanged", "Remove"}},
      {"Rename",
       MoveOutcome::Kind::Failed,
       {"Rename", "StayPrivate", "ReleaseBreaks"}},
      // In place already: nothing is made private or removed.
      {"ApplyTargetAccess",
       MoveOutcome::Kind::AccessNotCarried,
       {"Rename", "ApplyTargetAccess", "ReleaseBreaks"}},
      {"Flush",
       MoveOutcome::Kind::NotDurable,
       {"ApplyTargetAccess", "Flush", "ReleaseBreaks"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing);
    RecordedSteps steps(c.failing);
    const MoveOutcome outcome = MoveThroughSteps(&steps);
    EXPECT_EQ(outcome.kind, c.kind);
    ASSERT_GE(steps.steps.size(), c.last.size());
    EXPECT_EQ(Steps(steps.steps.end() - c.last.size(), steps.steps.end()),
              c.last);
  }
}

// What a failed move tells the reason: a rename refused, across volumes
// or not, and whether the text stays in the temp file.
TEST(WindowsMoveTest, AFailedMoveSaysWhatFailedAndWhereTheTextIs) {
  RecordedSteps across("Rename", 17);  // ERROR_NOT_SAME_DEVICE
  const MoveOutcome outcome = MoveThroughSteps(&across);
  EXPECT_TRUE(outcome.other_file_system);
  EXPECT_TRUE(outcome.rename_refused);
  EXPECT_TRUE(outcome.text_kept);
  EXPECT_EQ(outcome.error, 17);
  RecordedSteps denied("Rename", 5);
  const MoveOutcome refused = MoveThroughSteps(&denied);
  EXPECT_FALSE(refused.other_file_system);
  EXPECT_TRUE(refused.rename_refused);
  RecordedSteps unreadable("ReadTargetAccess", 5);
  EXPECT_FALSE(MoveThroughSteps(&unreadable).rename_refused);
  RecordedSteps not_private("Rename");
  not_private.failing_also = "StayPrivate";
  EXPECT_FALSE(MoveThroughSteps(&not_private).text_kept);
}

}  // namespace
}  // namespace vunda
