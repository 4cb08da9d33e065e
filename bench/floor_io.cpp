// The I/O floor: the input and output that no program of the task can avoid. Reads standard
// input to its end in 64 KiB blocks, then writes the expected output (the .out file given as the
// first argument) to standard output with one write(2) per line, as a program that answers
// each line at once must. The length of each line comes from the .lines file (the second
// argument), worked out by the generator, so nothing is scanned or formatted here; the output
// is mapped without MAP_POPULATE, so its pages are touched only if the write reads them (a
// write to /dev/null reads none).
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// 64 KiB, the program's own block: on names (86 MB) reads of 1 MiB took three times as long,
// 39 ms against 12 ms (15 runs each, pinned), as a block that large no longer stays in cache.
constexpr std::size_t kBlock = std::size_t{64} * 1024;

bool readInput() {
  auto buf = std::make_unique_for_overwrite<char[]>(kBlock);
  for (;;) {
    ssize_t n = ::read(0, buf.get(), kBlock);
    if (n == 0) return true;
    if (n < 0) return false;
  }
}

bool writeAll(const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(1, p, n);
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Writes the lines of OUT, SIZE bytes, whose lengths the descriptor LENGTHS holds.
bool writeLines(const char* out, std::size_t size, int lengths) {
  constexpr std::size_t kLengths = 16384;
  auto len = std::make_unique_for_overwrite<std::uint32_t[]>(kLengths);
  constexpr std::size_t kBytes = kLengths * sizeof(std::uint32_t);
  std::size_t done = 0;
  std::size_t have = 0;  // bytes of len filled
  for (;;) {
    ssize_t n = ::read(lengths, reinterpret_cast<char*>(len.get()) + have, kBytes - have);
    if (n < 0) return false;
    have += static_cast<std::size_t>(n);
    std::size_t whole = have / sizeof(std::uint32_t);
    for (std::size_t i = 0; i < whole; ++i) {
      if (len[i] > size - done || !writeAll(out + done, len[i])) return false;
      done += len[i];
    }
    std::size_t part = have - whole * sizeof(std::uint32_t);
    if (n == 0) return part == 0 && done == size;
    std::memmove(len.get(), len.get() + whole, part);
    have = part;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || !readInput()) return 2;
  int fd = ::open(argv[1], O_RDONLY);
  int lengths = ::open(argv[2], O_RDONLY);
  struct stat st {};
  if (fd < 0 || lengths < 0 || fstat(fd, &st) != 0) return 2;
  auto size = static_cast<std::size_t>(st.st_size);
  if (size == 0) return 0;
  void* m = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (m == MAP_FAILED) return 2;
  return writeLines(static_cast<const char*>(m), size, lengths) ? 0 : 2;
}
