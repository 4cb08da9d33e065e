// The one output buffer shared by results, echoed characters and messages, so that
// they reach standard output in the order they were produced.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstring>

class Output {
 public:
  static constexpr std::size_t kCapacity = std::size_t{64} * 1024;

  explicit Output(int fd) : fd_(fd) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Text that the calculator writes itself: a failed write ends the process (status 2).
  void put(char c) {
    if (len_ == kCapacity) flushOwn();
    buf_[len_++] = c;
  }
  void put(const char* text, std::size_t n) {
    if (n <= kCapacity - len_) {
      std::memcpy(buf_ + len_, text, n);
      len_ += n;
      return;
    }
    putInPieces(text, n);
  }

  // Room for n <= kCapacity contiguous bytes of own text; commit() says how many were used.
  char* room(std::size_t n) {
    if (kCapacity - len_ < n) flushOwn();
    return buf_ + len_;
  }
  void commit(const char* end) { len_ = static_cast<std::size_t>(end - buf_); }
  // The bytes that room() can give without a flush.
  std::size_t spare() const { return kCapacity - len_; }

  // Ends a line of own text and writes everything pending with one write.
  void endLine() {
    put('\n');
    flushOwn();
  }

  // A stray input byte: written with the next line, and a failure to write it is ignored.
  void echo(char c) {
    if (len_ == kCapacity) flushQuietly();
    buf_[len_++] = c;
  }

  // Writes what is pending, ignoring failure (echoed bytes at the end of a run).
  void flushQuietly();

  // Points the buffer at another descriptor (tests); pending bytes are dropped.
  void reset(int fd) {
    fd_ = fd;
    len_ = 0;
  }

 private:
  void putInPieces(const char* text, std::size_t n);
  void flushOwn();
  // Write everything pending and empty the buffer; false if the descriptor fails.
  bool writeAll();
  // The same after a first write of everything pending returned n: a short write, an
  // interruption or a failure, which are rare.
  [[gnu::cold]] bool finishWrite(ssize_t n);

  int fd_;
  std::size_t len_ = 0;
  char buf_[kCapacity];
};

// Standard output.
extern Output izlaz;

// Ends the process with the given status once pending output has been written (quietly).
[[noreturn]] void exitProgram(int status);

// A failure of the environment: one line on standard error, then exit with status 2.
[[noreturn]] void failEnvironment(const char* message);
