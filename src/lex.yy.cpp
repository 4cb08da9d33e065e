// The scanner: turns standard input into tokens and echoes the bytes that start none.
//
// One left-to-right pass with a single fall-back position. A token that runs into the end of
// the buffered data keeps its place: the data from its first byte on is moved to the front,
// more is read behind it, and matching goes on where it stopped, so no byte is scanned twice.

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

YYSTYPE yylval;
const char* yytext = "";
std::size_t yyleng = 0;

namespace {

// Bytes are classified through one table so that each token family is one switch arm.
enum CharClass : std::uint8_t {
  kOther,   // echoed: any byte no rule starts with, NUL and bytes >= 128 included
  kBlank,   // space, tab: skipped
  kSingle,  // newline + , < >: tokens of their own
  kMinus,   // a token of its own, or the sign of a number
  kDigit,   // starts a number
  kLetter,  // starts a name, or is echoed alone
  kColon,   // := or echoed
  kEquals,  // == or echoed
  kBang,    // != or echoed
  kNul,     // the end marker behind the data, or a NUL byte of the input (echoed)
};

struct ByteTables {
  CharClass start[256] = {};
  bool nameTail[256] = {};  // letters, digits, underscore
  bool digit[256] = {};
};

// A character's table index: char may be signed, the tables are indexed by byte value.
constexpr std::size_t at(char c) { return static_cast<unsigned char>(c); }

constexpr ByteTables makeTables() {
  ByteTables t;
  t.start[at(' ')] = t.start[at('\t')] = kBlank;
  for (char c : {'\n', '+', ',', '<', '>'}) t.start[at(c)] = kSingle;
  t.start[at('-')] = kMinus;
  t.start[at(':')] = kColon;
  t.start[at('=')] = kEquals;
  t.start[at('!')] = kBang;
  t.start[0] = kNul;
  for (int c = '0'; c <= '9'; ++c) {
    t.start[c] = kDigit;
    t.digit[c] = t.nameTail[c] = true;
  }
  for (int c = 'a'; c <= 'z'; ++c) {
    t.start[c] = t.start[c - 'a' + 'A'] = kLetter;
    t.nameTail[c] = t.nameTail[c - 'a' + 'A'] = true;
  }
  t.nameTail[at('_')] = true;
  return t;
}

constexpr ByteTables kTables = makeTables();

// Larger blocks than a terminal line: pipes and files are answered in batches anyway.
constexpr std::size_t kReadBlock = std::size_t{64} * 1024;
constexpr std::size_t kInitialCapacity = 2 * kReadBlock;
// A NUL byte always follows the data, so the inner loops stop at its end without a bounds test.
constexpr std::size_t kTail = 1;

constexpr int kNoToken = -1;  // the bytes looked at were echoed or skipped

// What the scanner sees before its first read: no data, only the end markers.
char noDataYet[kTail] = {};

struct Input {
  int fd = STDIN_FILENO;
  bool ready = false;        // set up by the first read, which the first token asks for
  bool interactive = false;  // a terminal: read up to a newline at a time
  bool ended = false;        // a read returned nothing; no further read is made
  bool failed = false;       // a read failed after earlier ones delivered bytes
  char* data = noDataYet;    // capacity + kTail bytes once set up
  std::size_t capacity = 0;
  std::size_t end = 0;  // bytes of input held
  std::size_t tok = 0;  // first byte of the token being matched
};

Input in;

[[noreturn]] void scannerFailure(const char* message) { otkaziZbogOkruzenja(message); }

void setUp() {
  in.interactive = ::isatty(in.fd) == 1;
  in.capacity = kInitialCapacity;
  in.data = static_cast<char*>(std::malloc(in.capacity + kTail));
  if (in.data == nullptr) scannerFailure("out of dynamic memory in yy_create_buffer()");
  in.end = in.tok = 0;
  std::memset(in.data, 0, kTail);
  in.ended = false;
  in.failed = false;
  in.ready = true;
}

constexpr const char* kReadFailed = "input in flex scanner failed";

// A read failed after `n` bytes had arrived in this call. Bytes that were read are never lost:
// they are scanned first, and the failure ends the run when more input is needed.
std::size_t failedAfter(std::size_t n) {
  if (n == 0) scannerFailure(kReadFailed);
  in.failed = true;
  return n;
}

// One terminal line at most, read a byte at a time so nothing past the newline is taken.
std::size_t readLine(char* to, std::size_t limit) {
  std::size_t n = 0;
  while (n < limit) {
    ssize_t got = ::read(in.fd, to + n, 1);
    if (got < 0) return failedAfter(n);
    if (got == 0) {
      in.ended = true;
      break;
    }
    if (to[n++] == '\n') break;
  }
  return n;
}

// A whole block unless input ends first.
std::size_t readBlock(char* to, std::size_t limit) {
  std::size_t n = 0;
  while (n < limit) {
    ssize_t got = ::read(in.fd, to + n, limit - n);
    if (got < 0) {
      if (errno == EINTR) continue;
      return failedAfter(n);
    }
    if (got == 0) {
      in.ended = true;
      break;
    }
    n += static_cast<std::size_t>(got);
  }
  return n;
}

// Keeps the bytes from in.tok on, moved to the front, and reads more behind them.
// Returns false when input has ended and nothing was added.
bool fill() {
  if (!in.ready) setUp();
  if (in.ended) return false;
  if (in.failed) scannerFailure(kReadFailed);
  std::size_t kept = in.end - in.tok;
  if (in.tok > 0) {
    std::memmove(in.data, in.data + in.tok, kept);
    in.tok = 0;
    in.end = kept;
  }
  if (in.capacity > kInitialCapacity && in.end < kInitialCapacity / 2) {
    // A long token has been consumed: give its room back rather than keep it for the run.
    auto* smaller = static_cast<char*>(std::realloc(in.data, kInitialCapacity + kTail));
    if (smaller != nullptr) {
      in.data = smaller;
      in.capacity = kInitialCapacity;
    }
  }
  if (in.end == in.capacity) {
    std::size_t bigger = in.capacity * 2;
    auto* grown = static_cast<char*>(std::realloc(in.data, bigger + kTail));
    if (grown == nullptr) scannerFailure("fatal error - scanner input buffer overflow");
    in.data = grown;
    in.capacity = bigger;
  }
  std::size_t limit = in.capacity - in.end < kReadBlock ? in.capacity - in.end : kReadBlock;
  char* to = in.data + in.end;
  std::size_t got = in.interactive ? readLine(to, limit) : readBlock(to, limit);
  in.end += got;
  std::memset(in.data + in.end, 0, kTail);
  return got > 0;
}

// The byte at offset `off` of the current token, reading on if needed; -1 at end of input.
int byteAt(std::size_t off) {
  while (in.tok + off >= in.end)
    if (!fill()) return -1;
  return static_cast<unsigned char>(in.data[in.tok + off]);
}

// Advances `off` over the bytes of the current token that `table` accepts.
void skipWhile(const bool (&table)[256], std::size_t& off) {
  for (;;) {
    const auto* p = reinterpret_cast<const unsigned char*>(in.data + in.tok);
    while (table[p[off]]) ++off;
    // Stopped inside the data on a real byte, or at the end marker with no more input.
    if (in.tok + off < in.end || !fill()) return;
  }
}

// Ends the current token after `len` bytes.
void take(std::size_t len) {
  yytext = in.data + in.tok;
  yyleng = len;
  in.tok += len;
}

void echoByte() {
  izlaz.odjekni(in.data + in.tok, 1);
  ++in.tok;
}

// The number's text goes to double by the library's correctly rounded conversion, then to
// float.
float convertNumber(const char* first, const char* last) {
  double value = 0;
  if (std::from_chars(first, last, value).ec == std::errc::result_out_of_range) {
    // Beyond double's range: numbers of 1 or more overflow, fractions of 0.x underflow.
    bool negative = *first == '-';
    double magnitude =
        first[negative ? 1 : 0] != '0' ? std::numeric_limits<double>::infinity() : 0.0;
    value = negative ? -magnitude : magnitude;
  }
  return static_cast<float>(value);
}

// -?(0|[1-9][0-9]*)(\.[0-9]+)? from offset `off` (past a sign, if any), across reads.
int scanNumber(std::size_t off) {
  if (byteAt(off) == '0')
    ++off;
  else
    skipWhile(kTables.digit, off);
  if (byteAt(off) == '.') {
    int after = byteAt(off + 1);
    if (after >= 0 && kTables.digit[after]) {
      off += 1;
      skipWhile(kTables.digit, off);
    }
  }
  const char* first = in.data + in.tok;
  yylval.broj = convertNumber(first, first + off);
  take(off);
  return BROJ;
}

int scanMinus() {
  int next = byteAt(1);
  if (next >= 0 && kTables.digit[next]) return scanNumber(1);
  take(1);
  return '-';
}

// The name token of the first `len` bytes, or the letter echoed when it stands alone.
int nameOrLetter(std::size_t len) {
  if (len == 1) {
    echoByte();
    return kNoToken;
  }
  yylval.ime = new std::string(in.data + in.tok, len);
  take(len);
  return IME;
}

// A letter followed by at least one name character; a letter alone is echoed.
int scanName() {
  std::size_t len = 1;
  skipWhile(kTables.nameTail, len);
  return nameOrLetter(len);
}

// `first` followed by '=' is the token `code`; `first` alone is echoed.
int scanPair(int code) {
  if (byteAt(1) == '=') {
    take(2);
    return code;
  }
  echoByte();
  return kNoToken;
}

}  // namespace

int yylex() {
  for (;;) {
    auto c = static_cast<unsigned char>(in.data[in.tok]);
    int token = kNoToken;
    switch (kTables.start[c]) {
      case kBlank:
        ++in.tok;
        break;
      case kSingle:
        take(1);
        return c;
      case kMinus:
        return scanMinus();
      case kDigit:
        return scanNumber(0);
      case kLetter:
        token = scanName();
        break;
      case kColon:
        token = scanPair(DODELA);
        break;
      case kEquals:
        token = scanPair(JEDNAKO);
        break;
      case kBang:
        token = scanPair(RAZL);
        break;
      case kNul:
        if (in.tok < in.end)
          echoByte();
        else if (!fill())
          return YYEOF;
        break;
      case kOther:
        echoByte();
        break;
    }
    if (token != kNoToken) return token;
  }
}

void oslobodiIme(std::string* ime) { delete ime; }

void yyrestart(int fd) {
  if (in.ready) std::free(in.data);
  in = Input{};
  in.fd = fd;
}
