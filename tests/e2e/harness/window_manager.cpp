// Starts the manager under a HOME of its own, so that neither the user's
// settings nor its log and session files come into play, and waits for it to
// manage.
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

// Windows go where their program asks, never where the user would click.
constexpr char kTwmConfiguration[] = R"(RandomPlacement
UsePPosition "on"
)";

Launch manager_launch(Manager manager, const std::filesystem::path& home, const std::string& display_name) {
  if (manager == Manager::twm) {
    Launch twm{E2E_TWM_PATH, "", std::nullopt, display_name};
    twm.arguments = {"-f", (home / "twmrc").string()};
    return twm;
  }
  Launch openbox{E2E_OPENBOX_PATH, "", std::nullopt, display_name};
  openbox.arguments = {"--sm-disable", "--config-file", (home / "rc.xml").string()};
  return openbox;
}

}  // namespace

WindowManager::WindowManager(XClient& x, const std::string& display_name, Manager manager) {
  const std::filesystem::path home = home_.path();
  home_.write("rc.xml", kConfiguration);
  home_.write("twmrc", kTwmConfiguration);
  Launch launch = manager_launch(manager, home, display_name);
  launch.environment = {"HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / "config").string(),
                        "XDG_CACHE_HOME=" + (home / "cache").string(), "XDG_DATA_HOME=" + (home / "data").string(),
                        "XDG_STATE_HOME=" + (home / "state").string()};
  process_ = std::make_unique<RunningProgram>(launch);
  auto failure = [&](const std::string& what) {
    std::ostringstream how;
    how << what;
    if (!process_->running()) {
      how << "; it ended with ";
      PrintTo(process_->wait(), &how);
    }
    how << "; it wrote \"" << process_->standard_error() << "\"";
    return std::runtime_error(how.str());
  };

  // Openbox names itself once it owns the screen; twm says nothing, so a
  // window of the test's own that it frames is the sign.
  if (manager == Manager::openbox) {
    std::optional<std::string> managing;
    eventually([&] { return (managing = x.window_manager()) == "Openbox" || !process_->running(); });
    if (managing != "Openbox") throw failure("openbox never took over the screen");
  }

  // Openbox names itself a little before it manages what is mapped meanwhile:
  // a window of ours shown then would stay as it is, unmanaged. Once a probe
  // window is taken on, any later one will be.
  auto takes_on = [&](Window probe) {
    if (manager == Manager::twm) {
      std::optional<Window> up = x.parent(probe);
      return up && *up != x.root();
    }
    std::vector<Window> clients = x.managed_clients();
    return std::find(clients.begin(), clients.end(), probe) != clients.end();
  };
  bool ready = false;
  for (int attempt = 0; !ready && attempt < 10 && process_->running(); ++attempt) {
    Window probe = x.open_window({0, 0, 10, 10}, "probe");
    ready = eventually([&] { return takes_on(probe); }, 2s);
    x.destroy(probe);
    eventually([&] { return !takes_on(probe); });
  }
  if (!ready) throw failure("the manager never managed a window of the test's own");
}

WindowManager::~WindowManager() = default;

}  // namespace e2e
