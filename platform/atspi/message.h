// Reading and writing D-Bus message bodies through libdbus's iterators.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "dbus_library.h"

namespace atspi {

// The library, for the bridge's files; only once a bus was found.
const DBusLibrary& dbus();

// An object on the bus: its owner's name and its path, D-Bus's "(so)".
struct Reference {
  std::string name;
  std::string path;
};

// Appends arguments at the end of a message's body. A failed append (no
// memory) spoils the message, which ok() then tells.
class Appender {
 public:
  explicit Appender(DBusMessage* message);
  void string(std::string_view value);
  void object_path(std::string_view value);
  void int16(int16_t value);
  void int32(int32_t value);
  void uint32(uint32_t value);
  void boolean(bool value);
  void real(double value);
  void reference(const Reference& value);
  // A struct or dict entry takes no signature, an array its element's, a variant its content's.
  void open(int type, const char* contained = nullptr);
  void close();
  bool ok() const { return ok_; }

 private:
  void basic(int type, const void* value);
  std::deque<DBusMessageIter> open_;  // the body's iterator, then each open container's; never moved
  bool ok_ = true;
};

// Reads a body whose signature the caller has checked: each call takes the next argument.
class Reader {
 public:
  explicit Reader(DBusMessage* message);
  std::string string();
  std::string object_path();
  int32_t int32();
  uint32_t uint32();
  bool boolean();
  // The type of the argument at the reader's position, DBUS_TYPE_INVALID past the end.
  int type();
  // Steps into the container at the reader's position (a variant, a struct).
  Reader inner();

 private:
  Reader() = default;
  void basic(int type, void* value);
  DBusMessageIter iter_{};
  bool has_more_ = false;
};

}  // namespace atspi
