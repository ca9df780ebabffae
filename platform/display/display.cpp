// The choice of display: the X server, opened on first need, unless a test
// put another backend in its place.
#include "display.h"

#include "display_backend.h"
#include "x11_display.h"

namespace {

bool chosen = false;
const Display* current = nullptr;

}  // namespace

const Display* display() {
  if (!chosen) {
    chosen = true;
    current = open_x11_display();
  }
  return current;
}

void use_display(const Display* backend) {
  chosen = true;
  current = backend;
}
