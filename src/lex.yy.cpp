// The scanner: turns standard input into tokens and echoes the bytes that start none.
//
// One left-to-right pass with a single fall-back position. A token that runs into the end of
// the buffered data keeps its place: the data from its first byte on is moved to the front,
// more is read behind it, and matching goes on where it stopped, so no byte is scanned twice.

#include <unistd.h>

#include <bit>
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
  kDigit,   // 1-9
  kZero,    // 0: a number of its own unless a fraction follows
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
  t.start[at('0')] = kZero;
  t.start[at(':')] = kColon;
  t.start[at('=')] = kEquals;
  t.start[at('!')] = kBang;
  t.start[0] = kNul;
  for (int c = '1'; c <= '9'; ++c) t.start[c] = kDigit;
  for (int c = '0'; c <= '9'; ++c) t.digit[c] = t.nameTail[c] = true;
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
// Two NUL bytes always follow the data, so the inner loops stop at its end without a bounds test,
// and zero bytes behind them, so that the eight-byte loads of the token scans stay in the buffer.
constexpr std::size_t kTail = 16;

constexpr int kNoToken = -1;  // the bytes looked at were echoed or skipped

// What the scanner sees before its first read: no data, only the end markers.
char noDataYet[kTail] = {};

struct Input {
  int fd = STDIN_FILENO;
  bool ready = false;        // set up by the first read, which the first token asks for
  bool interactive = false;  // a terminal: read up to a newline at a time
  bool ended = false;        // a read returned nothing; no further read is made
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
  in.ready = true;
}

// One terminal line at most, read a byte at a time so nothing past the newline is taken.
std::size_t readLine(char* to, std::size_t limit) {
  std::size_t n = 0;
  while (n < limit) {
    ssize_t got = ::read(in.fd, to + n, 1);
    if (got < 0) scannerFailure("input in flex scanner failed");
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
      scannerFailure("input in flex scanner failed");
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

[[gnu::noinline]] void echoByte() {
  izlaz.odjekni(in.data + in.tok, 1);
  ++in.tok;
}

// Bytes that start no token often come in runs (punctuation, the bytes of a UTF-8 letter):
// a run is echoed at once. The end marker, a NUL, is of another class and ends it.
[[gnu::noinline]] void echoStrayRun() {
  const auto* first = reinterpret_cast<const unsigned char*>(in.data + in.tok);
  const unsigned char* p = first + 1;
  while (kTables.start[*p] == kOther) ++p;
  auto n = static_cast<std::size_t>(p - first);
  izlaz.odjekni(in.data + in.tok, n);
  in.tok += n;
}

// Exact powers of ten: every double up to 1e22 is, so dividing by one rounds only once.
constexpr double kExactPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// A number of at most 15 characters has at most 15 digits: an integer below 2^53 over a power
// of ten, both exact in double, so the one correctly rounded division gives the same double
// as a full conversion.
constexpr std::size_t kShortNumber = 15;

double convertShort(const char* first, const char* last) {
  std::uint64_t digits = 0;
  std::size_t scale = 0;
  bool inFraction = false;
  for (const char* p = first; p < last; ++p) {
    if (*p == '.') {
      inFraction = true;
      continue;
    }
    digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    scale += inFraction ? 1 : 0;
  }
  return static_cast<double>(digits) / kExactPowersOfTen[scale];
}

double convertLong(const char* first, const char* last) {
  double value = 0;
  auto [ptr, ec] = std::from_chars(first, last, value);
  // Beyond double's range: numbers of 1 or more overflow, fractions of 0.x underflow.
  if (ec == std::errc::result_out_of_range)
    value = *first != '0' ? std::numeric_limits<double>::infinity() : 0.0;
  return value;
}

// The number's text goes to double by a correctly rounded conversion, then to float.
float convertNumber(const char* first, const char* last) {
  bool negative = *first == '-';
  if (negative) ++first;
  double value = static_cast<std::size_t>(last - first) <= kShortNumber ? convertShort(first, last)
                                                                        : convertLong(first, last);
  return static_cast<float>(negative ? -value : value);
}

// Word-wide classification: eight bytes at a time, so that where a name or a run of digits
// ends is found without a branch per byte, which the random lengths of real input mispredict.
// A word holds bytes p[0..7] with p[0] lowest; each test leaves 0x80 in the bytes it accepts.
constexpr std::uint64_t kHighBits = 0x8080808080808080u;
constexpr std::uint64_t kLowBits = 0x7f7f7f7f7f7f7f7fu;

constexpr std::uint64_t everyByte(std::uint8_t b) { return 0x0101010101010101u * b; }

std::uint64_t loadWord(const unsigned char* p) {
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little)
    std::memcpy(&word, p, sizeof word);
  else
    for (int i = 0; i < 8; ++i) word |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return word;
}

// Bytes in [lo, hi] among bytes below 0x80 (`ascii` is the word with its high bits cleared).
constexpr std::uint64_t inRange(std::uint64_t ascii, std::uint8_t lo, std::uint8_t hi) {
  std::uint64_t atLeastLo = ascii + everyByte(static_cast<std::uint8_t>(0x80 - lo));
  std::uint64_t aboveHi = ascii + everyByte(static_cast<std::uint8_t>(0x7f - hi));
  return atLeastLo & ~aboveHi & kHighBits;
}

constexpr std::uint64_t digitBytes(std::uint64_t word) {
  return inRange(word & kLowBits, '0', '9') & ~word;
}

constexpr std::uint64_t nameTailBytes(std::uint64_t word) {
  std::uint64_t ascii = word & kLowBits;
  std::uint64_t underscore = ascii ^ everyByte('_');
  std::uint64_t isUnderscore = ~(((underscore & kLowBits) + kLowBits) | underscore) & kHighBits;
  std::uint64_t letters = inRange(ascii | everyByte(0x20), 'a', 'z');
  return (inRange(ascii, '0', '9') | letters | isUnderscore) & ~word;
}

// How many of the word's first bytes `accepted` marks, 8 if all.
int leadingCount(std::uint64_t accepted) {
  std::uint64_t rejected = ~accepted & kHighBits;
  return rejected == 0 ? 8 : std::countr_zero(rejected) / 8;
}

constexpr std::uint64_t kWordPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

// The value of the first `count` (0 to 7) decimal digits of the word.
std::uint64_t digitsValue(std::uint64_t word, int count) {
  std::uint64_t kept = count == 0 ? 0 : ~std::uint64_t{0} >> (64 - 8 * count);
  // Digits to 0-9, moved up so that the empty places in front read as leading zeros.
  std::uint64_t d = ((word ^ everyByte('0')) & kept) << ((64 - 8 * count) & 63);
  d = ((d & 0x0f0f0f0f0f0f0f0fu) * 2561) >> 8;
  d = ((d & 0x00ff00ff00ff00ffu) * 6553601) >> 16;
  return ((d & 0x0000ffff0000ffffu) * 42949672960001u) >> 32;
}

// The number's value from its digits and the count of them after the point.
float numberValue(bool negative, std::uint64_t digits, std::size_t scale) {
  // The digits are below 10^15, exact as a signed integer and as a double. The sign is set as a
  // bit: the signs of a session's numbers follow no pattern that a branch could learn.
  double value = static_cast<double>(static_cast<std::int64_t>(digits)) / kExactPowersOfTen[scale];
  auto bits =
      std::bit_cast<std::uint64_t>(value) | (static_cast<std::uint64_t>(negative ? 1 : 0) << 63);
  return static_cast<float>(std::bit_cast<double>(bits));
}

// -?(0|[1-9][0-9]*)(\.[0-9]+)? once the number has run into the end of the data read so far:
// matching goes on from offset `off` (past a sign, if any) across refills.
int scanNumberAcrossReads(std::size_t off) {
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

// Adds the decimal digits at `p` to `digits`; returns where they end. Past 19 digits the sum
// wraps, but such a number is longer than kShortNumber and converted from its text instead.
const unsigned char* addDigits(const unsigned char* p, std::uint64_t& digits) {
  while (kTables.digit[*p]) {
    digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    ++p;
  }
  return p;
}

// -?(0|[1-9][0-9]*)(\.[0-9]+)? starting at offset `off` (past a sign, if any). Up to 7
// digits before the point and 7 after it, the commonest numbers, the digits are read a word at
// a time; longer numbers are matched byte by byte, and a number that reaches the end of the
// data read so far is matched again by scanNumberAcrossReads, once per read at most.
[[gnu::noinline]] int scanNumber(std::size_t off) {
  const auto* first = reinterpret_cast<const unsigned char*>(in.data + in.tok) + off;
  const auto* dataEnd = reinterpret_cast<const unsigned char*>(in.data + in.end);
  std::uint64_t whole = loadWord(first);
  int wholeDigits = *first == '0' ? 1 : leadingCount(digitBytes(whole));
  const unsigned char* point = first + wholeDigits;
  std::uint64_t fraction = loadWord(point + 1);
  int fractionDigits = *point == '.' ? leadingCount(digitBytes(fraction)) : 0;
  const unsigned char* p = point + (fractionDigits > 0 ? fractionDigits + 1 : 0);
  std::uint64_t digits = 0;
  std::size_t scale = 0;
  if (wholeDigits < 8 && fractionDigits < 8) {
    digits = digitsValue(whole, wholeDigits) * kWordPowersOfTen[fractionDigits] +
             digitsValue(fraction, fractionDigits);
    scale = static_cast<std::size_t>(fractionDigits);
  } else {
    p = *first == '0' ? first + 1 : addDigits(first, digits);
    if (*p == '.' && kTables.digit[p[1]]) {
      const unsigned char* fractionStart = p + 1;
      p = addDigits(fractionStart, digits);
      scale = static_cast<std::size_t>(p - fractionStart);
    }
  }
  // The byte after the number, or after its point, may not have been read yet.
  if (p + 1 >= dataEnd && !in.ended) return scanNumberAcrossReads(off);
  auto length = static_cast<std::size_t>(p - first);
  const auto* text = reinterpret_cast<const char*>(first);
  yylval.broj = length <= kShortNumber ? numberValue(off == 1, digits, scale)
                                       : convertNumber(text - off, text + length);
  take(off + length);
  return BROJ;
}

[[gnu::noinline]] int scanMinus() {
  int next = byteAt(1);
  if (next >= 0 && kTables.digit[next]) return scanNumber(1);
  take(1);
  return '-';
}

// The token families below are kept out of yylex, so that the single-character tokens, the
// commonest, are returned without saving the registers that the others need.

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
[[gnu::noinline]] int scanName() {
  const auto* first = reinterpret_cast<const unsigned char*>(in.data + in.tok);
  const unsigned char* p = first + 1;
  for (int n = 8; n == 8; p += n) n = leadingCount(nameTailBytes(loadWord(p)));
  auto len = static_cast<std::size_t>(p - first);
  if (p == reinterpret_cast<const unsigned char*>(in.data + in.end))
    skipWhile(kTables.nameTail, len);
  return nameOrLetter(len);
}

// `first` followed by '=' is the token `code`; `first` alone is echoed.
[[gnu::noinline]] int scanPair(int code) {
  if (byteAt(1) == '=') {
    take(2);
    return code;
  }
  echoByte();
  return kNoToken;
}

// Blanks are the commonest bytes between tokens; skipping them here keeps them out of the
// dispatch on the byte's class.
unsigned char skipBlanks() {
  const char* p = in.data + in.tok;
  while (*p == ' ' || *p == '\t') ++p;  // the NUL end marker stops it
  in.tok = static_cast<std::size_t>(p - in.data);
  return static_cast<unsigned char>(*p);
}

}  // namespace

int yylex() {
  for (;;) {
    unsigned char c = skipBlanks();
    int token = kNoToken;
    switch (kTables.start[c]) {
      case kSingle:
        take(1);
        return c;
      case kMinus:
        return scanMinus();
      case kDigit:
      case kZero:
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
      case kBlank:  // not reached: skipped above
        ++in.tok;
        break;
      case kOther:
        echoStrayRun();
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
