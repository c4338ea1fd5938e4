// Preloaded into the test host, this flock answers as file systems that lock differently from a
// local one do, so that a test can run the program as it runs on them (TESSAK_FLOCK_RULE):
// - "nfs": NFS carries flock as a whole-file byte-range lock, and an exclusive one needs a file
//   open for writing; on a file open only for reading it answers EBADF;
// - "none": a file system that takes no advisory lock at all answers ENOLCK.
// Any other value, or none, locks as the kernel does.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern "C" int flock(int fd, int operation) {
  const char* rule = std::getenv("TESSAK_FLOCK_RULE");
  if (rule && std::strcmp(rule, "none") == 0) {
    errno = ENOLCK;
    return -1;
  }
  if (rule && std::strcmp(rule, "nfs") == 0 && (operation & LOCK_EX) != 0) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) == O_RDONLY) {
      errno = EBADF;
      return -1;
    }
  }
  return static_cast<int>(::syscall(SYS_flock, fd, operation));
}
