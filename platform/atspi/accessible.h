// The accessible objects as a screen reader sees them, read from user32's own
// records whenever asked: the application, its windows, and the items of the
// window menu while it is open. Nothing here is kept between requests, so an
// object that is gone is simply not found.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "window_menu.h"

namespace atspi {

struct Node {
  enum class Kind { application, window, menu_item };
  Kind kind = Kind::application;
  HWND window = nullptr;  // the window, or the popup that shows the item
  int item = -1;          // the menu item's index
  bool operator==(const Node&) const = default;
};

inline constexpr std::string_view kRootPath = "/org/a11y/atspi/accessible/root";
inline constexpr std::string_view kNullPath = "/org/a11y/atspi/null";

// The object that `path` names, or none when it is malformed or gone.
std::optional<Node> node_at(std::string_view path);
std::string path_of(const Node& node);

// Roles and states by AT-SPI's numbers.
enum Role : uint32_t {
  kRoleAlert = 2,
  kRoleFrame = 23,
  kRoleLabel = 29,
  kRoleMenuItem = 35,
  kRolePanel = 39,
  kRolePopupMenu = 41,
  kRolePushButton = 43,
  kRoleSeparator = 50,
  kRoleWindow = 69,
  kRoleApplication = 75,
};
enum State : uint32_t {
  kStateActive = 1,
  kStateEnabled = 8,
  kStateFocusable = 11,
  kStateFocused = 12,
  kStateModal = 16,
  kStateSelectable = 22,
  kStateSelected = 23,
  kStateSensitive = 24,
  kStateShowing = 25,
  kStateVisible = 30,
  kStateIsDefault = 39,
};
// The set as AT-SPI sends it: two 32-bit words.
using StateSet = std::array<uint32_t, 2>;
inline bool has(const StateSet& set, State state) { return (set[state / 32] >> (state % 32)) & 1; }

uint32_t role_of(const Node& node);
std::string_view role_name(uint32_t role);
// In UTF-8, as D-Bus carries it.
std::string name_of(const Node& node);
StateSet states_of(const Node& node);

// The application's parent is the desktop, which is not ours: none.
std::optional<Node> parent_of(const Node& node);
std::vector<Node> children_of(const Node& node);
int index_in_parent(const Node& node);

// Screen coordinates; none for the application.
std::optional<RECT> extents_of(const Node& node);
// The top-level window the object is in, for extents relative to it.
HWND top_level_window_of(const Node& node);

// The one action of a button ("click") or a menu item ("activate"); none elsewhere.
std::optional<std::string_view> action_of(const Node& node);
// As GTK writes it, which screen readers read: "<mnemonic>;<path>;<accelerator>".
std::string key_binding_of(const Node& node);
// Only posts what the action's input would post; false where it cannot be done.
bool do_action(const Node& node);

// The text of a label, for the Text interface; none elsewhere.
std::optional<std::string> text_of(const Node& node);

inline constexpr std::string_view kAccessible = "org.a11y.atspi.Accessible";
inline constexpr std::string_view kApplication = "org.a11y.atspi.Application";
inline constexpr std::string_view kComponent = "org.a11y.atspi.Component";
inline constexpr std::string_view kAction = "org.a11y.atspi.Action";
inline constexpr std::string_view kText = "org.a11y.atspi.Text";
std::vector<std::string_view> interfaces_of(const Node& node);

}  // namespace atspi
