#ifndef VUNDA_TESTS_SUPPORT_CASE_NAME_H_
#define VUNDA_TESTS_SUPPORT_CASE_NAME_H_

// Rows of parameterised tests carry a name: it names the test case, and a
// failing case prints it instead of the row's bytes.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace vunda_test {

struct NamedCase {
  const char* name;

  friend std::ostream& operator<<(std::ostream& out, const NamedCase& row) {
    return out << row.name;
  }
};

// Names each instantiated case after its row, for INSTANTIATE_TEST_SUITE_P.
struct CaseName {
  template <typename Row>
  std::string operator()(const testing::TestParamInfo<Row>& info) const {
    return info.param.name;
  }
};

}  // namespace vunda_test

#endif  // VUNDA_TESTS_SUPPORT_CASE_NAME_H_
