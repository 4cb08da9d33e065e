#include "output.h"

#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

Output izlaz(STDOUT_FILENO);

namespace {

// One write(2). The writing thread is never cancelled, yet the C library's write() marks
// every call in a process with threads as a cancellation point, at the cost of two atomic
// operations per line; where the system call can be made directly, it is.
ssize_t writeOnce(int fd, const char* p, std::size_t n) {
#ifdef SYS_write
  return ::syscall(SYS_write, fd, p, n);
#else
  return ::write(fd, p, n);
#endif
}

// The rest of writeAll after a first write returned `written`: a short write, an interruption
// or a failure, which are rare.
[[gnu::cold]] bool finishWrite(int fd, const char* p, std::size_t n, ssize_t written) {
  for (;;) {
    if (written > 0) {
      p += written;
      n -= static_cast<std::size_t>(written);
      if (n == 0) return true;
    } else if (written < 0 && errno == EINTR) {
      // Interrupted before it wrote anything: write again.
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking descriptor inherited from the caller: wait until it takes more.
      pollfd want{fd, POLLOUT, 0};
      ::poll(&want, 1, -1);
    } else {
      return false;
    }
    written = writeOnce(fd, p, n);
  }
}

// Writes all of [p, p + n); false, with errno set, when the descriptor takes no more.
bool writeAll(int fd, const char* p, std::size_t n) {
  if (n == 0) return true;
  // Nearly always one write takes it all: that case stays clear of the loop.
  ssize_t written = writeOnce(fd, p, n);
  return written == static_cast<ssize_t>(n) || finishWrite(fd, p, n, written);
}

[[noreturn]] void exitWithErrorLine(const char* message) {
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

// A line of the calculator's own could not be written: what is still pending is dropped.
[[noreturn]] void failedToWrite() {
  char message[160] = "polycalc: cannot write to standard output: ";
  std::strncat(message, std::strerror(errno), sizeof message - std::strlen(message) - 1);
  exitWithErrorLine(message);
}

// The writes handed to a thread of their own. Each write is a record in a ring: a header with
// its length, then its bytes, at a position that is a multiple of 8. The calculator fills the
// bytes of the next record in place, then publishes it; the thread writes the records in
// order and publishes how far it has come. Positions count bytes from the start of the run.
class BackgroundWriter {
 public:
  bool start(int fd, bool ownDescriptors) {
    if (started_) {
      // Idle since a run ended (tests run several); a copied table lacks descriptors opened since.
      if (ownDescriptors_) return false;
      fd_ = fd;
      return true;
    }
    fd_ = fd;
    ownDescriptors_ = ownDescriptors;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_attr_setstacksize(&attributes, kStackBytes);
    // Never joined: it writes until the process ends.
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    bool started = pthread_create(&thread, &attributes, &BackgroundWriter::run, this) == 0;
    pthread_attr_destroy(&attributes);
    // Until the thread runs, the process is in the middle of making it; a run that ended then
    // (an input without a line) would leave the thread's set-up unfinished at exit.
    while (started && !running_.load()) running_.wait(false);
    started_ = started;
    return started;
  }

  // Where the bytes of the next record go: Output::kCapacity of them, all free.
  char* window() { return ring_ + next_ % kRingBytes + kHeaderBytes; }

  // The record in the window is complete. While the thread sleeps, the calculator writes it
  // itself: waking the thread costs more than a write, and pays only when many lines follow
  // each other quickly. Otherwise the thread gets it.
  void hand(std::size_t length, bool quiet) {
    if (writerAsleep_.load() && written_.load() == next_ && !worthWaking()) {
      if (!writeAll(fd_, window(), length) && !quiet) failedToWrite();
      return;
    }
    publish(length, quiet);
  }

  // Returns once every published record has been written. The thread is left as it is, idle
  // from now on: the run is over, and waking a sleeping thread only to end it takes longer
  // than the rest of a short run.
  void finish() { waitUntilWritten(next_, 0); }

 private:
  using Clock = std::chrono::steady_clock;

  void publish(std::size_t length, bool quiet) {
    putHeader(next_, Header{static_cast<std::uint32_t>(length), quiet ? 1u : 0u});
    next_ += kHeaderBytes + roundUp(length);
    if (next_ % kRingBytes + kWindowBytes > kRingBytes) {
      // The next record could not be whole before the ring's end: it starts at the front.
      putHeader(next_, Header{kWrap, 0});
      next_ += kRingBytes - next_ % kRingBytes;
    }
    produced_.store(next_);
    if (writerAsleep_.load()) produced_.notify_one();
    waitUntilWritten(next_ + kWindowBytes - kRingBytes, kRingBytes / 4);
  }

  // Whether the lines that the calculator has written itself came quickly for a while.
  bool worthWaking() {
    Clock::time_point now = Clock::now();
    quickLines_ = now - lastOwnWrite_ < kQuickLine ? quickLines_ + 1 : 0;
    lastOwnWrite_ = now;
    if (quickLines_ < kQuickLinesToWake) return false;
    quickLines_ = 0;
    return true;
  }

  static constexpr std::uint64_t kRingBytes = 4 * Output::kCapacity;
  static constexpr std::uint64_t kHeaderBytes = 8;
  // A record's bytes and the header after them.
  static constexpr std::uint64_t kWindowBytes = kHeaderBytes + Output::kCapacity + kHeaderBytes;
  static constexpr std::uint32_t kWrap = 0xffffffffu;
  static constexpr std::size_t kStackBytes = std::size_t{1} << 20;
  // How long the thread watches for the next line before it sleeps.
  static constexpr std::chrono::microseconds kWaking{20};
  // Lines that follow each other this quickly, this many times over, are worth a wake-up.
  static constexpr std::chrono::microseconds kQuickLine{3};
  static constexpr int kQuickLinesToWake = 16;

  struct Header {
    std::uint32_t length;  // kWrap: the next record is at the ring's front
    std::uint32_t quiet;   // a failure to write it is ignored
  };

  static std::uint64_t roundUp(std::uint64_t n) { return (n + 7) & ~std::uint64_t{7}; }
  void putHeader(std::uint64_t at, Header h) { std::memcpy(ring_ + at % kRingBytes, &h, sizeof h); }

  // Waits until the thread has written up to `need`; once it has to wait at all, it waits
  // for `slack` more, so that the two threads wake each other rarely.
  // The count is read again only when the last one read falls short, so that the thread's
  // count of what it wrote is not fetched by the calculator's core after every line.
  void waitUntilWritten(std::uint64_t need, std::uint64_t slack) {
    if (writtenSeen_ >= need) return;
    writtenSeen_ = written_.load();
    if (writtenSeen_ >= need) return;
    std::uint64_t target = std::min(need + slack, next_);
    calculatorNeeds_.store(target);
    while ((writtenSeen_ = written_.load()) < target) written_.wait(writtenSeen_);
    calculatorNeeds_.store(0);
  }

  static void* run(void* self) { static_cast<BackgroundWriter*>(self)->writeRecords(); }

  // Each write through a table that threads share takes and drops a reference to the file,
  // two atomic operations; with a table of its own the system skips them. Where the copy
  // cannot be had, the shared table serves as well.
  void takeOwnDescriptors() const {
#ifdef CLONE_FILES
    if (ownDescriptors_) (void)::unshare(CLONE_FILES);
#endif
  }

  [[noreturn]] void writeRecords() {
    takeOwnDescriptors();
    running_.store(true);
    running_.notify_one();
    std::uint64_t at = 0;
    for (;;) {
      std::uint64_t end = produced_.load();
      if (at == end) end = waitForRecords(at);
      while (at < end) at = writeRecord(at);
    }
  }

  // After each record the calculator's need is read without a fence, as a fence per line
  // costs more than the write; a need that this misses is seen after the next record, or
  // here, with the fence, once the thread has caught up.
  void wakeCalculatorIfDone(std::uint64_t writtenTo, std::memory_order order) {
    std::uint64_t needs = calculatorNeeds_.load(order);
    if (needs != 0 && writtenTo >= needs) written_.notify_one();
  }

  // Returns the new end of the published records. The next line tends to come soon, and a
  // thread that watches for it can be handed it without a wake-up; after kWaking it sleeps.
  std::uint64_t waitForRecords(std::uint64_t at) {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    wakeCalculatorIfDone(at, std::memory_order_seq_cst);
    for (Clock::time_point giveUp = Clock::now() + kWaking; Clock::now() < giveUp;)
      if (std::uint64_t end = produced_.load(); end != at) return end;
    writerAsleep_.store(true);
    std::uint64_t end = produced_.load();
    while (end == at) {
      produced_.wait(at);
      end = produced_.load();
    }
    writerAsleep_.store(false);
    return end;
  }

  Header headerAt(std::uint64_t at) const {
    Header h{};
    std::memcpy(&h, ring_ + at % kRingBytes, sizeof h);
    return h;
  }

  // Writes the record at `at`; returns the position of the next one.
  std::uint64_t writeRecord(std::uint64_t at) {
    Header h = headerAt(at);
    std::uint64_t next = 0;
    if (h.length == kWrap) {
      next = at + kRingBytes - at % kRingBytes;
    } else {
      const char* bytes = ring_ + at % kRingBytes + kHeaderBytes;
      next = at + kHeaderBytes + roundUp(h.length);
      // The next header was written on the calculator's core: fetching it overlaps this write.
      __builtin_prefetch(ring_ + next % kRingBytes);
      if (!writeAll(fd_, bytes, h.length) && h.quiet == 0) failedToWrite();
    }
    written_.store(next, std::memory_order_release);
    wakeCalculatorIfDone(next, std::memory_order_acquire);
    return next;
  }

  // Grouped by who writes them, each group on cache lines of its own, so that neither thread
  // fetches a line from the other's core more often than the records themselves require.
  alignas(64) int fd_ = -1;  // set before the thread is handed anything
  bool started_ = false;
  bool ownDescriptors_ = false;  // set before the thread starts
  // The calculator's own.
  alignas(64) std::uint64_t next_ = 0;  // where the next record starts
  std::uint64_t writtenSeen_ = 0;       // the last reading of written_
  Clock::time_point lastOwnWrite_{};
  int quickLines_ = 0;
  // Written by the calculator, read by the thread: after every line, and rarely.
  alignas(64) std::atomic<std::uint64_t> produced_{0};
  alignas(64) std::atomic<std::uint64_t> calculatorNeeds_{0};  // 0: not waiting
  // Written by the thread, read by the calculator.
  alignas(64) std::atomic<std::uint64_t> written_{0};
  std::atomic<bool> writerAsleep_{false};
  std::atomic<bool> running_{false};
  alignas(64) char ring_[kRingBytes];
};

BackgroundWriter backgroundWriter;

}  // namespace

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

void Output::handOver(bool quiet) {
  if (len_ == 0) return;
  if (background_) {
    backgroundWriter.hand(len_, quiet);
    buf_ = backgroundWriter.window();
    len_ = 0;
    return;
  }
  bool written = writeAll(fd_, buf_, len_);
  len_ = 0;
  if (!written && !quiet) failedToWrite();
}

void Output::flushQuietly() {
  int saved = errno;
  handOver(true);
  if (background_) {
    backgroundWriter.finish();
    background_ = false;
    buf_ = own_;
  }
  errno = saved;
}

void Output::writeInBackground(Descriptors descriptors) {
  if (background_ || !backgroundWriter.start(fd_, descriptors == Descriptors::kOwnCopy)) return;
  char* window = backgroundWriter.window();
  std::memcpy(window, buf_, len_);
  buf_ = window;
  background_ = true;
}

void exitProgram(int status) {
  izlaz.flushQuietly();
  std::_Exit(status);
}

void failEnvironment(const char* message) {
  izlaz.flushQuietly();
  exitWithErrorLine(message);
}
