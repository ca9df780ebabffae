// A private Xvfb for one test process, so that no test ever touches the
// user's own display and suites run side by side under `ctest -j`; a test may
// start more of its own, and kill one under a program's feet.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace e2e {

struct ServerOptions {
  std::string screen = "1280x1024x24";  // screen 0 as WIDTHxHEIGHTxDEPTH
  // Listens on TCP as well; only ever together with a cookie, so that no
  // one else on the network can connect meanwhile.
  bool tcp = false;
  std::filesystem::path auth_file;  // the cookies it demands (write_auth_file); none when empty
};

// An Xauthority file holding one MIT-MAGIC-COOKIE-1 of 16 bytes, for any display.
void write_auth_file(const std::filesystem::path& path, const std::string& cookie);
// 16 bytes from /dev/urandom.
std::string random_cookie();

class PrivateXServer {
 public:
  // Starts Xvfb on a display number it picks itself (-displayfd); throws
  // std::runtime_error when the server does not come up.
  explicit PrivateXServer(const ServerOptions& options = {});
  ~PrivateXServer();
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  // ":N", for DISPLAY and XOpenDisplay.
  const std::string& display_name() const { return display_name_; }
  int number() const { return number_; }

  // Ends the server at once with SIGKILL, as a crash would (no client is
  // told first), waits for it and clears the socket and lock it leaves.
  void crash();

 private:
  pid_t pid_ = -1;
  int number_ = -1;
  std::string display_name_;
};

// The process's one server, started on first use and stopped at exit.
PrivateXServer& x_server();

// The display the process's programs run on: x_server()'s, or in the Wine
// suite the Wine session's own server, which its tests take turns on.
const std::string& test_display();

}  // namespace e2e
