#include "platform/windows_move.h"

namespace vunda {

namespace {

constexpr std::uint32_t kErrorFileNotFound = 2;    // ERROR_FILE_NOT_FOUND
constexpr std::uint32_t kErrorNotSameDevice = 17;  // ERROR_NOT_SAME_DEVICE

// Not moved, for `error` (of the rename itself when `renaming`).
MoveOutcome NotMoved(WindowsMoveSteps* steps, std::uint32_t error,
                     bool renaming = false) {
  MoveOutcome failed{MoveOutcome::Kind::Failed, int(error),
                     error == kErrorNotSameDevice};
  failed.rename_refused = renaming;
  failed.text_kept = steps->StayPrivate();
  return failed;
}

// The rename and the steps that complete it.
MoveOutcome RenameAndComplete(WindowsMoveSteps* steps) {
  if (!steps->Rename())
    return NotMoved(steps, steps->Error(), true);
  if (!steps->ApplyTargetAccess())
    return {MoveOutcome::Kind::AccessNotCarried, int(steps->Error())};
  if (!steps->Flush())
    return {MoveOutcome::Kind::NotDurable, int(steps->Error())};
  return {MoveOutcome::Kind::Durable};
}

}  // namespace

MoveOutcome MoveThroughSteps(WindowsMoveSteps* steps) {
  if (!steps->StillNamed()) {
    MoveOutcome unnamed = NotMoved(steps, kErrorFileNotFound);
    unnamed.text_kept = false;  // the name holds another file now
    return unnamed;
  }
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
