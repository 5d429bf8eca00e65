#include "driver/replacement.h"

#include "driver/run_plan.h"

namespace vunda {

bool NamesInput(FileSystem* files, const std::string& path,
                const FileFacts& input) {
  if (!input.regular)
    return false;  // a pipe or device is not emptied by writing it
  const std::optional<FileFacts> output = files->LookUpFile(path);
  return output && output->SameFileAs(input);
}

bool CanReplaceInPlace(FileSystem* files, const FileFacts& input) {
  if (!input.regular)
    return false;
  const std::optional<FileFacts> temp =
      files->LookUpEntry(std::string(kTempName));
  return !(temp && temp->SameFileAs(input));
}

}  // namespace vunda
