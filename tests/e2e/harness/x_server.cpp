// Starts and stops the private Xvfb: the server writes its display number to
// a pipe once it accepts connections, which is the only wait needed.
#include "harness/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness/program.h"
#include "harness/wait.h"

namespace e2e {
namespace {

std::string log_path_for(pid_t parent) {
  static int started = 0;  // servers of one process start one after another
  return "/tmp/e2e-xvfb-" + std::to_string(parent) + "-" + std::to_string(started++) + ".log";
}

std::string read_text(const std::string& path) {
  std::ifstream log(path);
  std::stringstream text;
  text << log.rdbuf();
  return text.str();
}

// Reads the display number that Xvfb writes, or returns -1 when the server
// ends or says nothing in time.
int read_display_number(int fd) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (text.find('\n') == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return -1;
    pollfd ready{fd, POLLIN, 0};
    int polled = poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return -1;
    char buffer[32];
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return -1;
    text.append(buffer, static_cast<size_t>(got));
  }
  return std::atoi(text.c_str());
}

bool reap(pid_t pid, std::chrono::milliseconds timeout) {
  return eventually([&] { return waitpid(pid, nullptr, WNOHANG) != 0; }, timeout, 10ms);
}

}  // namespace

void write_auth_file(const std::filesystem::path& path, const std::string& cookie) {
  // Family, address, display number, name and data, each counted in two big-endian bytes;
  // the wildcard family with an empty number matches every display.
  auto counted = [](const std::string& field) {
    return std::string{char(field.size() >> 8), char(field.size() & 0xFF)} + field;
  };
  std::ofstream out(path, std::ios::binary);
  out << "\xFF\xFF" << counted("") << counted("") << counted("MIT-MAGIC-COOKIE-1") << counted(cookie);
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string random_cookie() {
  std::ifstream random("/dev/urandom", std::ios::binary);
  std::string cookie(16, '\0');
  if (!random.read(cookie.data(), std::streamsize(cookie.size()))) throw std::runtime_error("no /dev/urandom");
  return cookie;
}

PrivateXServer::PrivateXServer(const ServerOptions& options) {
  if (options.tcp && options.auth_file.empty()) throw std::logic_error("a TCP server needs a cookie");
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  const std::string log_path = log_path_for(getpid());
  const std::string fd_text = std::to_string(pipe_fds[1]);
  const std::string auth_file = options.auth_file.string();
  std::vector<const char*> argv{E2E_XVFB_PATH, "-displayfd",           fd_text.c_str(), "-screen",
                                "0",           options.screen.c_str(), "-noreset"};
  if (options.tcp)
    argv.insert(argv.end(), {"-listen", "tcp"});
  else
    argv.insert(argv.end(), {"-nolisten", "tcp"});
  if (!auth_file.empty()) argv.insert(argv.end(), {"-auth", auth_file.c_str()});
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // The server must not outlive a test process that is killed.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(1);
    setpgid(0, 0);
    fcntl(pipe_fds[1], F_SETFD, 0);
    int null_fd = open("/dev/null", O_RDWR);
    int log_fd = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    dup2(log_fd >= 0 ? log_fd : null_fd, 2);
    execv(argv[0], const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  close(pipe_fds[1]);
  int number = read_display_number(pipe_fds[0]);
  close(pipe_fds[0]);
  if (number < 0) {
    ::kill(pid_, SIGKILL);
    reap(pid_, kPatience);
    std::string log = read_text(log_path);
    unlink(log_path.c_str());
    throw std::runtime_error("Xvfb did not start; its log:\n" + log);
  }
  unlink(log_path.c_str());
  number_ = number;
  display_name_ = ":" + std::to_string(number);
}

void PrivateXServer::crash() {
  if (pid_ <= 0) return;
  const pid_t was = pid_;
  ::kill(pid_, SIGKILL);
  reap(pid_, kPatience);
  pid_ = -1;
  // Another server may already have taken the number over (Xvfb replaces a
  // lock whose process is gone), so only a lock that still names ours goes.
  const std::string lock = "/tmp/.X" + std::to_string(number_) + "-lock";
  if (std::atol(read_text(lock).c_str()) != was) return;
  unlink(("/tmp/.X11-unix/X" + std::to_string(number_)).c_str());
  unlink(lock.c_str());
}

PrivateXServer::~PrivateXServer() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  if (!reap(pid_, 5s)) {
    ::kill(pid_, SIGKILL);
    reap(pid_, 5s);
  }
}

PrivateXServer& x_server() {
  static PrivateXServer server;
  return server;
}

const std::string& test_display() {
  static const std::string name = [] {
    std::optional<std::string> session = wine_session();
    if (!session) return x_server().display_name();
    std::string display = read_text(*session + "/display");
    if (display.empty()) throw std::runtime_error("the Wine session in " + *session + " is not running");
    return display.substr(0, display.find('\n'));
  }();
  return name;
}

}  // namespace e2e
