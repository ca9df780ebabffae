// Starts openbox under a HOME of its own, so that neither the user's settings
// nor its log and session files come into play, and waits for it to manage.
#include "harness/window_manager.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "harness/wait.h"

namespace e2e {
namespace {

// The stock theme's one-pixel border is kept for undecorated windows: a
// program that asks for no decoration has to lose even that.
constexpr char kConfiguration[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <theme><name>Clearlooks</name><keepBorder>yes</keepBorder></theme>
  <desktops><number>1</number></desktops>
  <mouse>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
  </mouse>
</openbox_config>
)";

}  // namespace

WindowManager::WindowManager(XClient& x, const std::string& display_name) {
  const std::filesystem::path home = home_.path();
  home_.write("rc.xml", kConfiguration);
  Launch openbox{E2E_OPENBOX_PATH, "", std::nullopt, display_name};
  openbox.arguments = {"--sm-disable", "--config-file", (home / "rc.xml").string()};
  openbox.environment = {"HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / "config").string(),
                         "XDG_CACHE_HOME=" + (home / "cache").string(), "XDG_DATA_HOME=" + (home / "data").string(),
                         "XDG_STATE_HOME=" + (home / "state").string()};
  process_ = std::make_unique<RunningProgram>(openbox);

  std::optional<std::string> managing;
  eventually([&] { return (managing = x.window_manager()) == "Openbox" || !process_->running(); });
  if (managing != "Openbox") {
    std::ostringstream how;
    how << "openbox never took over the screen";
    if (!process_->running()) {
      how << "; it ended with ";
      PrintTo(process_->wait(), &how);
    }
    how << "; it wrote \"" << process_->standard_error() << "\"";
    throw std::runtime_error(how.str());
  }

  // Openbox names itself a little before it manages what is mapped meanwhile:
  // a window of ours shown then would stay as it is, unmanaged. Once a probe
  // window is taken on, any later one will be.
  bool ready = false;
  for (int attempt = 0; !ready && attempt < 10; ++attempt) {
    Window probe = x.open_window({0, 0, 10, 10}, "probe");
    auto managed = [&] {
      std::vector<Window> clients = x.managed_clients();
      return std::find(clients.begin(), clients.end(), probe) != clients.end();
    };
    ready = eventually(managed, 2s);
    x.destroy(probe);
    eventually([&] { return !managed(); });
  }
  if (!ready) throw std::runtime_error("openbox never managed a window of the test's own");
}

WindowManager::~WindowManager() = default;

}  // namespace e2e
