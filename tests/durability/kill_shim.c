// Preloaded into a child under test: counts the operations that change files under one
// directory (writes, syncs, renames, links, unlinks) and kills the process with SIGKILL just
// before the Nth, as a power cut or a kill at that point would end it.
//
//   TAV_KILL_DIR    the directory watched (absolute)
//   TAV_KILL_AT     the operation to die before, counted from 1; 0 or unset counts only
//   TAV_KILL_COUNT  a file that receives the number of operations seen, at a normal exit
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

static const char* watched;
static size_t watchedLength;
static long killAt;
static atomic_long seen;

__attribute__((constructor)) static void setUp(void) {
  watched = getenv("TAV_KILL_DIR");
  watchedLength = watched ? strlen(watched) : 0;
  const char* at = getenv("TAV_KILL_AT");
  killAt = at ? atol(at) : 0;
}

__attribute__((destructor)) static void report(void) {
  const char* file = getenv("TAV_KILL_COUNT");
  if (!file || !*file) return;
  FILE* out = fopen(file, "w");
  if (!out) return;
  fprintf(out, "%ld\n", atomic_load(&seen));
  fclose(out);
}

static int under(const char* path) {
  return watchedLength > 0 && path && strncmp(path, watched, watchedLength) == 0 &&
         (path[watchedLength] == '/' || path[watchedLength] == 0);
}

static int fdUnder(int fd) {
  if (watchedLength == 0 || fd < 0) return 0;
  char link[64];
  char target[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return 0;
  target[n] = 0;
  return under(target);
}

static void count(int counted) {
  if (!counted) return;
  long n = atomic_fetch_add(&seen, 1) + 1;
  if (killAt > 0 && n >= killAt) {
    kill(getpid(), SIGKILL);
    for (;;) pause();
  }
}

#define NEXT(fn)               \
  static __typeof__(fn)* real; \
  if (!real) real = (__typeof__(fn)*)dlsym(RTLD_NEXT, #fn)

ssize_t write(int fd, const void* buf, size_t n) {
  NEXT(write);
  count(fdUnder(fd));
  return real(fd, buf, n);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
  NEXT(pwrite);
  count(fdUnder(fd));
  return real(fd, buf, n, at);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t at) {
  NEXT(pwrite64);
  count(fdUnder(fd));
  return real(fd, buf, n, at);
}

int fsync(int fd) {
  NEXT(fsync);
  count(fdUnder(fd));
  return real(fd);
}

int fdatasync(int fd) {
  NEXT(fdatasync);
  count(fdUnder(fd));
  return real(fd);
}

int rename(const char* from, const char* to) {
  NEXT(rename);
  count(under(from) || under(to));
  return real(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  NEXT(renameat);
  count(under(from) || under(to));
  return real(fromDir, from, toDir, to);
}

int link(const char* from, const char* to) {
  NEXT(link);
  count(under(to));
  return real(from, to);
}

int unlink(const char* path) {
  NEXT(unlink);
  count(under(path));
  return real(path);
}
