// kernel32's standard handles and console: what a standard stream leads to,
// one that is closed, and the console that a process here always has.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <windows.h>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct StreamCase {
  const char* name;
  std::function<int()> open;  // a new descriptor for standard error
  DWORD type;
};

void PrintTo(const StreamCase& stream, std::ostream* out) { *out << stream.name; }

// Standard error is the stream moved: GoogleTest reports on standard output.
class StandardErrorAs : public testing::TestWithParam<StreamCase> {
 protected:
  void SetUp() override { saved_ = dup(2); }
  void TearDown() override {
    dup2(saved_, 2);
    close(saved_);
  }
  // Leads standard error to `descriptor`, or closes it for -1.
  void lead_to(int descriptor) {
    if (descriptor < 0) {
      close(2);
      return;
    }
    dup2(descriptor, 2);
    close(descriptor);
  }
  int saved_ = -1;
};

TEST_P(StandardErrorAs, HasItsFileType) {
  lead_to(GetParam().open());
  HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  DWORD type = GetFileType(handle);
  EXPECT_EQ(handle != nullptr, GetParam().type != FILE_TYPE_UNKNOWN) << "a closed stream is no handle";
  EXPECT_NE(handle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(type, GetParam().type);
}

int pipe_end() {
  int ends[2];
  if (pipe(ends) != 0) return -1;
  close(ends[0]);
  return ends[1];
}

const std::vector<StreamCase> kStreams = {
    {"pipe", pipe_end, FILE_TYPE_PIPE},
    {"file", [] { return dup(fileno(std::tmpfile())); }, FILE_TYPE_DISK},
    {"character_device", [] { return open("/dev/null", O_WRONLY); }, FILE_TYPE_CHAR},
    {"closed", [] { return -1; }, FILE_TYPE_UNKNOWN},
};

INSTANTIATE_TEST_SUITE_P(Table, StandardErrorAs, testing::ValuesIn(kStreams),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Kernel, RefusesOtherStandardHandlesAndAnAttachment) {
  EXPECT_EQ(GetStdHandle(0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileType(nullptr), static_cast<DWORD>(FILE_TYPE_UNKNOWN));
  EXPECT_EQ(GetFileType(GetModuleHandleA(nullptr)), static_cast<DWORD>(FILE_TYPE_UNKNOWN));
  EXPECT_FALSE(AttachConsole(ATTACH_PARENT_PROCESS)) << "the parent's streams are there already";
}

}  // namespace
