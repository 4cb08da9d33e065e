// Floor (a): copy standard input to standard output in large blocks.
#include <unistd.h>

#include <cstdlib>
#include <vector>

int main() {
  constexpr std::size_t kBlock = 1 << 20;
  std::vector<char> buf(kBlock);
  for (;;) {
    ssize_t n = ::read(0, buf.data(), kBlock);
    if (n == 0) return 0;
    if (n < 0) return 2;
    for (ssize_t off = 0; off < n;) {
      ssize_t w = ::write(1, buf.data() + off, static_cast<std::size_t>(n - off));
      if (w <= 0) return 2;
      off += w;
    }
  }
}
