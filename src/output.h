// The one output buffer shared by results, echoed characters and messages, so that they reach
// standard output in the order they were produced.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstring>

class Izlaz {
 public:
  // The most that one write takes: a longer line goes out in pieces of this size.
  static constexpr std::size_t kKapacitet = std::size_t{64} * 1024;

  explicit Izlaz(int fd) : fd_(fd) {}
  Izlaz(const Izlaz&) = delete;
  Izlaz& operator=(const Izlaz&) = delete;

  // Text that the calculator writes itself: a failed write of it ends the process (status 2).
  void upisi(const char* tekst, std::size_t n) {
    while (n > kKapacitet - duzina_) {
      std::size_t deo = kKapacitet - duzina_;
      std::memcpy(bafer_ + duzina_, tekst, deo);
      duzina_ = kKapacitet;
      tekst += deo;
      n -= deo;
      posalji(false);
    }
    std::memcpy(bafer_ + duzina_, tekst, n);
    duzina_ += n;
  }
  // A stray input byte: it goes out with the next line, and a failure to write it is ignored.
  void odjekni(char bajt) { dodajBajt(bajt, true); }

  // Room for n <= kKapacitet contiguous bytes of own text; zauzmi() says where the text ends.
  char* prostorZa(std::size_t n) {
    assert(n <= kKapacitet);
    if (kKapacitet - duzina_ < n) posalji(false);
    return bafer_ + duzina_;
  }
  void zauzmi(const char* kraj) {
    assert(kraj >= bafer_ + duzina_ && kraj <= bafer_ + kKapacitet);
    duzina_ = static_cast<std::size_t>(kraj - bafer_);
  }

  // Ends a line of own text and writes everything pending with one write.
  void zavrsiRed() {
    dodajBajt('\n', false);
    posalji(false);
  }

  // Writes what is pending, ignoring a failure: the end of a run.
  void posaljiTiho() { posalji(true); }

  // Points the buffer at another descriptor (tests); pending bytes are dropped.
  void preusmeri(int fd) {
    fd_ = fd;
    duzina_ = 0;
  }

 private:
  // `tiho`: a failure to write the bytes is ignored.
  void dodajBajt(char bajt, bool tiho) {
    if (duzina_ == kKapacitet) posalji(tiho);
    bafer_[duzina_++] = bajt;
  }
  void posalji(bool tiho);

  int fd_;
  std::size_t duzina_ = 0;
  char bafer_[kKapacitet];
};

// Standard output.
extern Izlaz izlaz;

// The two kinds of early end, each value its exit status. A user error (a wrong statement, or
// memory exhausted) has its message as a line on standard output; a failure of the environment
// (reading, writing, or the scanner's buffer) as a line on standard error.
enum class Greska { kKorisnika = 1, kOkruzenja = 2 };

// The one early exit: the pending output and the message are written, then the process ends.
// A message on standard output that cannot be written turns the run into a failure of the
// environment.
[[noreturn]] void zavrsi(Greska vrsta, const char* poruka);
