#include "output.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

Izlaz izlaz(STDOUT_FILENO);

namespace {

// Writes all of [p, p + n); false, with errno set, when the descriptor takes no more.
bool zapisiSve(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t zapisano = ::write(fd, p, n);
    if (zapisano > 0) {
      p += zapisano;
      n -= static_cast<std::size_t>(zapisano);
    } else if (zapisano < 0 && errno == EINTR) {
      // Interrupted before it wrote anything: write again.
    } else if (zapisano < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking descriptor inherited from the caller: wait until it takes more.
      pollfd ceka{fd, POLLOUT, 0};
      ::poll(&ceka, 1, -1);
    } else {
      return false;
    }
  }
  return true;
}

// The message and a line end with one write; a failure to write it is ignored, as nothing is
// left to tell.
void zapisiRedGreske(const char* poruka) {
  std::size_t n = std::strlen(poruka);
  char red[256];
  if (n > sizeof red - 1) n = sizeof red - 1;
  // The line goes to write(2) with its length; it is ended by '\n', not by a NUL.
  std::memcpy(red, poruka, n);  // NOLINT(bugprone-not-null-terminated-result)
  red[n] = '\n';
  ssize_t zanemareno = ::write(STDERR_FILENO, red, n + 1);
  (void)zanemareno;
}

}  // namespace

// A line of the calculator's own that cannot be written ends the run; what is still pending
// is dropped.
void Izlaz::posalji(bool tiho) {
  bool zapisano = zapisiSve(fd_, bafer_, duzina_);
  duzina_ = 0;
  if (zapisano || tiho) return;
  char poruka[160] = "polycalc: cannot write to standard output: ";
  std::strncat(poruka, std::strerror(errno), sizeof poruka - std::strlen(poruka) - 1);
  zavrsi(Greska::kOkruzenja, poruka);
}

void zavrsi(Greska vrsta, const char* poruka) {
  if (vrsta == Greska::kKorisnika) {
    izlaz.upisi(poruka, std::strlen(poruka));
    izlaz.zavrsiRed();
  } else {
    izlaz.posaljiTiho();
    zapisiRedGreske(poruka);
  }
  std::_Exit(static_cast<int>(vrsta));
}
