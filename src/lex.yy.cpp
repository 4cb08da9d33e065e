// The scanner: turns standard input into tokens and echoes the bytes that start none.
//
// One left-to-right pass with a single fall-back position. A token that runs into the end of
// the buffered data keeps its place: the data from its first byte on is moved to the front,
// more is read behind it, and matching goes on where it stopped rather than from the token's
// start.

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "output.h"
#include "parser.tab.h"
#include "rezerve.h"

YYSTYPE yylval;
const char* yytext = "";
std::size_t yyleng = 0;

namespace {

// Bytes are classified through one table so that each token family is one switch arm.
enum VrstaBajta : std::uint8_t {
  kOstalo,          // echoed: any byte no rule starts with, NUL and bytes >= 128 included
  kRazmak,          // space, tab: skipped
  kSamostalan,      // newline + , < >: tokens of their own
  kCrtica,          // a token of its own, or the sign of a number
  kCifra,           // starts a number
  kSlovo,           // starts a name, or is echoed alone
  kDveTacke,        // := or echoed
  kZnakJednakosti,  // == or echoed
  kUzvik,           // != or echoed
  kNulBajt,         // the end marker behind the data, or a NUL byte of the input (echoed)
};

struct TabeleBajtova {
  VrstaBajta pocetni[256] = {};
  bool uImenu[256] = {};  // letters, digits, underscore
  bool cifra[256] = {};
};

// A character's table index: char may be signed, the tables are indexed by byte value.
constexpr std::size_t indeks(char c) { return static_cast<unsigned char>(c); }

constexpr TabeleBajtova napraviTabele() {
  TabeleBajtova tabele;
  tabele.pocetni[indeks(' ')] = tabele.pocetni[indeks('\t')] = kRazmak;
  for (char c : {'\n', '+', ',', '<', '>'}) tabele.pocetni[indeks(c)] = kSamostalan;
  tabele.pocetni[indeks('-')] = kCrtica;
  tabele.pocetni[indeks(':')] = kDveTacke;
  tabele.pocetni[indeks('=')] = kZnakJednakosti;
  tabele.pocetni[indeks('!')] = kUzvik;
  tabele.pocetni[0] = kNulBajt;
  for (int c = '0'; c <= '9'; ++c) {
    tabele.pocetni[c] = kCifra;
    tabele.cifra[c] = tabele.uImenu[c] = true;
  }
  for (int c = 'a'; c <= 'z'; ++c) {
    tabele.pocetni[c] = tabele.pocetni[c - 'a' + 'A'] = kSlovo;
    tabele.uImenu[c] = tabele.uImenu[c - 'a' + 'A'] = true;
  }
  tabele.uImenu[indeks('_')] = true;
  return tabele;
}

constexpr TabeleBajtova kTabele = napraviTabele();

// Larger blocks than a terminal line: pipes and files are answered in batches anyway.
constexpr std::size_t kBlokCitanja = std::size_t{64} * 1024;
constexpr std::size_t kPocetniKapacitet = 2 * kBlokCitanja;
// A NUL byte always follows the data, so the inner loops stop at its end without a bounds test,
// and seven more, so that a test of eight bytes at a time stays in the buffer.
constexpr std::size_t kZavrsetak = 8;

constexpr int kBezTokena = -1;  // the bytes looked at were echoed or skipped

// What the scanner sees before its first read: no data, only the end marker.
char josBezPodataka[kZavrsetak] = {};

struct Ulaz {
  int fd = STDIN_FILENO;
  bool spreman = false;           // set up by the first read, which the first token asks for
  bool terminal = false;          // a terminal: read up to a newline at a time
  bool zavrsen = false;           // no further read is made: input ended, or a terminal failed
  bool neuspeo = false;           // a read failed: reading that yields nothing ends the run
  char* podaci = josBezPodataka;  // kapacitet + kZavrsetak bytes once set up
  std::size_t kapacitet = 0;
  std::size_t kraj = 0;     // bytes of input held
  std::size_t pocetak = 0;  // first byte of the token being matched
};

Ulaz ulaz;

Rezerve<std::string> rezervnaImena;

[[noreturn]] void greskaSkenera(const char* poruka) { zavrsi(Greska::kOkruzenja, poruka); }

void pripremi() {
  ulaz.terminal = ::isatty(ulaz.fd) == 1;
  ulaz.kapacitet = kPocetniKapacitet;
  ulaz.podaci = static_cast<char*>(std::malloc(ulaz.kapacitet + kZavrsetak));
  if (ulaz.podaci == nullptr) greskaSkenera("out of dynamic memory in yy_create_buffer()");
  ulaz.spreman = true;
}

// One terminal line at most, read a byte at a time so nothing past the newline is taken. A
// failed read ends the reading: the bytes before it are scanned, then the run ends.
std::size_t procitajRed(char* u, std::size_t granica) {
  std::size_t n = 0;
  while (n < granica) {
    ssize_t procitano = ::read(ulaz.fd, u + n, 1);
    if (procitano < 0) {
      ulaz.neuspeo = ulaz.zavrsen = true;
      break;
    }
    if (procitano == 0) {
      ulaz.zavrsen = true;
      break;
    }
    if (u[n++] == '\n') break;
  }
  return n;
}

// A whole block unless input ends or a read fails first; the bytes before a failure are
// given. As with the standard stream's block read, the next block after a failure is read as
// usual and the failure is kept, so the first block that yields nothing ends the run.
std::size_t procitajBlok(char* u, std::size_t granica) {
  std::size_t n = 0;
  while (n < granica) {
    ssize_t procitano = ::read(ulaz.fd, u + n, granica - n);
    if (procitano < 0) {
      if (errno == EINTR) continue;
      ulaz.neuspeo = true;
      break;
    }
    if (procitano == 0) {
      ulaz.zavrsen = true;
      break;
    }
    n += static_cast<std::size_t>(procitano);
  }
  return n;
}

// Reading has ended: the end of input, or, once any read has failed, the end of the run.
void prekiniAkoJeCitanjeNeuspelo() {
  if (ulaz.neuspeo) greskaSkenera("input in flex scanner failed");
}

// The bytes from ulaz.pocetak on, the token being matched, moved to the front.
void pomeriTokenNaPocetak() {
  if (ulaz.pocetak == 0) return;
  std::size_t zadrzano = ulaz.kraj - ulaz.pocetak;
  std::memmove(ulaz.podaci, ulaz.podaci + ulaz.pocetak, zadrzano);
  ulaz.pocetak = 0;
  ulaz.kraj = zadrzano;
}

// A token fills the whole buffer: twice the room, so that it can go on. The room is kept for
// the run: the peak of memory is the long token's, so giving the room back lowers no peak.
void udvostruciBafer() {
  std::size_t veci = ulaz.kapacitet * 2;
  auto* uvecan = static_cast<char*>(std::realloc(ulaz.podaci, veci + kZavrsetak));
  if (uvecan == nullptr) greskaSkenera("fatal error - scanner input buffer overflow");
  ulaz.podaci = uvecan;
  ulaz.kapacitet = veci;
}

// A block at most (from a terminal, a line), into the room behind the data; returns the bytes
// read.
std::size_t procitajIzaPodataka() {
  std::size_t slobodno = ulaz.kapacitet - ulaz.kraj;
  std::size_t granica = slobodno < kBlokCitanja ? slobodno : kBlokCitanja;
  char* u = ulaz.podaci + ulaz.kraj;
  std::size_t procitano = ulaz.terminal ? procitajRed(u, granica) : procitajBlok(u, granica);
  ulaz.kraj += procitano;
  return procitano;
}

void postaviZavrsetak() { std::memset(ulaz.podaci + ulaz.kraj, 0, kZavrsetak); }

// Keeps the token being matched, moved to the front, and reads more behind it. Returns false
// when nothing was added because input has ended; when a read has failed, the run ends here.
bool dopuni() {
  if (!ulaz.spreman) pripremi();
  if (!ulaz.zavrsen) {
    pomeriTokenNaPocetak();
    if (ulaz.kraj == ulaz.kapacitet) udvostruciBafer();
    std::size_t procitano = procitajIzaPodataka();
    postaviZavrsetak();
    if (procitano > 0) return true;
  }
  prekiniAkoJeCitanjeNeuspelo();
  return false;
}

// The byte at offset `pomak` of the current token, reading on if needed; -1 at end of input.
int bajtNa(std::size_t pomak) {
  while (ulaz.pocetak + pomak >= ulaz.kraj)
    if (!dopuni()) return -1;
  return static_cast<unsigned char>(ulaz.podaci[ulaz.pocetak + pomak]);
}

// Advances `pomak` over the name characters of the current token.
void preskociZnakoveImena(std::size_t& pomak) {
  for (;;) {
    const auto* p = reinterpret_cast<const unsigned char*>(ulaz.podaci + ulaz.pocetak);
    while (kTabele.uImenu[p[pomak]]) ++pomak;
    // Stopped inside the data on a real byte, or at the end marker with no more input.
    if (ulaz.pocetak + pomak < ulaz.kraj || !dopuni()) return;
  }
}

// Ends the current token after `duzina` bytes.
void zavrsiToken(std::size_t duzina) {
  yytext = ulaz.podaci + ulaz.pocetak;
  yyleng = duzina;
  ulaz.pocetak += duzina;
}

void odjekniBajt() { izlaz.odjekni(ulaz.podaci[ulaz.pocetak++]); }

// The library's correctly rounded conversion of a number's text to double.
double pretvoriOpste(const char* prvi, const char* poslednji) {
  double vrednost = 0;
  if (std::from_chars(prvi, poslednji, vrednost).ec == std::errc::result_out_of_range) {
    // Beyond double's range: numbers of 1 or more overflow, fractions of 0.x underflow.
    bool negativan = *prvi == '-';
    double apsolutna =
        prvi[negativan ? 1 : 0] != '0' ? std::numeric_limits<double>::infinity() : 0.0;
    vrednost = negativan ? -apsolutna : apsolutna;
  }
  return vrednost;
}

// A number of at most this many digits is an integer below 2^53 over a power of ten that
// double holds exactly, so that one division, correctly rounded, gives the double that the
// general conversion gives.
constexpr std::size_t kCifaraKratkog = 15;
constexpr double kStepeniDesetke[kCifaraKratkog] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6, 1e7,
                                                    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14};

// Advances `pomak` over the digits of the current token, appending each to `celo`. More
// digits than a short number has make `celo` wrap, harmlessly: such a number is converted
// from its text.
void citajCifre(std::size_t& pomak, std::uint64_t& celo) {
  for (;;) {
    const auto* p = reinterpret_cast<const unsigned char*>(ulaz.podaci + ulaz.pocetak);
    for (unsigned cifra; (cifra = p[pomak] - unsigned{'0'}) < 10; ++pomak) celo = celo * 10 + cifra;
    // Stopped inside the data on a real byte, or at the end marker with no more input.
    if (ulaz.pocetak + pomak < ulaz.kraj || !dopuni()) return;
  }
}

// The number's text, its digits from `cifre` (their value `celo`) and its fraction (if any)
// from `tacka`, goes to double, then to the coefficient type.
Koeficijent pretvoriBroj(const char* prvi, const char* cifre, const char* tacka,
                         const char* poslednji, std::uint64_t celo) {
  auto cifaraRazlomka = static_cast<std::size_t>(tacka < poslednji ? poslednji - tacka - 1 : 0);
  if (static_cast<std::size_t>(tacka - cifre) + cifaraRazlomka > kCifaraKratkog)
    return static_cast<Koeficijent>(pretvoriOpste(prvi, poslednji));
  double vrednost = static_cast<double>(celo) / kStepeniDesetke[cifaraRazlomka];
  return static_cast<Koeficijent>(prvi < cifre ? -vrednost : vrednost);
}

// -?(0|[1-9][0-9]*)(\.[0-9]+)? from offset `pomak` (past a sign, if any), across reads; its
// digits are taken up as they are scanned.
int skenirajBroj(std::size_t pomak) {
  std::size_t cifre = pomak;
  std::uint64_t celo = 0;
  if (bajtNa(pomak) == '0')
    ++pomak;
  else
    citajCifre(pomak, celo);
  std::size_t tacka = pomak;
  if (bajtNa(pomak) == '.') {
    int posle = bajtNa(pomak + 1);
    if (posle >= 0 && kTabele.cifra[posle]) {
      pomak += 1;
      citajCifre(pomak, celo);
    }
  }
  const char* prvi = ulaz.podaci + ulaz.pocetak;
  yylval.broj = pretvoriBroj(prvi, prvi + cifre, prvi + tacka, prvi + pomak, celo);
  zavrsiToken(pomak);
  return BROJ;
}

// Whether the '-' that starts the current token is a number's sign: a digit follows it.
bool minusPredCifrom() {
  int sledeci = bajtNa(1);
  return sledeci >= 0 && kTabele.cifra[sledeci];
}

int skenirajMinus() {
  if (minusPredCifrom()) return skenirajBroj(1);
  zavrsiToken(1);
  return '-';
}

// The name token of the first `duzina` bytes, or the letter echoed when it stands alone.
int imeIliSlovo(std::size_t duzina) {
  if (duzina == 1) {
    odjekniBajt();
    return kBezTokena;
  }
  yylval.ime = rezervnaImena.izdaj();
  yylval.ime->assign(ulaz.podaci + ulaz.pocetak, duzina);
  zavrsiToken(duzina);
  return IME;
}

// Whether the eight bytes from p are all name characters: one branch for eight bytes.
bool osamUImenu(const unsigned char* p) {
  bool svi = true;
  for (int i = 0; i < 8; ++i) svi &= kTabele.uImenu[p[i]];
  return svi;
}

// A letter followed by at least one name character; a letter alone is echoed. Names may be
// long, so their bytes are tested eight at a time before the byte loop takes the rest.
int skenirajIme() {
  const auto* p = reinterpret_cast<const unsigned char*>(ulaz.podaci + ulaz.pocetak);
  std::size_t duzina = 1;
  while (osamUImenu(p + duzina)) duzina += 8;
  preskociZnakoveImena(duzina);
  return imeIliSlovo(duzina);
}

// The current byte followed by '=' is the token `kod`; the byte alone is echoed.
int skenirajPar(int kod) {
  if (bajtNa(1) == '=') {
    zavrsiToken(2);
    return kod;
  }
  odjekniBajt();
  return kBezTokena;
}

}  // namespace

int yylex() {
  for (;;) {
    auto c = static_cast<unsigned char>(ulaz.podaci[ulaz.pocetak]);
    int token = kBezTokena;
    switch (kTabele.pocetni[c]) {
      case kRazmak:
        ++ulaz.pocetak;
        break;
      case kSamostalan:
        zavrsiToken(1);
        return c;
      case kCrtica:
        return skenirajMinus();
      case kCifra:
        return skenirajBroj(0);
      case kSlovo:
        token = skenirajIme();
        break;
      case kDveTacke:
        token = skenirajPar(DODELA);
        break;
      case kZnakJednakosti:
        token = skenirajPar(JEDNAKO);
        break;
      case kUzvik:
        token = skenirajPar(RAZL);
        break;
      case kNulBajt:
        if (ulaz.pocetak < ulaz.kraj)
          odjekniBajt();
        else if (!dopuni())
          return YYEOF;
        break;
      case kOstalo:
        odjekniBajt();
        break;
    }
    if (token != kBezTokena) return token;
  }
}

void oslobodiIme(std::string* ime) { rezervnaImena.vrati(ime, ime->capacity()); }

void yyrestart(int fd) {
  if (ulaz.spreman) std::free(ulaz.podaci);
  ulaz = Ulaz{};
  ulaz.fd = fd;
}
