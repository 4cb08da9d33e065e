/*
 * Keeps text in a temporary file unlinked at once, so it vanishes when its last descriptor closes.
 * Initial contents are rewound, ready to be read from the start.
 */
#include "capture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

TempFile::TempFile(const std::string& contents) {
  char name[] = "/tmp/polycalc-test-XXXXXX";
  fd_ = ::mkstemp(name);
  if (fd_ < 0) throw std::runtime_error("mkstemp failed");
  ::unlink(name);
  std::size_t done = 0;
  while (done < contents.size()) {
    ssize_t n = ::write(fd_, contents.data() + done, contents.size() - done);
    if (n <= 0) throw std::runtime_error("write failed");
    done += static_cast<std::size_t>(n);
  }
  ::lseek(fd_, 0, SEEK_SET);
}

TempFile::~TempFile() { ::close(fd_); }

std::string TempFile::contents() const {
  std::string all;
  char block[4096];
  for (off_t at = 0;;) {
    // pread takes its own offset, so the position seen by users of fd() does not move.
    ssize_t n = ::pread(fd_, block, sizeof block, at);
    if (n <= 0) break;
    all.append(block, static_cast<std::size_t>(n));
    at += n;
  }
  return all;
}
