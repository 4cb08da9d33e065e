// Preloaded into the calculator (LD_PRELOAD) by a resource case: the Nth write(2) to standard
// output fails with EIO, N from POLYCALC_FAIL_WRITE counting from 1, and every other write is
// made as usual. No file or pipe fails once and then takes the next write.
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

unsigned long long writesToStdout = 0;

unsigned long long failingWrite() {
  static const unsigned long long n = [] {
    const char* text = std::getenv("POLYCALC_FAIL_WRITE");
    return text == nullptr ? 0 : std::strtoull(text, nullptr, 10);
  }();
  return n;
}

}  // namespace

// The write itself goes to the kernel directly, below any other library's write (a sanitizer's
// interceptor included).
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's are reserved
extern "C" ssize_t write(int fd, const void* bytes, size_t n) {
  if (fd == STDOUT_FILENO && ++writesToStdout == failingWrite()) {
    errno = EIO;
    return -1;
  }
  return syscall(SYS_write, fd, bytes, n);
}
