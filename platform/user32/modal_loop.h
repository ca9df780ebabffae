// The stand-in's modal loops (the window menu, the move and the close box)
// as tables: from each message a loop handles itself to its handler, and from
// a key to what it does. A message that a loop's table does not name is
// dispatched as the program's own loop would.
#pragma once

#include <windows.h>

#include <cstddef>

template <typename Key, typename Action>
struct Binding {
  Key key;
  Action action;
};

// What `key` is bound to in `table`, or null.
template <typename Key, typename Action, size_t count>
const Action* action_for(const Binding<Key, Action> (&table)[count], Key key) {
  for (const Binding<Key, Action>& binding : table)
    if (binding.key == key) return &binding.action;
  return nullptr;
}

template <typename Loop>
using MessageHandler = void (*)(Loop& loop, const MSG& message);

// Takes messages while `going_on` holds, each to its handler in `table`.
template <typename Loop, size_t count>
void run_modal_loop(Loop& loop, const Binding<UINT, MessageHandler<Loop>> (&table)[count], bool (*going_on)(Loop&)) {
  MSG message;
  while (going_on(loop) && GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (const MessageHandler<Loop>* handler = action_for(table, message.message))
      (*handler)(loop, message);
    else
      DispatchMessageA(&message);
  }
}

// For the messages that a loop takes from the program: key releases and characters.
template <typename Loop>
void swallow(Loop&, const MSG&) {}
