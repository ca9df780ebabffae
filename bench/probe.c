// The benchmark's stopwatch: times one command from fork to exit, or one windowed
// command from fork to its first painted pixel, its idle cost and its close latency.
//
//   probe run -- COMMAND...                 prints: wall_us=N exit=N
//   probe window X Y RRGGBB IDLE_S -- COMMAND...
//                                           prints: start_us=N rss_kb=N ticks=N close_us=N exit=N
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <string.h>

#include "stopwatch.h"

static void on_alarm(int signal_number) {
  (void)signal_number;
  kill(child, SIGKILL);
  static const char why[] = "probe: no exit within 10 s of WM_DELETE_WINDOW\n";
  write(2, why, sizeof why - 1);
  _exit(2);
}

static int exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

static int run(char** argv) {
  int status;
  long long t0 = now_us();
  child = start(argv);
  waitpid(child, &status, 0);
  long long t1 = now_us();
  printf("wall_us=%lld exit=%d\n", t1 - t0, exit_code(status));
  return 0;
}

static unsigned long pixel_at(Display* display, int x, int y) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == NULL) fail("XGetImage failed");
  unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
  XDestroyImage(image);
  return pixel;
}

// utime + stime, the 14th and 15th fields, counted after the command name.
static long cpu_ticks(pid_t pid) {
  char path[64], text[1024];
  snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
  FILE* file = fopen(path, "r");
  if (file == NULL || fgets(text, sizeof text, file) == NULL) fail("cannot read /proc/PID/stat");
  fclose(file);
  const char* rest = strrchr(text, ')');
  unsigned long utime = 0, stime = 0;
  if (rest == NULL || sscanf(rest + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2)
    fail("cannot parse /proc/PID/stat");
  return (long)(utime + stime);
}

static long rss_kb(pid_t pid) {
  char path[64], line[256];
  long kb = -1;
  snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
  FILE* file = fopen(path, "r");
  if (file == NULL) fail("cannot read /proc/PID/status");
  while (fgets(line, sizeof line, file))
    if (sscanf(line, "VmRSS: %ld", &kb) == 1) break;
  fclose(file);
  return kb;
}

// The top-level window under the point: with no window manager it is a child of the root.
static Window top_level_at(Display* display, int x, int y) {
  Window root = DefaultRootWindow(display), found = None;
  int dx, dy;
  XTranslateCoordinates(display, root, root, x, y, &dx, &dy, &found);
  if (found == None) fail("no window under the probed pixel");
  return found;
}

static int window(int x, int y, unsigned long color, int idle_s, char** argv) {
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) fail("cannot open the display");
  // A window of the previous run may still be on the screen for a moment.
  long long deadline = now_us() + 5000000;
  while (pixel_at(display, x, y) == color)
    if (now_us() > deadline) fail("the probed pixel is already painted before the start");

  long long t0 = now_us();
  child = start(argv);
  deadline = t0 + 20000000;
  int status;
  while (pixel_at(display, x, y) != color) {
    if (waitpid(child, &status, WNOHANG) == child) {
      child = 0;
      fail("the command ended before painting");
    }
    if (now_us() > deadline) fail("no painted pixel within 20 s");
  }
  long long painted = now_us();

  // What follows the first paint (the rest of the frame) is not idle time.
  sleep_us(300000);
  long ticks = -1;
  if (idle_s > 0) {
    long before = cpu_ticks(child);
    sleep_us((long long)idle_s * 1000000);
    ticks = cpu_ticks(child) - before;
  }
  long rss = rss_kb(child);

  XEvent event = {0};
  event.xclient.type = ClientMessage;
  event.xclient.window = top_level_at(display, x, y);
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  long long asked = now_us();
  XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
  XFlush(display);
  signal(SIGALRM, on_alarm);
  alarm(10);
  waitpid(child, &status, 0);
  long long ended = now_us();
  alarm(0);
  child = 0;
  XCloseDisplay(display);
  printf("start_us=%lld rss_kb=%ld ticks=%ld close_us=%lld exit=%d\n", painted - t0, rss, ticks, ended - asked,
         exit_code(status));
  return 0;
}

static void usage(void) {
  fputs(
      "usage: probe run -- COMMAND...\n"
      "       probe window X Y RRGGBB IDLE_SECONDS -- COMMAND...\n",
      stderr);
  exit(2);
}

int main(int argc, char** argv) {
  if (argc >= 4 && strcmp(argv[1], "run") == 0 && strcmp(argv[2], "--") == 0) return run(argv + 3);
  if (argc >= 8 && strcmp(argv[1], "window") == 0 && strcmp(argv[6], "--") == 0)
    return window(atoi(argv[2]), atoi(argv[3]), strtoul(argv[4], NULL, 16), atoi(argv[5]), argv + 7);
  usage();
}
