// The expose benchmark's stopwatch: starts a windowed command, then times how long it takes to
// paint again what a 20x20 window of ours uncovered, the same behind a flood of synthetic
// exposes, and how long one caption-drag step takes; then, as the server's own share of a step,
// how long moving a bare window of the client's size takes.
//
//   expose LEFT TOP WIDTH HEIGHT RRGGBB RUNS FLOODS STEPS -- COMMAND...
//     LEFT TOP: the screen corner of the command's client area, WIDTH HEIGHT its size, RRGGBB
//     its colour. Prints one "expose_us=N" line a run, one "flood_us=N" line a flood, then
//     "drag_us=N" and "bare_us=N" lines, one a step.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <string.h>

#include "stopwatch.h"

enum { kPatch = 20, kDragStep = 16, kFloodExposes = 40000 };

// True when every pixel of the area reads `color`.
static int area_is(Display* display, int x, int y, int width, int height, unsigned long color) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, width, height, AllPlanes, ZPixmap);
  if (image == NULL) fail("XGetImage failed");
  int same = 1;
  for (int row = 0; row < height && same; ++row)
    for (int column = 0; column < width && same; ++column) same = (XGetPixel(image, column, row) & 0xffffff) == color;
  XDestroyImage(image);
  return same;
}

static void wait_for(Display* display, int x, int y, int width, int height, unsigned long color, const char* what) {
  long long deadline = now_us() + 20000000;
  while (!area_is(display, x, y, width, height, color)) {
    if (waitpid(child, NULL, WNOHANG) == child) {
      child = 0;
      fail("the command ended early");
    }
    if (now_us() > deadline) fail(what);
  }
}

// Our window is black and override-redirect: mapped, the server paints it at once; unmapped,
// the command's window gets one Expose burst for the patch and must paint it again.
static Window create_patch(Display* display, int x, int y) {
  XSetWindowAttributes attributes = {0};
  attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
  attributes.override_redirect = True;
  return XCreateWindow(display, DefaultRootWindow(display), x, y, kPatch, kPatch, 0, CopyFromParent, InputOutput,
                       CopyFromParent, CWBackPixel | CWOverrideRedirect, &attributes);
}

static void cover(Display* display, Window patch, int x, int y) {
  XMapRaised(display, patch);
  wait_for(display, x, y, kPatch, kPatch, 0, "our window did not show");
  sleep_us(20000);  // let the command settle, so that each run starts idle
}

static void uncover(Display* display, Window patch, int x, int y, unsigned long color) {
  XUnmapWindow(display, patch);
  wait_for(display, x, y, kPatch, kPatch, color, "the uncovered patch was not painted within 20 s");
}

static void time_exposes(Display* display, int x, int y, unsigned long color, int runs) {
  Window patch = create_patch(display, x, y);
  for (int run = 0; run < runs; ++run) {
    cover(display, patch, x, y);
    long long t0 = now_us();
    uncover(display, patch, x, y, color);
    printf("expose_us=%lld\n", now_us() - t0);
  }
  XDestroyWindow(display, patch);
}

// The deepest window at the root point (x, y).
static Window window_at(Display* display, int x, int y) {
  Window root = DefaultRootWindow(display), found = root, below = 0;
  int found_x, found_y;
  while (XTranslateCoordinates(display, root, found, x, y, &found_x, &found_y, &below) && below != 0) found = below;
  return found;
}

// Any client can send exposes: a flood of 3x3 ones, spread over the client area, reaches the
// command while our patch covers it; time from the first of them to the patch painted again,
// which the command does only once it has got through the flood.
static void time_floods(Display* display, int x, int y, int width, int height, unsigned long color, int floods) {
  Window client = window_at(display, x, y);
  Window patch = create_patch(display, x, y);
  for (int flood = 0; flood < floods; ++flood) {
    cover(display, patch, x, y);
    long long t0 = now_us();
    for (int i = 0; i < kFloodExposes; ++i) {
      XEvent expose = {0};
      expose.xexpose.type = Expose;
      expose.xexpose.window = client;
      expose.xexpose.x = (i * 7) % (width - 3);
      expose.xexpose.y = (i * 13) % (height - 3);
      expose.xexpose.width = 3;
      expose.xexpose.height = 3;
      XSendEvent(display, client, False, ExposureMask, &expose);
    }
    uncover(display, patch, x, y, color);
    printf("flood_us=%lld\n", now_us() - t0);
  }
  XDestroyWindow(display, patch);
}

// A step ends when the column just past the client's old right edge reads the client's colour.
static void wait_for_step(Display* display, int left, int top, int width, unsigned long color, int step) {
  int watch = left + width + step * kDragStep - kDragStep / 2;
  wait_for(display, watch, top + 10, 1, 1, color, "the moved window did not follow within 20 s");
}

// Holds the caption with the pointer and moves right a step at a time.
static void time_drag(Display* display, int left, int top, int width, unsigned long color, int steps) {
  int x = left + 100, y = top - 10;
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XSync(display, False);
  sleep_us(100000);
  for (int step = 1; step <= steps; ++step) {
    long long t0 = now_us();
    XTestFakeMotionEvent(display, -1, x + step * kDragStep, y, CurrentTime);
    XFlush(display);
    wait_for_step(display, left, top, width, color, step);
    printf("drag_us=%lld\n", now_us() - t0);
  }
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XSync(display, False);
}

// The same steps for a window of ours in the client's place and colour: what the server spends.
static void time_bare_moves(Display* display, int left, int top, int width, int height, unsigned long color,
                            int steps) {
  XSetWindowAttributes attributes = {0};
  attributes.background_pixel = color;
  attributes.override_redirect = True;
  Window bare = XCreateWindow(display, DefaultRootWindow(display), left, top, width, height, 0, CopyFromParent,
                              InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect, &attributes);
  XMapRaised(display, bare);
  wait_for(display, left + width - 1, top + 10, 1, 1, color, "our window did not show");
  for (int step = 1; step <= steps; ++step) {
    long long t0 = now_us();
    XMoveWindow(display, bare, left + step * kDragStep, top);
    XFlush(display);
    wait_for_step(display, left, top, width, color, step);
    printf("bare_us=%lld\n", now_us() - t0);
  }
  XDestroyWindow(display, bare);
  XSync(display, False);
}

int main(int argc, char** argv) {
  if (argc < 11 || strcmp(argv[9], "--") != 0) {
    fputs("usage: expose LEFT TOP WIDTH HEIGHT RRGGBB RUNS FLOODS STEPS -- COMMAND...\n", stderr);
    return 2;
  }
  int left = atoi(argv[1]), top = atoi(argv[2]), width = atoi(argv[3]), height = atoi(argv[4]);
  unsigned long color = strtoul(argv[5], NULL, 16);
  int steps = atoi(argv[8]);
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) fail("cannot open the display");
  child = start(argv + 10);
  int x = left + kPatch, y = top + kPatch;
  wait_for(display, x, y, kPatch, kPatch, color, "no painted patch within 20 s");
  sleep_us(300000);  // the rest of the first paint
  time_exposes(display, x, y, color, atoi(argv[6]));
  time_floods(display, x, y, width, height, color, atoi(argv[7]));
  time_drag(display, left, top, width, color, steps);
  kill(child, SIGTERM);
  waitpid(child, NULL, 0);
  child = 0;
  // The black root shows where the command's window was.
  wait_for(display, left + width + steps * kDragStep - kDragStep / 2, top + 10, 1, 1, 0, "the window did not go");
  time_bare_moves(display, left, top, width, height, color, steps);
  XCloseDisplay(display);
  return 0;
}
