// The one output buffer shared by results, echoed characters and messages, so that
// they reach standard output in the order they were produced.
#pragma once

#include <cstddef>
#include <cstring>

class Output {
 public:
  // The most that one write takes: a longer line goes out in pieces of this size.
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
    if (!appendIfRoom(text, n)) putInPieces(text, n);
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
    if (len_ == kCapacity) handOver(true);
    buf_[len_++] = c;
  }
  void echo(const char* bytes, std::size_t n) {
    if (appendIfRoom(bytes, n)) return;
    for (std::size_t i = 0; i < n; ++i) echo(bytes[i]);
  }

  // Writes what is pending, ignoring failure, and waits until everything handed over so far
  // has been written: the end of a run.
  void flushQuietly();

  // How the writing thread sees the process's descriptors. kShared: as every other thread
  // does. kOwnCopy: through a copy of the table as it is at the start, which spares the
  // system taking and dropping a reference to the file on every write; only for a process
  // that opens and closes no descriptor afterwards (the program itself, not the tests).
  enum class Descriptors { kShared, kOwnCopy };

  // From now on the writes are made by a thread of their own, one write for each that the
  // calculator asks for, in the same order, while the calculator goes on with its input.
  // Where no thread can be had, writing stays as it was. Only for input read in blocks: there
  // no answer is awaited before more input is read.
  void writeInBackground(Descriptors descriptors);

  // Points the buffer at another descriptor (tests); pending bytes are dropped.
  void reset(int fd) {
    fd_ = fd;
    len_ = 0;
  }

 private:
  // Copies the bytes in when they fit without a flush; false, copying nothing, otherwise.
  bool appendIfRoom(const char* bytes, std::size_t n) {
    if (n > kCapacity - len_) return false;
    std::memcpy(buf_ + len_, bytes, n);
    len_ += n;
    return true;
  }
  void putInPieces(const char* text, std::size_t n);
  void flushOwn() { handOver(false); }
  // Writes the pending bytes, or hands them to the writing thread; `quiet`: a failure to
  // write them is ignored.
  void handOver(bool quiet);

  int fd_;
  std::size_t len_ = 0;
  char own_[kCapacity];
  char* buf_ = own_;  // the pending bytes: own_, or a place in the writing thread's ring
  bool background_ = false;
};

// Standard output.
extern Output izlaz;

// Ends the process with the given status once pending output has been written (quietly).
[[noreturn]] void exitProgram(int status);

// A failure of the environment: one line on standard error, then exit with status 2.
[[noreturn]] void failEnvironment(const char* message);
