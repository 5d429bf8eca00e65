#ifndef VUNDA_PLATFORM_RUN_MARK_H_
#define VUNDA_PLATFORM_RUN_MARK_H_

// On Windows a run holds the files it writes by sharing them with nobody,
// and so does many another program (.NET's File.Create, editors, virus
// scanners): a sharing violation alone does not tell a run from them. So
// a run marks every file it holds with a named kernel object that only a
// run makes and every run can see: a run's file is waited for, any other
// holder is refused. Pure, so that it is tested natively.

#include <string>

#include "platform/file_system.h"

namespace vunda {

// The name of the mark of `file`, whose full path is `full_path`: its
// volume and file id where the file system gives them, else a hash of its
// full path with letter case ignored; in the global namespace, which every
// session sees, or in the session's own.
std::wstring RunMarkName(const FileFacts& file, const std::wstring& full_path,
                         bool global);

}  // namespace vunda

#endif  // VUNDA_PLATFORM_RUN_MARK_H_
