// A private Xvfb for one test process, so that no test ever touches the
// user's own display and suites run side by side under `ctest -j`; a test may
// start more of its own, and kill one under a program's feet.
#pragma once

#include <sys/types.h>

#include <string>

namespace e2e {

class PrivateXServer {
 public:
  // Starts Xvfb on a display number it picks itself (-displayfd); throws
  // std::runtime_error when the server does not come up.
  PrivateXServer();
  ~PrivateXServer();
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  // ":N", for DISPLAY and XOpenDisplay.
  const std::string& display_name() const { return display_name_; }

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

}  // namespace e2e
