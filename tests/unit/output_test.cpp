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
    std::vector<char> buffer(2 * Output::kCapacity);
    for (ssize_t n; (n = ::read(readEnd_, buffer.data(), buffer.size())) > 0;)
      writes_.emplace_back(buffer.data(), static_cast<std::size_t>(n));
  }

  int writeEnd_ = -1;
  int readEnd_ = -1;
  std::thread reader_;
  std::vector<std::string> writes_;
};

// Lines, echoed bytes that ride with the next line, and lines longer than one write takes:
// enough to go round the writing thread's ring several times.
void writeSession(Output& out) {
  for (int i = 0; i < 200000; ++i) {
    if (i % 7 == 0) out.echo('$');
    std::string line = "line " + std::to_string(i);
    if (i % 50000 == 3) line.append(3 * Output::kCapacity + 17, 'x');
    out.put(line.data(), line.size());
    out.endLine();
  }
  for (std::size_t i = 0; i < Output::kCapacity + 5; ++i) out.echo('#');
  out.flushQuietly();
}

std::vector<std::string> writesOf(bool inBackground) {
  WriteRecorder recorder;
  auto out = std::make_unique<Output>(recorder.fd());
  if (inBackground) out->writeInBackground(Output::Descriptors::kShared);
  writeSession(*out);
  return recorder.finish();
}

TEST(Output, WritesInBackgroundExactlyAsItself) {
  std::vector<std::string> itself = writesOf(false);
  ASSERT_EQ(itself.size(), 200000u + 4 * 3 + 2);
  EXPECT_EQ(itself[0], "$line 0\n");
  EXPECT_EQ(itself[1], "line 1\n");
  std::vector<std::string> inBackground = writesOf(true);
  ASSERT_EQ(inBackground.size(), itself.size());
  for (std::size_t i = 0; i < itself.size(); ++i) ASSERT_EQ(inBackground[i], itself[i]) << i;
  // A second run in the background, as after the first run's end.
  EXPECT_EQ(writesOf(true), itself);
}

}  // namespace
