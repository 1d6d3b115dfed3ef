// ParseIPv4 reads what the Winsock address parser reads, on both sides: the
// short and octal forms people do not expect are part of that, and so are
// the text after a blank and the one address it refuses.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/socket.h"

namespace td {
namespace {

struct AddressCase {
  const char* text;
  bool parsed;
  const char* dotted;  // the address it gives, when parsed
};

TEST(ParseIPv4, ReadsTheFormsOfTheWinsockParser) {
  const AddressCase cases[] = {
      {"127.0.0.1", true, "127.0.0.1"},
      {"10.77.0.11", true, "10.77.0.11"},
      {"1.2.3", true, "1.2.0.3"},  // the last part fills the rest
      {"127.1", true, "127.0.0.1"},
      {"010.0.0.1", true, "8.0.0.1"},         // a leading 0: octal
      {"0x7f.0.0.1", true, "127.0.0.1"},      // hex
      {"127.0.0.1 tail", true, "127.0.0.1"},  // text after a blank is ignored
      {"255.255.255.255", false, nullptr},    // the one address refused
      {"256.0.0.1", false, nullptr},
      {"1.2.3.4.5", false, nullptr},
      {"localhost", false, nullptr},  // no name lookup
      {"1.2.3.x", false, nullptr},
  };
  for (const AddressCase& c : cases) {
    SCOPED_TRACE(c.text);
    uint32_t address = 0;
    ASSERT_EQ(platform::ParseIPv4(c.text, &address), c.parsed);
    if (!c.parsed) continue;
    char dotted[16];
    platform::FormatIPv4(address, dotted);
    EXPECT_STREQ(dotted, c.dotted);
  }
  uint32_t address = 0;
  EXPECT_FALSE(platform::ParseIPv4(nullptr, &address));
}

}  // namespace
}  // namespace td
