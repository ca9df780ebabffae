// A call from the bus on one of the objects, and what its answers share:
// the methods in requests.cpp, the properties in properties.cpp.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "accessible.h"
#include "message.h"
#include "text.h"

namespace atspi {

inline constexpr std::string_view kProperties = "org.freedesktop.DBus.Properties";

struct Error {
  const char* name;
  std::string text;
};

// One call: the object it names, its arguments, and the error it may end in.
struct Call {
  Node node;
  Reader arguments;
  std::optional<Error> error{};
};

struct Method {
  std::string_view interface;
  std::string_view member;
  std::string_view arguments;  // the signature the call must have
  void (*answer)(Call&, Appender&);
};

Reference reference_to(const Node& node);
Reference null_reference();
void invalid_arguments(Call& call, std::string text);
bool implements(const Node& node, std::string_view interface);

// The objects' locale: the answer to the application's GetLocale and the
// value of Accessible's Locale.
void locale(Call& call, Appender& out);
// The text that the Text interface's calls read.
Text text_of_call(const Call& call);

// org.freedesktop.DBus.Properties's Get, GetAll and Set, which every object has.
std::span<const Method> property_methods();

}  // namespace atspi
