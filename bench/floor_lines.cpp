// Floor (c): write the expected output (the .out file given as argument) to standard output
// with one write(2) per line: the cost that flushing every result line cannot avoid.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  int fd = ::open(argv[1], O_RDONLY);
  if (fd < 0) return 2;
  struct stat st {};
  if (fstat(fd, &st) != 0) return 2;
  auto size = static_cast<std::size_t>(st.st_size);
  if (size == 0) return 0;
  void* m = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  if (m == MAP_FAILED) return 2;
  const char* p = static_cast<const char*>(m);
  const char* end = p + size;
  while (p < end) {
    const char* nl =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* stop = nl != nullptr ? nl + 1 : end;
    while (p < stop) {
      ssize_t w = ::write(1, p, static_cast<std::size_t>(stop - p));
      if (w <= 0) return 2;
      p += w;
    }
  }
  return 0;
}
