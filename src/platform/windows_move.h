#ifndef VUNDA_PLATFORM_WINDOWS_MOVE_H_
#define VUNDA_PLATFORM_WINDOWS_MOVE_H_

// The order in which a Windows temp file takes its target's place, over
// steps that file_system_windows.cc carries out with Win32 calls. Pure, so
// that the order is tested natively: Wine keeps no inherited access
// entries, so it cannot show that the converted file inherits from its own
// folder. Each step returns true on success; Error then tells the
// platform's error number of the last one that failed.

#include <cstdint>

#include "platform/file_system.h"

namespace vunda {

class WindowsMoveSteps {
 public:
  virtual ~WindowsMoveSteps() = default;

  // The temp file's name still leads to the file this run holds.
  virtual bool StillNamed() = 0;
  // Keeps the target's own access list, explicit entries and whether it
  // inherits, before the target is replaced.
  virtual bool ReadTargetAccess() = 0;
  // The target's read-only, hidden, system and archive attributes.
  virtual bool TakeAttributes() = 0;
  virtual bool TargetUnchanged() = 0;
  // Renames the file over the target through its handle.
  virtual bool Rename() = 0;
  // Gives the file, now under the target's name, the access list kept, so
  // that what it inherits comes from the target's own folder.
  virtual bool ApplyTargetAccess() = 0;
  virtual bool Flush() = 0;
  // A console interrupt (Ctrl-C) that comes from HoldBreaks on ends the
  // process only at ReleaseBreaks, so that a file once renamed always
  // gets its access list and its flush.
  virtual void HoldBreaks() = 0;
  virtual void ReleaseBreaks() = 0;
  // A file that was not moved: private again (true), or removed.
  virtual bool StayPrivate() = 0;
  virtual void Remove() = 0;
  virtual std::uint32_t Error() = 0;
};

// Carries out the steps in their order and says how the move ended. Once
// the rename has happened the file is in place, whatever fails after it.
MoveOutcome MoveThroughSteps(WindowsMoveSteps* steps);

}  // namespace vunda

#endif  // VUNDA_PLATFORM_WINDOWS_MOVE_H_
