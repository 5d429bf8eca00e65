#ifndef VUNDA_DRIVER_INFORMATION_H_
#define VUNDA_DRIVER_INFORMATION_H_

#include <optional>
#include <string>
#include <vector>

namespace vunda {

// What `vunda --help` (or `-h`) and `vunda --version` print. Only as the
// sole argument: with anything after it, the name is a file's as always,
// and a file of that name alone is reached as ./--help.
std::optional<std::string> InformationFor(const std::vector<std::string>& args);

}  // namespace vunda

#endif  // VUNDA_DRIVER_INFORMATION_H_
