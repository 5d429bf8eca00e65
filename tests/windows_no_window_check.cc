// Checks on Windows, or under Wine, that vunda started by a parent with
// CREATE_NO_WINDOW, whose console nobody sees, shows the notice on
// standard error and does not wait for a key. Prints a line a check and
// exits non-zero when one fails.
//   windows_no_window_check.exe VUNDA_EXE

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

int g_failures = 0;

void Check(const char* what, bool passed) {
  std::printf("%s: no window: %s\n", passed ? "ok" : "FAILED", what);
  if (!passed)
    ++g_failures;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2)
    return 2;
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE errors = CreateFileW(L"no_window.txt", GENERIC_WRITE, FILE_SHARE_READ,
                              &inherited, CREATE_ALWAYS, 0, nullptr);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = errors;
  startup.hStdError = errors;
  std::string command = std::string("\"") + argv[1] + "\" missing.lst";
  PROCESS_INFORMATION process;
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE,
                      CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process))
    return 2;
  const bool ended =
      WaitForSingleObject(process.hProcess, 10000) == WAIT_OBJECT_0;
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  if (!ended)
    TerminateProcess(process.hProcess, 9);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  CloseHandle(errors);
  std::ifstream written("no_window.txt", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(written)),
                         std::istreambuf_iterator<char>());
  Check("ends without a key", ended);
  Check("status 1", status == 1);
  Check("the notice on standard error",
        text.find("Chyba v modulu VUNDA (dodatek k SW KALMIR).") !=
            std::string::npos);
  return g_failures == 0 ? 0 : 1;
}
