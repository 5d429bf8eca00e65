#ifndef VUNDA_TESTS_LISTING_H_
#define VUNDA_TESTS_LISTING_H_

// A small listing with a wide record, a narrow pair and ordinary lines, and
// what it converts to in both arrangements.

#include <string>

namespace vunda_test {

inline const std::string kKey42 = "PT-0000000042";
inline const std::string kKey43 = "PT-0000000043";

inline std::string Fields(const std::string& digits) {
  std::string out;
  for (char d : digits)
    out += std::string(14, d);
  return out;
}

inline const std::string kListing =
    "* survey listing\r\n"
    "Q" +
    kKey42 + Fields("123456") +
    " tail\r\n"
    "R" +
    kKey43 + Fields("135") +
    "\r\n"
    "r" +
    kKey43 + Fields("246") +
    "\r\n"
    "end\r\n";

inline const std::string kInterleaved =
    "* survey listing\r\n"
    "Q" +
    kKey42 + Fields("135") +
    " tail\r\n"
    "q" +
    kKey42 + Fields("246") +
    "\r\n"
    "R" +
    kKey43 + Fields("123456") +
    "\r\n"
    "end\r\n";

inline const std::string kBlock =
    "* survey listing\r\n"
    "Q" +
    kKey42 + Fields("123") +
    " tail\r\n"
    "q" +
    kKey42 + Fields("456") +
    "\r\n"
    "R" +
    kKey43 + Fields("123456") +
    "\r\n"
    "end\r\n";

inline const std::string kNotice =
    "Chyba v modulu VUNDA (dodatek k SW KALMIR).\r\n"
    "\r\n"
    "Stisknete nejakou klavesu...\r\n";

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
