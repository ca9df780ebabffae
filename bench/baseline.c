// The yardstick for the benchmark: the same red 640x480 client area at the same
// place as plenion's, written as plainly as Xlib allows, closed by WM_DELETE_WINDOW.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>

enum { kLeft = 100, kTop = 200, kFrame = 3, kCaption = 19, kWidth = 640, kHeight = 480 };

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fputs("Error: Cannot open display!\n", stderr);
    return 1;
  }
  int screen = DefaultScreen(display);
  Window root = RootWindow(display, screen);
  unsigned long face = 0xc0c0c0;
  XColor red = {.red = 0xffff, .green = 0, .blue = 0};
  if (!XAllocColor(display, DefaultColormap(display, screen), &red)) red.pixel = BlackPixel(display, screen);

  // The frame and caption are the top-level's own background: the server paints them.
  Window outer = XCreateSimpleWindow(display, root, kLeft, kTop, kWidth + 2 * kFrame,
                                     kHeight + kFrame + kCaption + kFrame, 0, 0, face);
  // No background, so the server does not clear what Expose is about to paint.
  XSetWindowAttributes attributes = {.background_pixmap = None, .event_mask = ExposureMask};
  Window client = XCreateWindow(display, outer, kFrame, kFrame + kCaption, kWidth, kHeight, 0, CopyFromParent,
                                InputOutput, CopyFromParent, CWBackPixmap | CWEventMask, &attributes);

  XStoreName(display, outer, "Lua plenion Example");
  XSizeHints hints = {.flags = USPosition | PPosition, .x = kLeft, .y = kTop};
  XSetWMNormalHints(display, outer, &hints);
  Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, outer, &delete_window, 1);

  GC gc = XCreateGC(display, client, 0, NULL);
  XSetForeground(display, gc, red.pixel);
  XMapWindow(display, client);
  XMapWindow(display, outer);

  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == Expose) {
      XFillRectangle(display, client, gc, event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height);
    } else if (event.type == ClientMessage && (Atom)event.xclient.data.l[0] == delete_window) {
      XCloseDisplay(display);
      return 0;
    }
  }
}
