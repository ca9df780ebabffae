// The descriptors watched beside the display's connection, and the one poll
// that waits on them all.
#include "watched_descriptors.h"

#include <errno.h>
#include <poll.h>

#include <algorithm>
#include <vector>

namespace {

struct Watched {
  int descriptor;
  short events;
  DescriptorReady ready;
};

std::vector<Watched>& watched() {
  static std::vector<Watched> list;
  return list;
}

}  // namespace

void watch_descriptor(int descriptor, short events, DescriptorReady ready) {
  std::vector<Watched>& list = watched();
  std::erase_if(list, [descriptor](const Watched& entry) { return entry.descriptor == descriptor; });
  if (events != 0 && ready != nullptr) list.push_back({descriptor, events, ready});
}

bool watching_descriptors() { return !watched().empty(); }

void wait_on_descriptors(int own) {
  std::vector<Watched> list = watched();  // the callbacks may change the list
  std::vector<pollfd> polled{{own, POLLIN, 0}};
  for (const Watched& entry : list) polled.push_back({entry.descriptor, entry.events, 0});
  while (poll(polled.data(), polled.size(), -1) < 0)
    if (errno != EINTR) return;  // only a bad descriptor fails poll: the display's own read will tell
  for (size_t i = 0; i < list.size(); ++i) {
    short seen = polled[i + 1].revents;
    bool still_watched = std::any_of(watched().begin(), watched().end(), [&](const Watched& entry) {
      return entry.descriptor == list[i].descriptor && entry.ready == list[i].ready;
    });
    if (seen != 0 && still_watched) list[i].ready(list[i].descriptor, seen);
  }
}
