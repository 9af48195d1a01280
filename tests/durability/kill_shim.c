// Preloaded into a child under test: counts the operations that change files under one
// directory (writes, syncs, renames, links, unlinks) and kills the process with SIGKILL just
// before the Nth, as a power cut or a kill at that point would end it. It can also send the
// process another signal at an operation and let it go on, hold every operation from one on for
// good (a disk that hangs), and refuse hard links there as FAT or a network mount does.
//
//   TAV_KILL_DIR    the directory watched (absolute)
//   TAV_KILL_AT     the operation to die before, counted from 1; 0 or unset counts only
//   TAV_KILL_COUNT  a file that receives the number of operations seen, at a normal exit
//   TAV_KILL_TRACE  a file that receives a line per operation: its number and the file it changes
//   TAV_SIGNAL_AT   the operation before which the thread doing it sends itself TAV_SIGNAL (a
//                   number)
//   TAV_HOLD_FROM   the first operation held; "kill shim: holding operation N" goes to standard
//                   error as the first is held
//   TAV_LINK_ERRNO  link(2) under the directory fails with this errno (EPERM is 1) and links
//                   nothing
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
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
static long signalAt;
static int signalNumber;
static long holdFrom;
static int linkErrno;
static atomic_long seen;
static atomic_int holding;
static atomic_int signalled;
static int traceFd = -1;

__attribute__((constructor)) static void setUp(void) {
  watched = getenv("TAV_KILL_DIR");
  watchedLength = watched ? strlen(watched) : 0;
  const char* at = getenv("TAV_KILL_AT");
  killAt = at ? atol(at) : 0;
  const char* signalOperation = getenv("TAV_SIGNAL_AT");
  signalAt = signalOperation ? atol(signalOperation) : 0;
  const char* number = getenv("TAV_SIGNAL");
  signalNumber = number ? atoi(number) : 0;
  const char* hold = getenv("TAV_HOLD_FROM");
  holdFrom = hold ? atol(hold) : 0;
  const char* refused = getenv("TAV_LINK_ERRNO");
  linkErrno = refused ? atoi(refused) : 0;
  const char* trace = getenv("TAV_KILL_TRACE");
  if (trace && *trace) traceFd = open(trace, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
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

// The file an operation changes when it lies under the watched directory, else NULL.
static const char* watchedPath(const char* path) {
  return under(path) ? path : NULL;
}

static _Thread_local char fdTarget[4096];

static const char* fdUnder(int fd) {
  if (watchedLength == 0 || fd < 0) return NULL;
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, fdTarget, sizeof fdTarget - 1);
  if (n <= 0) return NULL;
  fdTarget[n] = 0;
  return watchedPath(fdTarget);
}

// The C library's write, past this shim's.
static ssize_t writeThrough(int fd, const void* buf, size_t n) {
  static __typeof__(write)* realWrite;
  if (!realWrite) realWrite = (__typeof__(write)*)dlsym(RTLD_NEXT, "write");
  return realWrite(fd, buf, n);
}

static void count(const char* path) {
  if (!path) return;
  long n = atomic_fetch_add(&seen, 1) + 1;
  if (traceFd >= 0) {
    char line[4200];
    int length = snprintf(line, sizeof line, "%ld %s\n", n, path);
    if (length > 0) {
      if ((size_t)length >= sizeof line) length = (int)sizeof line - 1;
      writeThrough(traceFd, line, (size_t)length);
    }
  }
  if (killAt > 0 && n >= killAt) {
    kill(getpid(), SIGKILL);
    for (;;) pause();
  }
  if (signalAt > 0 && n == signalAt && signalNumber > 0) {
    // Sent to this thread, the signal is handled before raise returns. A signal sent to the
    // process could still be pending when a test sends its own, and the two would be handled as
    // one.
    raise(signalNumber);
    atomic_store(&signalled, 1);
  }
  if (holdFrom > 0 && n >= holdFrom) {
    // Another thread can reach the hold before the one that sends the signal has sent it; the
    // hold is told only once the signal was handled, so that a test's next signal is a second one.
    if (signalAt > 0 && signalNumber > 0 && holdFrom > signalAt)
      while (!atomic_load(&signalled)) sched_yield();
    if (atomic_exchange(&holding, 1) == 0) {
      char line[80];
      int length = snprintf(line, sizeof line, "kill shim: holding operation %ld\n", n);
      if (length > 0) writeThrough(2, line, (size_t)length);
    }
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
  count(under(from) ? from : watchedPath(to));
  return real(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  NEXT(renameat);
  count(under(from) ? from : watchedPath(to));
  return real(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  NEXT(renameat2);
  count(under(from) ? from : watchedPath(to));
  return real(fromDir, from, toDir, to, flags);
}

int link(const char* from, const char* to) {
  NEXT(link);
  count(watchedPath(to));
  if (linkErrno > 0 && under(to)) {
    errno = linkErrno;
    return -1;
  }
  return real(from, to);
}

int unlink(const char* path) {
  NEXT(unlink);
  count(watchedPath(path));
  return real(path);
}
