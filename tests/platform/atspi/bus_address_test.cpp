// The bus addresses the bridge connects to: local sockets only, whatever the
// root window says.
#include "bus_address.h"

#include <gtest/gtest.h>

namespace {

struct AddressCase {
  const char* address;
  bool taken;
};

// The quotes make the empty address visible in a failure message.
void PrintTo(const AddressCase& c, std::ostream* out) { *out << '"' << c.address << '"'; }

class BusAddressTest : public testing::TestWithParam<AddressCase> {};

TEST_P(BusAddressTest, OnlyLocalSocketsAreTaken) {
  EXPECT_EQ(atspi::is_local_socket_address(GetParam().address), GetParam().taken);
}

// Semicolons separate alternatives, and one that is not a local socket spoils the whole list, as
// in "unix:path=/a;unixexec:path=/bin/sh". A trailing semicolon is accepted but a trailing comma
// is not. Each entry needs a path or an abstract name, not both, with a value. A space must be
// written %20; a raw one, a cut-off %2 or a non-hex %zz is refused.
const AddressCase kAddresses[] = {
    {"unix:path=/run/user/1000/at-spi/bus_0,guid=0123456789abcdef0123456789abcdef", true},
    {"unix:abstract=/tmp/dbus-XyZ", true},
    {"unix:path=/tmp/a%20b", true},
    {"unix:path=/a;unix:abstract=b", true},
    {"unix:path=/a;", true},
    {"", false},
    {"unixexec:path=/bin/sh,argv1=-c,argv2=touch%20x", false},
    {"unix:path=/a;unixexec:path=/bin/sh", false},
    {"tcp:host=127.0.0.1,port=4000", false},
    {"nonce-tcp:host=localhost,port=4000,noncefile=/tmp/n", false},
    {"autolaunch:", false},
    {"launchd:env=DBUS_LAUNCHD_SESSION_BUS_SOCKET", false},
    {"unix:", false},
    {"unix:guid=0123", false},
    {"unix:path=/a,abstract=b", false},
    {"unix:path=", false},
    {"unix:path=/a,", false},
    {"unix:path=/a b", false},
    {"unix:path=/a%2", false},
    {"unix:path=/a%zz", false},
    {"unix:tmpdir=/tmp", false},
    {"unix:path=/a,runtime=yes", false},
    {"UNIX:path=/a", false},
};

// The cases keep their default numbers, since addresses hold characters that test names cannot.
INSTANTIATE_TEST_SUITE_P(Addresses, BusAddressTest, testing::ValuesIn(kAddresses));

}  // namespace
