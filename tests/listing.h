#ifndef VUNDA_TESTS_LISTING_H_
#define VUNDA_TESTS_LISTING_H_

// A small listing with a wide record, a narrow pair and ordinary lines, and
// what it converts to in both arrangements.

#include <string>
#include <vector>

namespace vunda_test {

// One 14-byte field of a record line, all `digit`.
inline std::string Field(char digit) { return std::string(14, digit); }

// The fields named by `digits`, one Field each.
inline std::vector<std::string> Fields(const std::string& digits) {
  std::vector<std::string> fields;
  for (char digit : digits)
    fields.push_back(Field(digit));
  return fields;
}

// A record line from readable pieces: its letter, a 13-byte key, fields
// and a tail.
inline std::string Record(char letter, const std::string& key,
                          const std::vector<std::string>& fields,
                          const std::string& tail = "") {
  std::string line(1, letter);
  line += key;
  for (const std::string& field : fields)
    line += field;
  return line + tail;
}

inline const std::string kKey42 = "PT-0000000042";
inline const std::string kKey43 = "PT-0000000043";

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

// The failure notice, byte for byte.
inline const std::string kNotice =
    "Chyba v modulu VUNDA (dodatek k SW KALMIR).\r\n"
    "\r\n"
    "Stisknete nejakou klavesu...\r\n";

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

#endif  // VUNDA_TESTS_LISTING_H_
