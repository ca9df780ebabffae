// Closes a program's window as a window manager's close does: waits for the
// top-level window with the given title to show on $DISPLAY, then sends it the
// close request (WM_PROTOCOLS with WM_DELETE_WINDOW).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

enum { kAttempts = 200, kPauseMicroseconds = 50000 };  // ten seconds in all

static int has_title(Display* display, Window window, const char* title) {
  char* name = NULL;
  int same = XFetchName(display, window, &name) && name != NULL && strcmp(name, title) == 0;
  if (name != NULL) XFree(name);
  return same;
}

static int is_shown(Display* display, Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// The outermost window under `parent` with `title` that is shown, or None.
static Window find_shown_window(Display* display, Window parent, const char* title) {
  Window root, grandparent, *children = NULL, found = None;
  unsigned int count = 0;
  if (!XQueryTree(display, parent, &root, &grandparent, &children, &count)) return None;
  for (unsigned int i = 0; i < count && found == None; ++i)
    if (has_title(display, children[i], title) && is_shown(display, children[i])) found = children[i];
  for (unsigned int i = 0; i < count && found == None; ++i) found = find_shown_window(display, children[i], title);
  if (children != NULL) XFree(children);
  return found;
}

static void send_close_request(Display* display, Window window) {
  XEvent event;
  memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s TITLE\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "%s: cannot open the display\n", argv[0]);
    return 1;
  }
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    Window window = find_shown_window(display, DefaultRootWindow(display), argv[1]);
    if (window != None) {
      send_close_request(display, window);
      XCloseDisplay(display);
      return 0;
    }
    usleep(kPauseMicroseconds);
  }
  fprintf(stderr, "%s: no window titled \"%s\" showed\n", argv[0], argv[1]);
  XCloseDisplay(display);
  return 1;
}
