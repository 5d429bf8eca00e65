#ifndef VUNDA_TESTS_SUPPORT_LISTING_H_
#define VUNDA_TESTS_SUPPORT_LISTING_H_

// A small listing with a wide record, a narrow pair and ordinary lines, and
// what it converts to in both arrangements, built from the record layout's
// table, so that a change of the layout changes them too. The tests that
// pin the bytes users see by length (78 and 79) keep fixtures of their
// own.

#include <string>
#include <vector>

#include "reshape/record_layout.h"

namespace vunda_test {

// One field of a record line, all `digit`.
inline std::string Field(char digit) {
  return std::string(vunda::kRecordLayout.field_width, digit);
}

// The fields named by `digits`, one Field each.
inline std::vector<std::string> Fields(const std::string& digits) {
  std::vector<std::string> fields;
  for (char digit : digits)
    fields.push_back(Field(digit));
  return fields;
}

// A record line from readable pieces: its letter, a key, fields and a
// tail.
inline std::string Record(char letter, const std::string& key,
                          const std::vector<std::string>& fields,
                          const std::string& tail = "") {
  std::string line(1, letter);
  line += key;
  for (const std::string& field : fields)
    line += field;
  return line + tail;
}

// A key of the layout's width: "PT-" and the number, zeros between.
inline std::string Key(int number) {
  const std::string digits = std::to_string(number);
  return "PT-" +
         std::string(vunda::kRecordLayout.key_width - 3 - digits.size(), '0') +
         digits;
}

inline const std::string kKey42 = Key(42);
inline const std::string kKey43 = Key(43);

inline const std::string kListing =
    "* survey listing\r\n" + Record('Q', kKey42, Fields("123456"), " tail") +
    "\r\n" + Record('R', kKey43, Fields("135")) + "\r\n" +
    Record('r', kKey43, Fields("246")) + "\r\nend\r\n";

inline const std::string kInterleaved =
    "* survey listing\r\n" + Record('Q', kKey42, Fields("135"), " tail") +
    "\r\n" + Record('q', kKey42, Fields("246")) + "\r\n" +
    Record('R', kKey43, Fields("123456")) + "\r\nend\r\n";

inline const std::string kBlock =
    "* survey listing\r\n" + Record('Q', kKey42, Fields("123"), " tail") +
    "\r\n" + Record('q', kKey42, Fields("456")) + "\r\n" +
    Record('R', kKey43, Fields("123456")) + "\r\nend\r\n";

// Output leaves vunda in units of this many bytes, as users have always
// seen it: what a stopped run leaves, and what a reader of a pipe gets
// before the run waits for more input.
inline constexpr std::size_t kWriteUnit = 128;

// The failure notice, byte for byte.
inline const std::string kNotice =
    "Chyba v modulu VUNDA (dodatek k SW KALMIR).\r\n"
    "\r\n"
    "Stisknete nejakou klavesu...\r\n";

// The line on standard error before the notice: what failed and why.
inline std::string Reason(const std::string& why) {
  return "vunda: " + why + "\n";
}
inline std::string CannotOpenInput(const std::string& name,
                                   const std::string& system_words) {
  return Reason("cannot open input '" + name + "': " + system_words);
}
inline std::string CannotCreateOutput(const std::string& name,
                                      const std::string& system_words) {
  return Reason("cannot create output '" + name + "': " + system_words);
}
// The reasons that concern the working directory name it: `cwd`, its
// full path.
inline std::string CannotCreateTemp(const std::string& cwd,
                                    const std::string& system_words) {
  return Reason("cannot create vunda.tmp in the working directory '" + cwd +
                "': " + system_words);
}
// Where a failed in-place run leaves its converted text.
inline std::string TextLeftIn(const std::string& cwd) {
  return "the converted text is left in vunda.tmp in '" + cwd + "'";
}
inline std::string CannotReplace(const std::string& name,
                                 const std::string& why) {
  return Reason("cannot replace '" + name + "': " + why);
}
// The reason of an in-place run whose input lies in `directory` of another
// file system than the working directory `cwd`.
inline std::string OnAnotherFileSystem(const std::string& cwd,
                                       const std::string& directory) {
  return "vunda.tmp is on another file system (Invalid cross-device link); " +
         TextLeftIn(cwd) + ": convert the file from its own directory (cd '" +
         directory + "'), or with find ... -execdir vunda {} \\;";
}
inline const std::string kChangedDuringTheRun =
    "it changed during the run, and is left as it now is";
// What a run that waited for another says of an input changed meanwhile.
inline const std::string kChangedWhileWaiting =
    "it changed while this run waited, and is left as it now is";
inline const std::string kReplacedWhileWaiting =
    "another run replaced it while this one waited, and it is left as that "
    "run made it";
inline std::string NotInPlace(const std::string& name, const std::string& why) {
  return Reason("cannot convert '" + name + "' in place: " + why);
}
inline const std::string kNoInputNamed =
    Reason("no input file named; usage: vunda INPUT [OUTPUT | /err]");
inline const std::string kTooManyNames = Reason(
    "too many names: vunda converts one file a run; for several, run it once "
    "a file: for f in *.lst; do vunda \"$f\"; done");
inline const std::string kSwitchWithOutput =
    Reason("/err cannot be combined with an output name");

// What a run says once it has waited a while for another run's lock.
inline std::string WaitingFor(const std::string& name) {
  return "vunda: waiting for another run to finish with '" + name + "'\n";
}

// The warning of a run that replaced `name` but could not flush the
// rename to disk, for the system's `reason`.
inline std::string NotDurableWarning(const std::string& name,
                                     const std::string& reason) {
  return "vunda: warning: " + name +
         " is converted, but the rename could not be flushed to disk (" +
         reason + ")\n";
}

// A longer listing: `blocks` copies of kListing, each after an ordinary line
// that names `tag` and the block's number; with `converted`, what it turns
// into (kInterleaved in each place).
inline std::string LongListing(const std::string& tag, int blocks,
                               bool converted = false) {
  std::string listing;
  for (int n = 0; n < blocks; ++n) {
    listing += "* " + tag + " block " + std::to_string(n) + "\r\n";
    listing += converted ? kInterleaved : kListing;
  }
  return listing;
}

}  // namespace vunda_test

#endif  // VUNDA_TESTS_SUPPORT_LISTING_H_
