#ifndef VUNDA_DRIVER_REPLACEMENT_H_
#define VUNDA_DRIVER_REPLACEMENT_H_

#include <string>

#include "platform/file_system.h"

namespace vunda {

// True when `path` leads to the regular file `input`, whatever name it
// uses (another path, a hard or a symbolic link): writing it as the output
// would empty the input, so the run converts in place instead.
bool NamesInput(FileSystem* files, const std::string& path,
                const FileFacts& input);

// True when `input` can take the converted text in place: a regular file
// that is not itself the temp file through which the text is written.
bool CanReplaceInPlace(FileSystem* files, const FileFacts& input);

}  // namespace vunda

#endif  // VUNDA_DRIVER_REPLACEMENT_H_
