// libdbus's iterators behind Appender and Reader.
#include "message.h"

namespace atspi {

Appender::Appender(DBusMessage* message) { dbus().dbus_message_iter_init_append(message, &open_.emplace_back()); }

void Appender::basic(int type, const void* value) {
  if (ok_ && !dbus().dbus_message_iter_append_basic(&open_.back(), type, value)) ok_ = false;
}

void Appender::string(std::string_view value) {
  std::string copy(value);
  const char* text = copy.c_str();
  basic(DBUS_TYPE_STRING, &text);
}

void Appender::object_path(std::string_view value) {
  std::string copy(value);
  const char* text = copy.c_str();
  basic(DBUS_TYPE_OBJECT_PATH, &text);
}

void Appender::int16(int16_t value) { basic(DBUS_TYPE_INT16, &value); }
void Appender::int32(int32_t value) { basic(DBUS_TYPE_INT32, &value); }
void Appender::uint32(uint32_t value) { basic(DBUS_TYPE_UINT32, &value); }
void Appender::real(double value) { basic(DBUS_TYPE_DOUBLE, &value); }

void Appender::boolean(bool value) {
  dbus_bool_t flag = value;
  basic(DBUS_TYPE_BOOLEAN, &flag);
}

void Appender::reference(const Reference& value) {
  open(DBUS_TYPE_STRUCT);
  string(value.name);
  object_path(value.path);
  close();
}

// A container that cannot be opened leaves the appender spoilt; its closes
// then pop nothing more than it pushed.
void Appender::open(int type, const char* contained) {
  DBusMessageIter& parent = open_.back();
  DBusMessageIter& inner = open_.emplace_back();
  if (ok_ && !dbus().dbus_message_iter_open_container(&parent, type, contained, &inner)) ok_ = false;
}

void Appender::close() {
  if (open_.size() < 2) return;
  DBusMessageIter& parent = open_[open_.size() - 2];
  if (ok_ && !dbus().dbus_message_iter_close_container(&parent, &open_.back())) ok_ = false;
  open_.pop_back();
}

Reader::Reader(DBusMessage* message) { has_more_ = dbus().dbus_message_iter_init(message, &iter_); }

void Reader::basic(int type, void* value) {
  if (!has_more_ || dbus().dbus_message_iter_get_arg_type(&iter_) != type) return;
  dbus().dbus_message_iter_get_basic(&iter_, value);
  has_more_ = dbus().dbus_message_iter_next(&iter_);
}

std::string Reader::string() {
  const char* text = "";
  basic(DBUS_TYPE_STRING, &text);
  return text;
}

std::string Reader::object_path() {
  const char* text = "";
  basic(DBUS_TYPE_OBJECT_PATH, &text);
  return text;
}

int32_t Reader::int32() {
  dbus_int32_t value = 0;
  basic(DBUS_TYPE_INT32, &value);
  return value;
}

uint32_t Reader::uint32() {
  dbus_uint32_t value = 0;
  basic(DBUS_TYPE_UINT32, &value);
  return value;
}

bool Reader::boolean() {
  dbus_bool_t value = 0;
  basic(DBUS_TYPE_BOOLEAN, &value);
  return value != 0;
}

int Reader::type() { return has_more_ ? dbus().dbus_message_iter_get_arg_type(&iter_) : DBUS_TYPE_INVALID; }

Reader Reader::inner() {
  Reader inner;
  if (!has_more_) return inner;
  int type = dbus().dbus_message_iter_get_arg_type(&iter_);
  if (type != DBUS_TYPE_VARIANT && type != DBUS_TYPE_STRUCT) return inner;
  dbus().dbus_message_iter_recurse(&iter_, &inner.iter_);
  inner.has_more_ = dbus().dbus_message_iter_get_arg_type(&inner.iter_) != DBUS_TYPE_INVALID;
  has_more_ = dbus().dbus_message_iter_next(&iter_);
  return inner;
}

}  // namespace atspi
