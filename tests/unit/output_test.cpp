#include "output.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A socket that keeps each write a message of its own, so the test sees where writes end.
class WriteRecorder {
 public:
  WriteRecorder() {
    int ends[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
    writeEnd_ = ends[0];
    readEnd_ = ends[1];
    reader_ = std::thread([this] { readAll(); });
  }
  WriteRecorder(const WriteRecorder&) = delete;
  WriteRecorder& operator=(const WriteRecorder&) = delete;
  ~WriteRecorder() { finish(); }

  int fd() const { return writeEnd_; }

  // Every write made, in order, once the writing side is done.
  const std::vector<std::string>& finish() {
    if (writeEnd_ >= 0) {
      ::close(writeEnd_);
      writeEnd_ = -1;
      reader_.join();
      ::close(readEnd_);
    }
    return writes_;
  }

 private:
  void readAll() {
    std::vector<char> buffer(2 * Izlaz::kKapacitet);
    for (ssize_t n; (n = ::read(readEnd_, buffer.data(), buffer.size())) > 0;)
      writes_.emplace_back(buffer.data(), static_cast<std::size_t>(n));
  }

  int writeEnd_ = -1;
  int readEnd_ = -1;
  std::thread reader_;
  std::vector<std::string> writes_;
};

// Lines, echoed bytes that ride with the next line, and lines longer than one write takes.
std::vector<std::string> writesOfSession() {
  WriteRecorder recorder;
  auto out = std::make_unique<Izlaz>(recorder.fd());
  for (int i = 0; i < 2000; ++i) {
    if (i % 7 == 0) out->odjekni('$');
    std::string line = "line " + std::to_string(i);
    if (i % 500 == 3) line.append(3 * Izlaz::kKapacitet + 17, 'x');
    out->upisi(line.data(), line.size());
    out->zavrsiRed();
  }
  for (std::size_t i = 0; i < Izlaz::kKapacitet + 5; ++i) out->odjekni('#');
  out->posaljiTiho();
  return recorder.finish();
}

TEST(Izlaz, WritesEachLineWithOneWriteAndLongLinesInPieces) {
  std::vector<std::string> writes = writesOfSession();
  ASSERT_EQ(writes.size(), 2000u + 4 * 3 + 2);
  EXPECT_EQ(writes[0], "$line 0\n");
  EXPECT_EQ(writes[1], "line 1\n");
  // Line 3 is 3 full pieces and its rest with the line end.
  EXPECT_EQ(writes[3], "line 3" + std::string(Izlaz::kKapacitet - 6, 'x'));
  EXPECT_EQ(writes[4].size(), Izlaz::kKapacitet);
  EXPECT_EQ(writes[6], std::string(6 + 17, 'x') + "\n");
  EXPECT_EQ(writes[7], "line 4\n");
  // Echoed bytes beyond one buffer go out when it is full, the rest at the end.
  EXPECT_EQ(writes[writes.size() - 2], std::string(Izlaz::kKapacitet, '#'));
  EXPECT_EQ(writes.back(), std::string(5, '#'));
}

}  // namespace
