// Floor (b): the number conversions that the task cannot avoid. Converts every number of the
// input (standard input, read in 1 MiB blocks) with std::from_chars to double, then to float,
// and formats every coefficient that the expected output shows as a number (the .coef file
// given as argument, written by the generator) with std::to_chars(double(k), general, 6) into
// one reused 1 MiB buffer. It prints the numbers converted, a sum that keeps the work
// observable, and the bytes formatted.
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kBlock = 1 << 20;
constexpr std::size_t kTail = 128;  // longer than any number of the workloads

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Letters and name characters by table, as the program tests them: a chain of comparisons
// mispredicts on the mixed letters, digits and underscores of long names, and the floor would
// pay for what the program does not.
struct NameBytes {
  bool letter[256] = {};
  bool nameChar[256] = {};
};
constexpr NameBytes makeNameBytes() {
  NameBytes t;
  for (int c = 'a'; c <= 'z'; ++c) t.letter[c] = t.letter[c - 'a' + 'A'] = true;
  for (int c = 0; c < 256; ++c) t.nameChar[c] = t.letter[c] || isDigit(static_cast<char>(c));
  t.nameChar[static_cast<unsigned char>('_')] = true;
  return t;
}
constexpr NameBytes kNameBytes = makeNameBytes();
bool isLetter(char c) { return kNameBytes.letter[static_cast<unsigned char>(c)]; }
bool isNameChar(char c) { return kNameBytes.nameChar[static_cast<unsigned char>(c)]; }

// What the floor did, printed at its end so that no part of the work can be left out.
struct Work {
  std::size_t numbers = 0;
  float sum = 0;
  std::size_t written = 0;
};

}  // namespace

// NOLINTNEXTLINE(readability-function-cognitive-complexity): two plain loops over blocks
int main(int argc, char** argv) {
  if (argc != 2) return 2;

  // Every number of the input; names are skipped whole, so their digits are not numbers.
  std::vector<char> buf(kBlock + kTail);
  std::size_t len = 0;
  std::size_t pos = 0;
  Work work;
  bool inName = false;
  bool eof = false;
  while (!eof) {
    std::memmove(buf.data(), buf.data() + pos, len - pos);
    len -= pos;
    pos = 0;
    while (len < buf.size()) {
      ssize_t n = ::read(0, buf.data() + len, buf.size() - len);
      if (n < 0) return 2;
      if (n == 0) {
        eof = true;
        break;
      }
      len += static_cast<std::size_t>(n);
    }
    const char* b = buf.data();
    const char* end = b + len;
    std::size_t safe = eof ? len : len - kTail;
    while (pos < safe) {
      if (inName) {
        while (pos < safe && isNameChar(b[pos])) ++pos;
        inName = pos == safe;  // the name may go on past the safe part
        continue;
      }
      char c = b[pos];
      if (isLetter(c)) {
        inName = true;
        ++pos;
      } else if (isDigit(c) || (c == '-' && pos + 1 < len && isDigit(b[pos + 1]))) {
        double d;
        auto r = std::from_chars(b + pos, end, d, std::chars_format::fixed);
        work.sum += static_cast<float>(d);
        ++work.numbers;
        pos = static_cast<std::size_t>(r.ptr - b);
      } else {
        ++pos;
      }
    }
  }

  // Every formatted coefficient of the expected output, into one buffer.
  int cf = ::open(argv[1], O_RDONLY);
  if (cf < 0) return 2;
  std::vector<float> k(kBlock / sizeof(float));
  std::vector<char> out(kBlock + 64);
  char* q = out.data();
  std::size_t have = 0;
  for (;;) {
    ssize_t n = ::read(cf, reinterpret_cast<char*>(k.data()) + have, kBlock - have);
    if (n < 0) return 2;
    have += static_cast<std::size_t>(n);
    std::size_t whole = have / sizeof(float);
    for (std::size_t i = 0; i < whole; ++i) {
      if (q > out.data() + kBlock) {
        work.written += static_cast<std::size_t>(q - out.data());
        q = out.data();
      }
      q = std::to_chars(q, q + 16, static_cast<double>(k[i]), std::chars_format::general, 6).ptr;
    }
    std::memmove(k.data(), k.data() + whole, have - whole * sizeof(float));
    have -= whole * sizeof(float);
    if (n == 0) break;
  }
  ::close(cf);
  work.written += static_cast<std::size_t>(q - out.data());

  char line[128];
  int l = std::snprintf(line, sizeof line, "%zu %g %zu\n", work.numbers,
                        static_cast<double>(work.sum), work.written);
  return ::write(1, line, static_cast<std::size_t>(l)) == l ? 0 : 2;
}
