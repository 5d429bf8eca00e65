#include <string>
#include <vector>

#include "driver/run_driver.h"
#include "platform/console.h"
#include "platform/signals.h"

int main(int argc, char** argv) {
  vunda::InstallSignalHandlers();
  vunda::Console console;
  const std::vector<std::string> args(argv + 1, argv + argc);
  return vunda::RunDriver(&console).Run(args);
}
