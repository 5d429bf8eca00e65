#include "platform/windows_move.h"

namespace vunda {

namespace {

constexpr std::uint32_t kErrorFileNotFound = 2;    // ERROR_FILE_NOT_FOUND
constexpr std::uint32_t kErrorNotSameDevice = 17;  // ERROR_NOT_SAME_DEVICE

MoveOutcome NotMoved(WindowsMoveSteps* steps, std::uint32_t error) {
  steps->StayPrivate();
  return {MoveOutcome::Kind::Failed, int(error), error == kErrorNotSameDevice};
}

// The rename and the steps that complete it.
MoveOutcome RenameAndComplete(WindowsMoveSteps* steps) {
  if (!steps->Rename())
    return NotMoved(steps, steps->Error());
  if (!steps->ApplyTargetAccess())
    return {MoveOutcome::Kind::AccessNotCarried, int(steps->Error())};
  if (!steps->Flush())
    return {MoveOutcome::Kind::NotDurable, int(steps->Error())};
  return {MoveOutcome::Kind::Durable};
}

}  // namespace

MoveOutcome MoveThroughSteps(WindowsMoveSteps* steps) {
  if (!steps->StillNamed())
    return NotMoved(steps, kErrorFileNotFound);
  if (!steps->ReadTargetAccess() || !steps->TakeAttributes())
    return NotMoved(steps, steps->Error());
  if (!steps->TargetUnchanged()) {
    steps->Remove();
    return {MoveOutcome::Kind::TargetChanged};
  }
  steps->HoldBreaks();
  const MoveOutcome moved = RenameAndComplete(steps);
  steps->ReleaseBreaks();
  return moved;
}

}  // namespace vunda
