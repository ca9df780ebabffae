// A slow link for the benchmark: listens on 127.0.0.1 only and relays each connection to an X server's
// Unix socket, releasing every chunk it reads DELAY_MS after reading it, in order, each direction on its own.
//
//   proxy DELAY_MS SERVER_SOCKET FIRST_DISPLAY
//     binds 127.0.0.1:6000+M for the first free display number M >= FIRST_DISPLAY, prints M once it
//     listens, and relays until killed; DISPLAY=127.0.0.1:M then reaches the server through it.
#define _GNU_SOURCE  // ppoll
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

enum { kMaxLinks = 32, kChunkBytes = 65536 };

struct chunk {
  long long due_us;
  size_t size, sent;
  struct chunk* next;
  char data[];
};

// One direction of a link: what was read from `from` and waits to be written to `to`.
struct direction {
  int from, to;
  int reading;  // 0 once `from` reached its end: `to` is shut for writing when the queue drains
  struct chunk *head, *tail;
};

struct link {
  int used;
  struct direction up, down;  // client to server, server to client
};

static struct link links[kMaxLinks];
static long long delay_us;
static const char* server_socket;

static long long now_us(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

static void fail(const char* why) {
  fprintf(stderr, "proxy: %s: %s\n", why, strerror(errno));
  exit(2);
}

static int listen_on_loopback(int first_display, int* display) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) fail("socket");
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  for (int number = first_display; number < first_display + 100; ++number) {
    char lock[64];
    snprintf(lock, sizeof lock, "/tmp/.X%d-lock", number);
    if (access(lock, F_OK) == 0) continue;  // that number belongs to a running server
    struct sockaddr_in address = {.sin_family = AF_INET, .sin_port = htons(6000 + number)};
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, (struct sockaddr*)&address, sizeof address) == 0) {
      if (listen(fd, 16) != 0) fail("listen");
      *display = number;
      return fd;
    }
    if (errno != EADDRINUSE) fail("bind");
  }
  errno = EADDRINUSE;
  fail("no free display number");
  return -1;
}

static int connect_to_server(void) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  struct sockaddr_un address = {.sun_family = AF_UNIX};
  snprintf(address.sun_path, sizeof address.sun_path, "%s", server_socket);
  if (connect(fd, (struct sockaddr*)&address, sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

static void free_queue(struct direction* direction) {
  while (direction->head) {
    struct chunk* next = direction->head->next;
    free(direction->head);
    direction->head = next;
  }
  direction->tail = NULL;
}

static void close_link(struct link* link) {
  free_queue(&link->up);
  free_queue(&link->down);
  close(link->up.from);
  close(link->up.to);
  link->used = 0;
}

static void accept_link(int listener) {
  int client = accept(listener, NULL, NULL);
  if (client < 0) return;
  struct link* link = NULL;
  for (int i = 0; i < kMaxLinks && link == NULL; ++i)
    if (!links[i].used) link = &links[i];
  int server = link ? connect_to_server() : -1;
  if (server < 0) {
    close(client);
    return;
  }
  // Without it the kernel would hold small requests back on top of the delay.
  int on = 1;
  setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  fcntl(client, F_SETFL, O_NONBLOCK);
  fcntl(server, F_SETFL, O_NONBLOCK);
  *link = (struct link){.used = 1, .up = {client, server, 1, NULL, NULL}, .down = {server, client, 1, NULL, NULL}};
}

// Returns 0 when the link is broken.
static int read_chunk(struct direction* direction) {
  struct chunk* chunk = malloc(sizeof *chunk + kChunkBytes);
  if (chunk == NULL) fail("malloc");
  ssize_t got = read(direction->from, chunk->data, kChunkBytes);
  if (got <= 0) {
    free(chunk);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return 1;
    if (got < 0) return 0;
    direction->reading = 0;
    return 1;
  }
  *chunk = (struct chunk){.due_us = now_us() + delay_us, .size = (size_t)got};
  if (direction->tail)
    direction->tail->next = chunk;
  else
    direction->head = chunk;
  direction->tail = chunk;
  return 1;
}

// Writes what is due; returns 0 when the link is broken.
static int write_due(struct direction* direction) {
  long long now = now_us();
  while (direction->head && direction->head->due_us <= now) {
    struct chunk* chunk = direction->head;
    ssize_t put = send(direction->to, chunk->data + chunk->sent, chunk->size - chunk->sent, MSG_NOSIGNAL);
    if (put < 0) return errno == EAGAIN || errno == EINTR;
    chunk->sent += (size_t)put;
    if (chunk->sent < chunk->size) return 1;
    direction->head = chunk->next;
    if (direction->head == NULL) direction->tail = NULL;
    free(chunk);
  }
  return 1;
}

static int finished(const struct direction* direction) { return !direction->reading && direction->head == NULL; }

static int due(const struct direction* direction, long long now) {
  return direction->head && direction->head->due_us <= now;
}

// Half-closes like the two ends would, so that the server still sees the client's last requests.
static void pass_ends_on(struct link* link) {
  if (finished(&link->up)) shutdown(link->up.to, SHUT_WR);
  if (finished(&link->down)) shutdown(link->down.to, SHUT_WR);
  if (finished(&link->up) && finished(&link->down)) close_link(link);
}

// An fd with nothing to wait for is left out: a hung-up socket would otherwise wake ppoll at once, again and again.
static struct pollfd watch(int fd, int reading, int writing) {
  short events = (short)((reading ? POLLIN : 0) | (writing ? POLLOUT : 0));
  return (struct pollfd){.fd = events ? fd : -1, .events = events};
}

// How long until the next chunk that is not due yet falls due, or -1 when none waits.
static long long wait_us(long long now) {
  long long next = -1;
  for (int i = 0; i < kMaxLinks; ++i) {
    if (!links[i].used) continue;
    const struct chunk* heads[2] = {links[i].up.head, links[i].down.head};
    for (int k = 0; k < 2; ++k)
      if (heads[k] && heads[k]->due_us > now && (next < 0 || heads[k]->due_us < next)) next = heads[k]->due_us;
  }
  return next < 0 ? -1 : next - now;
}

static void relay(int listener) {
  struct pollfd fds[1 + 2 * kMaxLinks];
  struct link* owners[1 + 2 * kMaxLinks];
  for (;;) {
    long long now = now_us();
    int count = 0;
    fds[count++] = (struct pollfd){.fd = listener, .events = POLLIN};
    for (int i = 0; i < kMaxLinks; ++i) {
      struct link* link = &links[i];
      if (!link->used) continue;
      // The client's fd reads the up direction and writes the down one; the server's the other way.
      owners[count] = link;
      fds[count++] = watch(link->up.from, link->up.reading, due(&link->down, now));
      owners[count] = link;
      fds[count++] = watch(link->down.from, link->down.reading, due(&link->up, now));
    }
    long long wait = wait_us(now);
    struct timespec timeout = {wait / 1000000, wait % 1000000 * 1000};
    if (ppoll(fds, (nfds_t)count, wait < 0 ? NULL : &timeout, NULL) < 0 && errno != EINTR) fail("ppoll");

    if (fds[0].revents & POLLIN) accept_link(listener);
    for (int n = 1; n < count; n += 2) {
      struct link* link = owners[n];
      int ok = !((fds[n].revents | fds[n + 1].revents) & (POLLERR | POLLNVAL));
      if (ok && link->up.reading && fds[n].revents & (POLLIN | POLLHUP)) ok = read_chunk(&link->up);
      if (ok && link->down.reading && fds[n + 1].revents & (POLLIN | POLLHUP)) ok = read_chunk(&link->down);
      if (ok) ok = write_due(&link->up) && write_due(&link->down);
      if (ok)
        pass_ends_on(link);
      else
        close_link(link);
    }
  }
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fputs("usage: proxy DELAY_MS SERVER_SOCKET FIRST_DISPLAY\n", stderr);
    return 2;
  }
  delay_us = atoll(argv[1]) * 1000;
  server_socket = argv[2];
  int display;
  int listener = listen_on_loopback(atoi(argv[3]), &display);
  printf("%d\n", display);
  fflush(stdout);
  relay(listener);
}
