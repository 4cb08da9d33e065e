#include "output.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

Output izlaz(STDOUT_FILENO);

void Output::putInPieces(const char* text, std::size_t n) {
  while (n > 0) {
    if (len_ == kCapacity) flushOwn();
    std::size_t chunk = kCapacity - len_ < n ? kCapacity - len_ : n;
    std::memcpy(buf_ + len_, text, chunk);
    len_ += chunk;
    text += chunk;
    n -= chunk;
  }
}

bool Output::writeAll() { return len_ == 0 || finishWrite(::write(fd_, buf_, len_)); }

bool Output::finishWrite(ssize_t n) {
  const char* p = buf_;
  std::size_t left = len_;
  len_ = 0;
  for (;;) {
    if (n > 0) {
      p += n;
      left -= static_cast<std::size_t>(n);
      if (left == 0) return true;
    } else if (n < 0 && errno == EINTR) {
      // Interrupted before it wrote anything: write again.
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking descriptor inherited from the caller: wait until it takes more.
      pollfd want{fd_, POLLOUT, 0};
      ::poll(&want, 1, -1);
    } else {
      return false;
    }
    n = ::write(fd_, p, left);
  }
}

void Output::flushOwn() {
  if (len_ == 0) return;
  // Nearly always one write takes it all: that case stays clear of the loop.
  ssize_t n = ::write(fd_, buf_, len_);
  if (n == static_cast<ssize_t>(len_)) {
    len_ = 0;
    return;
  }
  if (finishWrite(n)) return;
  char message[160] = "polycalc: cannot write to standard output: ";
  std::strncat(message, std::strerror(errno), sizeof message - std::strlen(message) - 1);
  failEnvironment(message);
}

void Output::flushQuietly() {
  int saved = errno;
  writeAll();
  errno = saved;
}

void exitProgram(int status) {
  izlaz.flushQuietly();
  std::_Exit(status);
}

void failEnvironment(const char* message) {
  izlaz.flushQuietly();
  std::size_t n = std::strlen(message);
  char line[256];
  if (n > sizeof line - 1) n = sizeof line - 1;
  // The line goes to write(2) with its length; it is ended by '\n', not by a NUL.
  std::memcpy(line, message, n);  // NOLINT(bugprone-not-null-terminated-result)
  line[n] = '\n';
  ssize_t ignored = ::write(STDERR_FILENO, line, n + 1);
  (void)ignored;
  std::_Exit(2);
}
