// Checks on Windows, or under Wine, what the temp file of an in-place run
// promises everyone else: while a run holds it, nobody can open, delete or
// rename it and its access list admits only its owner; a second run waits
// for it; once moved into place it has the access list of the file it
// replaced, unless that file changed since it was read; and an output
// is written by one run at a time. Runs in the working directory; prints a line
// a check and exits non-zero when one fails.
//   windows_temp_file_check.exe

// clang-format off
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
// clang-format on

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/file_system.h"

namespace {

int g_failures = 0;

// Counts how often a run said that it waits.
struct Waits : vunda::LockWaitReport {
  void WaitBegins(const std::string&) override {}
  void StillWaiting(const std::string&, vunda::LockHolder) override { ++said; }
  int said = 0;
} g_waits;

void Check(const char* what, bool passed) {
  std::printf("%s: temp file: %s\n", passed ? "ok" : "FAILED", what);
  if (!passed)
    ++g_failures;
}

std::wstring UserSid() {
  HANDLE token;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::string buffer(size, '\0');
  GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
  CloseHandle(token);
  wchar_t* text = nullptr;
  ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid,
                         &text);
  std::wstring sid = text ? text : L"";
  LocalFree(text);
  return sid;
}

// The access list of `name` in SDDL form; empty when it cannot be read.
std::wstring AccessListOf(const wchar_t* name) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(name, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, nullptr, nullptr,
                            &descriptor) != ERROR_SUCCESS)
    return {};
  wchar_t* text = nullptr;
  ConvertSecurityDescriptorToStringSecurityDescriptorW(
      descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr);
  std::wstring list = text ? text : L"";
  LocalFree(text);
  LocalFree(descriptor);
  return list;
}

bool SetAccessList(const wchar_t* name, const std::wstring& sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
          sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
    return false;
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
  const bool set =
      SetNamedSecurityInfoW(
          const_cast<wchar_t*>(name), SE_FILE_OBJECT,
          DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
          nullptr, nullptr, dacl, nullptr) == ERROR_SUCCESS;
  LocalFree(descriptor);
  return set;
}

// Checks that the access list of `name` admits nobody but `user`. Local
// System may be there as well: Wine lists it for every file, and it has
// every access anyway.
void CheckAdmitsOnly(const char* what, const wchar_t* name,
                     const std::wstring& user) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL dacl = nullptr;
  bool only = GetNamedSecurityInfoW(
                  name, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                  nullptr, &dacl, nullptr, &descriptor) == ERROR_SUCCESS &&
              dacl != nullptr;
  for (DWORD i = 0; only && i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    GetAce(dacl, i, &ace);
    if (static_cast<ACE_HEADER*>(ace)->AceType != ACCESS_ALLOWED_ACE_TYPE)
      continue;
    wchar_t* sid = nullptr;
    ConvertSidToStringSidW(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart,
                           &sid);
    only = sid && (sid == user || std::wstring(sid) == L"S-1-5-18");
    LocalFree(sid);
  }
  LocalFree(descriptor);
  Check(what, only);
  if (!only)
    std::printf("  access list %ls admits others than %ls\n",
                AccessListOf(name).c_str(), user.c_str());
}

// The error another opener of `name` meets; 0 when it can open it.
DWORD OpenError(const wchar_t* name, DWORD access) {
  HANDLE handle = CreateFileW(
      name, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return GetLastError();
  CloseHandle(handle);
  return 0;
}

std::string ContentOf(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Write(const char* name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

struct SecondRun {
  vunda::RealFileSystem files;
  std::unique_ptr<vunda::TempFile> temp;
};

DWORD WINAPI TakeTempFile(void* run) {
  auto* second = static_cast<SecondRun*>(run);
  second->temp = second->files.CreateTemp("vunda.tmp", {}, &g_waits).file;
  return 0;
}

// `name` held as an in-place run holds its input, once the run has read
// it and closed its text.
std::unique_ptr<vunda::HeldInput> HeldAndRead(vunda::RealFileSystem* files,
                                              const char* name) {
  std::unique_ptr<vunda::HeldInput> held =
      files->HoldInput(name, &g_waits).file;
  if (held)
    held->Text()->Close();
  return held;
}

void CheckHeldAndMoved(vunda::RealFileSystem* files, const std::wstring& user) {
  Write("target.lst", "old\r\n");
  // Open to everyone, which no new file is by default.
  const std::wstring shared_list = L"D:P(A;;FA;;;" + user + L")(A;;FA;;;WD)";
  SetAccessList(L"target.lst", shared_list);
  const std::wstring target_list = AccessListOf(L"target.lst");
  std::unique_ptr<vunda::HeldInput> held = HeldAndRead(files, "target.lst");

  std::unique_ptr<vunda::TempFile> temp =
      files->CreateTemp("vunda.tmp", {}, &g_waits).file;
  Check("created", temp != nullptr);
  if (!temp || !held)
    return;
  Check("held: nobody else can read it",
        OpenError(L"vunda.tmp", GENERIC_READ) == ERROR_SHARING_VIOLATION);
  Check("held: nobody else can write it",
        OpenError(L"vunda.tmp", GENERIC_WRITE) == ERROR_SHARING_VIOLATION);
  Check("held: nobody else can delete it", !DeleteFileW(L"vunda.tmp"));
  Check("held: nobody else can rename it",
        !MoveFileW(L"vunda.tmp", L"moved.tmp"));
  CheckAdmitsOnly("held: admits only its owner", L"vunda.tmp", user);

  const std::string text = "new\r\n";
  vunda::OutputFile* output = temp->Output();
  Check("written",
        output->Write(text.data(), text.size()).bytes == text.size() &&
            output->Close() == 0);
  Check("moved into place", temp->MoveInto("target.lst", *held).kind ==
                                vunda::MoveOutcome::Kind::Durable);
  temp.reset();
  held.reset();
  Check("moved: the target has the text", ContentOf("target.lst") == text);
  Check("moved: the target keeps its access list",
        !target_list.empty() && AccessListOf(L"target.lst") == target_list);
  Check("moved: no vunda.tmp left",
        GetFileAttributesW(L"vunda.tmp") == INVALID_FILE_ATTRIBUTES);
}

void CheckOlderFileMadePrivate(vunda::RealFileSystem* files,
                               const std::wstring& user) {
  Write("vunda.tmp", "an older run's text\r\n");
  SetAccessList(L"vunda.tmp", L"D:P(A;;FA;;;WD)");
  std::unique_ptr<vunda::TempFile> temp =
      files->CreateTemp("vunda.tmp", {}, &g_waits).file;
  Check("an older vunda.tmp is taken", temp != nullptr);
  CheckAdmitsOnly("an older vunda.tmp open to everyone is made private",
                  L"vunda.tmp", user);
  temp.reset();
  DeleteFileW(L"vunda.tmp");
}

// A second run into the output `name`.
struct SecondOutput {
  vunda::RealFileSystem files;
  std::string name = "out.lst";
  std::unique_ptr<vunda::OpenedOutput> output;
};

DWORD WINAPI TakeOutput(void* run) {
  auto* second = static_cast<SecondOutput*>(run);
  second->output = second->files.OpenOutput(second->name, &g_waits).file;
  return 0;
}

// While `first` holds its file, a second run (`Second`, taking the file
// on a thread of its own with `take` into `held`) waits for it, gets it
// once the first lets go, and says once that it waited.
template <typename Second, typename File, typename Held>
void CheckSecondRunWaits(const std::string& what, std::unique_ptr<File> first,
                         DWORD(WINAPI* take)(void*), Held Second::*held) {
  const int said_before = g_waits.said;
  Second second;
  HANDLE thread = CreateThread(nullptr, 0, take, &second, 0, nullptr);
  Check((what + ": a second run waits while the first holds it").c_str(),
        first && WaitForSingleObject(thread, 1500) == WAIT_TIMEOUT);
  first.reset();
  Check((what + ": a second run gets it once the first lets go").c_str(),
        WaitForSingleObject(thread, 10000) == WAIT_OBJECT_0 &&
            second.*held != nullptr);
  Check((what + ": a second run said once that it waits").c_str(),
        g_waits.said == said_before + 1);
  CloseHandle(thread);
}

void CheckSecondRunWaits(vunda::RealFileSystem* files) {
  CheckSecondRunWaits("temp file",
                      files->CreateTemp("vunda.tmp", {}, &g_waits).file,
                      TakeTempFile, &SecondRun::temp);
  DeleteFileW(L"vunda.tmp");
}

// A target.lst holding "old", and a temp file holding "new" to take its
// place.
struct PreparedMove {
  std::unique_ptr<vunda::HeldInput> held;
  std::unique_ptr<vunda::TempFile> temp;
};

PreparedMove PrepareMove(vunda::RealFileSystem* files) {
  Write("target.lst", "old\r\n");
  PreparedMove move{HeldAndRead(files, "target.lst"),
                    files->CreateTemp("vunda.tmp", {}, &g_waits).file};
  if (move.temp) {
    const std::string text = "new\r\n";
    move.temp->Output()->Write(text.data(), text.size());
    move.temp->Output()->Close();
  }
  return move;
}

// A target that changed after it was read is not replaced, and the temp
// file goes; an unmoved empty temp file goes with its handle.
void CheckChangedTargetKept(vunda::RealFileSystem* files) {
  auto [held, temp] = PrepareMove(files);
  if (!temp || !held)
    return Check("created for a changed target", false);
  Write("target.lst", "old\r\nand more\r\n");
  Check("a changed target is not replaced",
        temp->MoveInto("target.lst", *held).kind ==
            vunda::MoveOutcome::Kind::TargetChanged);
  temp.reset();
  held.reset();
  Check("a changed target keeps its text",
        ContentOf("target.lst") == "old\r\nand more\r\n");
  Check("a changed target's temp file is removed",
        GetFileAttributesW(L"vunda.tmp") == INVALID_FILE_ATTRIBUTES);
  temp = files->CreateTemp("vunda.tmp", {}, &g_waits).file;
  temp.reset();
  Check("an unmoved empty temp file is removed",
        GetFileAttributesW(L"vunda.tmp") == INVALID_FILE_ATTRIBUTES);
}

// Whatever another program does with an older vunda.tmp, a run removes it
// and makes a fresh, private one, without waiting: it only waits for
// another run, which shares the file with nobody.
void CheckForeignHolders(const std::wstring& user) {
  struct Holder {
    const char* what;
    DWORD access;
    DWORD attributes;
  } holders[] = {
      {"a reader that shares everything", GENERIC_READ, 0},
      {"a holder of its attributes alone", FILE_READ_ATTRIBUTES, 0},
      {"nobody, the file read-only", 0, FILE_ATTRIBUTE_READONLY},
  };
  for (const Holder& holder : holders) {
    Write("vunda.tmp", "an older run's text\r\n");
    HANDLE held = INVALID_HANDLE_VALUE;
    if (holder.access)
      held = CreateFileW(L"vunda.tmp", holder.access,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
    if (holder.attributes)
      SetFileAttributesW(L"vunda.tmp", holder.attributes);
    SecondRun run;
    HANDLE thread = CreateThread(nullptr, 0, TakeTempFile, &run, 0, nullptr);
    const std::string what = std::string("held by ") + holder.what;
    Check((what + ": a fresh temp file at once").c_str(),
          WaitForSingleObject(thread, 5000) == WAIT_OBJECT_0 && run.temp);
    CloseHandle(thread);
    if (run.temp)
      CheckAdmitsOnly((what + ": private").c_str(), L"vunda.tmp", user);
    run.temp.reset();
    if (held != INVALID_HANDLE_VALUE)
      CloseHandle(held);
    SetFileAttributesW(L"vunda.tmp", FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(L"vunda.tmp");
  }
}

// After a failed move the text is never left readable by others: the
// file admits only its owner again, or it is gone.
void CheckFailedMoveStaysPrivate(vunda::RealFileSystem* files,
                                 const std::wstring& user) {
  auto [held, temp] = PrepareMove(files);
  if (!temp || !held)
    return Check("set up a failing move", false);
  Check("a move into a missing folder fails",
        temp->MoveInto("missing\\target.lst", *held).kind ==
            vunda::MoveOutcome::Kind::Failed);
  temp.reset();
  held.reset();
  if (GetFileAttributesW(L"vunda.tmp") != INVALID_FILE_ATTRIBUTES)
    CheckAdmitsOnly("after a failed move: private again", L"vunda.tmp", user);
  else
    Check("after a failed move: removed, since it could not be private", true);
  DeleteFileW(L"vunda.tmp");
}

// Looking up a pipe's name does not connect to it: a single-instance
// pipe keeps its one connection for the run's own opening.
void CheckPipeLookUpLeavesItsConnection(vunda::RealFileSystem* files) {
  const wchar_t* pipe = L"\\\\.\\pipe\\vunda-check";
  HANDLE server = CreateNamedPipeW(pipe, PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE, 1,
                                   4096, 4096, 0, nullptr);
  files->LookUp("\\\\.\\pipe\\vunda-check", vunda::Links::Follow);
  HANDLE client =
      CreateFileW(pipe, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  Check("a pipe looked up still takes the run's connection",
        server != INVALID_HANDLE_VALUE && client != INVALID_HANDLE_VALUE);
  CloseHandle(client);
  CloseHandle(server);
}

DWORD WINAPI ServeAndDisconnect(void* pipe) {
  HANDLE server = static_cast<HANDLE>(pipe);
  ConnectNamedPipe(server, nullptr);
  DWORD written = 0;
  WriteFile(server, "AB\r\n", 4, &written, nullptr);
  FlushFileBuffers(server);
  DisconnectNamedPipe(server);
  return 0;
}

// A pipe whose server flushes and disconnects has ended, as one whose
// writer closed it: its text, then the end, no failure.
void CheckDisconnectedPipeIsAnEnd(vunda::RealFileSystem* files) {
  const wchar_t* name = L"\\\\.\\pipe\\vunda-disconnect";
  HANDLE server = CreateNamedPipeW(name, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE,
                                   1, 4096, 4096, 0, nullptr);
  HANDLE thread =
      CreateThread(nullptr, 0, ServeAndDisconnect, server, 0, nullptr);
  vunda::FileFacts facts;
  vunda::Opened<vunda::InputFile> input =
      files->OpenInput("\\\\.\\pipe\\vunda-disconnect", &facts);
  std::string text;
  vunda::IoResult read{};
  char buffer[16];
  WaitForSingleObject(thread, 10000);
  while (input.file &&
         (read = input.file->Read(buffer, sizeof buffer)).bytes > 0)
    text.append(buffer, read.bytes);
  Check("a pipe whose server disconnects: its text, then the end",
        input.file && text == "AB\r\n" && read.code == 0);
  CloseHandle(thread);
  CloseHandle(server);
}

// An output that another run writes, which bears that run's mark, is
// waited for, and never written by two; one that another program holds
// open, sharing reading or nothing (as .NET's File.Create does), bears no
// mark and is refused within about a second, since that is no run.
void CheckOutputWrittenByOne(vunda::RealFileSystem* files) {
  CheckSecondRunWaits("output", files->OpenOutput("out.lst", &g_waits).file,
                      TakeOutput, &SecondOutput::output);

  for (DWORD share : {DWORD{FILE_SHARE_READ}, DWORD{0}}) {
    const std::string what = share ? "sharing reading" : "sharing nothing";
    HANDLE holder = CreateFileW(L"out.lst", GENERIC_WRITE, share, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    const ULONGLONG started = GetTickCount64();
    const vunda::Opened<vunda::OpenedOutput> refused =
        files->OpenOutput("out.lst", &g_waits);
    const ULONGLONG waited = GetTickCount64() - started;
    Check(("an output another program holds open, " + what +
           ": refused within about a second")
              .c_str(),
          holder != INVALID_HANDLE_VALUE && !refused.file &&
              refused.error == vunda::kHeldOpenByAnotherProgram &&
              waited < 3000);
    CloseHandle(holder);
  }
  Check("an output nobody holds is opened",
        files->OpenOutput("out.lst", &g_waits).file != nullptr);
  DeleteFileW(L"out.lst");
}

// The input of an in-place run, which it shares for reading while it
// reads it, bears its mark: a named run into it waits for that run,
// rather than taking it for another program's file.
void CheckNamedRunIntoAHeldInputWaits(vunda::RealFileSystem* files) {
  Write("held.lst", "the in-place run's input\r\n");
  std::unique_ptr<vunda::HeldInput> held =
      files->HoldInput("held.lst", &g_waits).file;
  SecondOutput named;
  named.name = "held.lst";
  HANDLE thread = CreateThread(nullptr, 0, TakeOutput, &named, 0, nullptr);
  Check("an in-place run's input: a named run into it waits",
        held && WaitForSingleObject(thread, 2500) == WAIT_TIMEOUT);
  held.reset();
  Check("an in-place run's input: the named run gets it once it is read",
        WaitForSingleObject(thread, 10000) == WAIT_OBJECT_0 && named.output);
  CloseHandle(thread);
  named.output.reset();
  DeleteFileW(L"held.lst");
}

// An older vunda.tmp that another program holds open and lets be read
// and written but not deleted cannot be removed, and bears no run's mark:
// the run says so within about a second, and leaves it, where it had
// waited for good.
void CheckUndeletableLeftoverIsNoRuns(vunda::RealFileSystem* files) {
  Write("vunda.tmp", "an older run's text\r\n");
  HANDLE held = CreateFileW(L"vunda.tmp", GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  const ULONGLONG started = GetTickCount64();
  const vunda::Opened<vunda::TempFile> temp =
      files->CreateTemp("vunda.tmp", {}, &g_waits);
  Check("a leftover another program holds undeletable: the notice soon",
        held != INVALID_HANDLE_VALUE && !temp.file &&
            temp.error == vunda::kHeldOpenByAnotherProgram &&
            GetTickCount64() - started < 3000);
  CloseHandle(held);
  Check("a leftover another program holds undeletable: left as it was",
        ContentOf("vunda.tmp") == "an older run's text\r\n");
  DeleteFileW(L"vunda.tmp");
}

}  // namespace

int main() {
  vunda::RealFileSystem files;
  const std::wstring user = UserSid();
  Check("this user's SID is known", !user.empty());
  CheckHeldAndMoved(&files, user);
  CheckOlderFileMadePrivate(&files, user);
  CheckSecondRunWaits(&files);
  CheckChangedTargetKept(&files);
  CheckForeignHolders(user);
  CheckFailedMoveStaysPrivate(&files, user);
  CheckPipeLookUpLeavesItsConnection(&files);
  CheckDisconnectedPipeIsAnEnd(&files);
  CheckOutputWrittenByOne(&files);
  CheckNamedRunIntoAHeldInputWaits(&files);
  CheckUndeletableLeftoverIsNoRuns(&files);
  return g_failures == 0 ? 0 : 1;
}
