// The benchmark's stopwatch: times one command from fork to exit, or one windowed
// command from fork to its first painted pixel, its idle cost and its close latency.
//
//   probe run -- COMMAND...                 prints: wall_us=N exit=N
//   probe window DISPLAY X Y RRGGBB IDLE_S -- COMMAND...
//     prints: start_us=N rss_kb=N anon_kb=N file_kb=N objects=NAME,... area=WxH+X+Y ticks=N close_us=N exit=N
//   probe trips DISPLAY COUNT               prints: trip_us=N, the mean time of one XSync on DISPLAY
// The probe watches on DISPLAY, its own connection; the command gets the DISPLAY of the environment,
// so that the command alone can be sent over a slow link. area is the extent of the colour through
// the pixel, objects the shared objects mapped into the command, both 0.3 s after the first paint.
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

// Resident memory in KiB: all, anonymous and file-backed (RssShmem is the small rest).
struct resident {
  long all, anon, file;
};

static struct resident resident_kb(pid_t pid) {
  char path[64], line[256];
  struct resident kb = {-1, -1, -1};
  snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
  FILE* file = fopen(path, "r");
  if (file == NULL) fail("cannot read /proc/PID/status");
  while (fgets(line, sizeof line, file)) {
    sscanf(line, "VmRSS: %ld", &kb.all);
    sscanf(line, "RssAnon: %ld", &kb.anon);
    sscanf(line, "RssFile: %ld", &kb.file);
  }
  fclose(file);
  return kb;
}

// The names of the shared objects in /proc/PID/maps, comma-separated, those loaded at run time included;
// maps lists an object's mappings one after another, so comparing with the previous path names each once.
static void shared_objects(pid_t pid, char* names, size_t size) {
  char path[64], line[4096], previous[4096] = "";
  snprintf(path, sizeof path, "/proc/%d/maps", (int)pid);
  FILE* file = fopen(path, "r");
  if (file == NULL) fail("cannot read /proc/PID/maps");
  size_t used = 0;
  names[0] = '\0';
  while (fgets(line, sizeof line, file)) {
    const char* object = strchr(line, '/');
    if (object == NULL || strstr(object, ".so") == NULL || strcmp(object, previous) == 0) continue;
    snprintf(previous, sizeof previous, "%s", object);
    const char* name = strrchr(object, '/') + 1;
    int length = (int)strcspn(name, "\n");
    int wrote = snprintf(names + used, size - used, "%s%.*s", used ? "," : "", length, name);
    if (wrote < 0 || (size_t)wrote >= size - used) fail("too many shared objects");
    used += (size_t)wrote;
  }
  fclose(file);
}

// How far the colour at (x, y) reaches along the row and the column through it.
struct area {
  int x, y, width, height;
};

static int has_color(XImage* line, int row, int i, unsigned long color) {
  return (XGetPixel(line, row ? i : 0, row ? 0 : i) & 0xffffff) == color;
}

// The run of `color` through (x, y) in a line of the root window: its row if `row`, else its column.
static void colored_run(Display* display, int x, int y, int row, unsigned long color, int* start, int* length) {
  int screen = DefaultScreen(display);
  int size = row ? DisplayWidth(display, screen) : DisplayHeight(display, screen), at = row ? x : y;
  XImage* line = XGetImage(display, DefaultRootWindow(display), row ? 0 : x, row ? y : 0, row ? size : 1,
                           row ? 1 : size, AllPlanes, ZPixmap);
  if (line == NULL) fail("XGetImage failed");
  int first = at, last = at;
  while (first > 0 && has_color(line, row, first - 1, color)) --first;
  while (last + 1 < size && has_color(line, row, last + 1, color)) ++last;
  XDestroyImage(line);
  *start = first;
  *length = last - first + 1;
}

static struct area colored_area(Display* display, int x, int y, unsigned long color) {
  struct area area;
  colored_run(display, x, y, 1, color, &area.x, &area.width);
  colored_run(display, x, y, 0, color, &area.y, &area.height);
  return area;
}

// The top-level window under the point: with no window manager it is a child of the root.
static Window top_level_at(Display* display, int x, int y) {
  Window root = DefaultRootWindow(display), found = None;
  int dx, dy;
  XTranslateCoordinates(display, root, root, x, y, &dx, &dy, &found);
  if (found == None) fail("no window under the probed pixel");
  return found;
}

static int window(const char* display_name, int x, int y, unsigned long color, int idle_s, char** argv) {
  Display* display = XOpenDisplay(display_name);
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
  struct resident rss = resident_kb(child);
  char objects[16384];
  shared_objects(child, objects, sizeof objects);
  struct area area = colored_area(display, x, y, color);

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
  printf(
      "start_us=%lld rss_kb=%ld anon_kb=%ld file_kb=%ld objects=%s area=%dx%d+%d+%d ticks=%ld close_us=%lld exit=%d\n",
      painted - t0, rss.all, rss.anon, rss.file, objects, area.width, area.height, area.x, area.y, ticks, ended - asked,
      exit_code(status));
  return 0;
}

static int trips(const char* display_name, int count) {
  Display* display = XOpenDisplay(display_name);
  if (display == NULL) fail("cannot open the display");
  long long t0 = now_us();
  for (int i = 0; i < count; ++i) XSync(display, False);
  printf("trip_us=%lld\n", (now_us() - t0) / count);
  XCloseDisplay(display);
  return 0;
}

static void usage(void) {
  fputs(
      "usage: probe run -- COMMAND...\n"
      "       probe window DISPLAY X Y RRGGBB IDLE_SECONDS -- COMMAND...\n"
      "       probe trips DISPLAY COUNT\n",
      stderr);
  exit(2);
}

int main(int argc, char** argv) {
  if (argc >= 4 && strcmp(argv[1], "run") == 0 && strcmp(argv[2], "--") == 0) return run(argv + 3);
  if (argc >= 9 && strcmp(argv[1], "window") == 0 && strcmp(argv[7], "--") == 0)
    return window(argv[2], atoi(argv[3]), atoi(argv[4]), strtoul(argv[5], NULL, 16), atoi(argv[6]), argv + 8);
  if (argc == 4 && strcmp(argv[1], "trips") == 0 && atoi(argv[3]) > 0) return trips(argv[2], atoi(argv[3]));
  usage();
}
