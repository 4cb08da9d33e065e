#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "capture.h"
#include "output.h"
#include "parser.tab.h"

namespace {

// The tokens of `input` written one after another, and the bytes echoed while scanning it.
struct Scan {
  std::string tokens;
  std::string echoed;
};

std::string describe(int token) {
  std::ostringstream s;
  switch (token) {
    case DODELA:
      return ":=";
    case JEDNAKO:
      return "==";
    case RAZL:
      return "!=";
    case '\n':
      return "NL";
    case IME: {
      std::string name = *yylval.ime;
      oslobodiIme(yylval.ime);
      return "IME(" + name + ")";
    }
    case BROJ:
      s << "BROJ(" << (std::signbit(yylval.broj) ? "-" : "") << std::fabs(yylval.broj) << ")";
      return s.str();
    default:
      return {static_cast<char>(token)};
  }
}

Scan scan(const std::string& input) {
  TempFile in(input);
  TempFile echo;
  yyrestart(in.fd());
  izlaz.preusmeri(echo.fd());
  Scan result;
  for (int token; (token = yylex()) != 0;) result.tokens += describe(token) + " ";
  izlaz.posaljiTiho();
  result.echoed = echo.contents();
  return result;
}

struct TokenCase {
  std::string input;
  std::string tokens;
  std::string echoed;
};

void PrintTo(const TokenCase& c, std::ostream* os) { *os << c.tokens; }

class Tokens : public testing::TestWithParam<TokenCase> {};

TEST_P(Tokens, MatchLongestWithFallBack) {
  Scan s = scan(GetParam().input);
  EXPECT_EQ(s.tokens, GetParam().tokens);
  EXPECT_EQ(s.echoed, GetParam().echoed);
}

INSTANTIATE_TEST_SUITE_P(
    Scanner, Tokens,
    testing::Values(TokenCase{"ab := <1, -2.5>\n", "IME(ab) := < BROJ(1) , BROJ(-2.5) > NL ", ""},
                    TokenCase{"x\n", "NL ", "x"}, TokenCase{"<1>\r\n", "< BROJ(1) > NL ", "\r"},
                    TokenCase{"1.5.2", "BROJ(1.5) BROJ(2) ", "."},
                    TokenCase{"-0 - 2", "BROJ(-0) - BROJ(2) ", ""},
                    TokenCase{"007", "BROJ(0) BROJ(0) BROJ(7) ", ""},
                    TokenCase{"1e3", "BROJ(1) IME(e3) ", ""},
                    TokenCase{"1. .5", "BROJ(1) BROJ(5) ", ".."},
                    TokenCase{"0.25 10.", "BROJ(0.25) BROJ(10) ", "."}, TokenCase{"! =", "", "!="},
                    TokenCase{"!= == := :", "!= == := ", ":"}, TokenCase{"=:=!", ":= ", "=!"},
                    TokenCase{"_ab a_1 A9 a", "IME(ab) IME(a_1) IME(A9) ", "_a"},
                    TokenCase{"--1", "- BROJ(-1) ", ""}, TokenCase{"-", "- ", ""},
                    TokenCase{"-x", "- ", "x"}, TokenCase{"+,<>\n\t ", "+ , < > NL ", ""},
                    TokenCase{std::string("a\0b\x80\xff#\0", 7), "",
                              std::string("a\0b\x80\xff#\0", 7)},
                    TokenCase{"", "", ""}));

// Stray bytes mixed with blanks and lone letters are echoed, the blanks skipped, up to where a
// token starts: a letter followed by a name character, a digit after a full stop, a byte that
// pairs with '='; a NUL byte of the input is echoed like any other.
INSTANTIATE_TEST_SUITE_P(StrayRuns, Tokens,
                         testing::Values(TokenCase{"# a1 ?", "IME(a1) ", "#?"},
                                         TokenCase{"#a b$c", "", "#ab$c"},
                                         TokenCase{"#.5", "BROJ(5) ", "#."},
                                         TokenCase{"$ x\ty :=1", ":= BROJ(1) ", "$xy"},
                                         TokenCase{"@ a := b", ":= ", "@ab"},
                                         TokenCase{"~-1", "BROJ(-1) ", "~"},
                                         TokenCase{"%!=", "!= ", "%"},
                                         TokenCase{std::string("?\0 \0a\0b1", 8), "IME(b1) ",
                                                   std::string("?\0\0a\0", 5)},
                                         TokenCase{"\\x_", "IME(x_) ", "\\"}));

struct NumberCase {
  std::string text;
  float value;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.text.substr(0, 24); }

class Numbers : public testing::TestWithParam<NumberCase> {};

// The text goes to double first and only then to float: the double rounding is intended.
TEST_P(Numbers, ConvertThroughDouble) {
  TempFile in(GetParam().text);
  yyrestart(in.fd());
  ASSERT_EQ(yylex(), BROJ);
  // Bit for bit: the sign of a zero and the last unit count.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(yylval.broj),
            std::bit_cast<std::uint32_t>(GetParam().value));
  EXPECT_EQ(yylex(), 0);
}

const float kInf = INFINITY;
// 1e-45 lies above half of the least float, 7e-46 below it.
const float kDenormMin = std::numeric_limits<float>::denorm_min();

INSTANTIATE_TEST_SUITE_P(Scanner, Numbers,
                         testing::Values(NumberCase{"0", 0.0f}, NumberCase{"-0", -0.0f},
                                         NumberCase{"-0.0", -0.0f},
                                         NumberCase{"3.14159265", 3.14159265f},
                                         NumberCase{std::string(39, '9'), kInf},
                                         NumberCase{"3" + std::string(38, '0'), 3e38f},
                                         NumberCase{"1" + std::string(40, '0'), kInf},
                                         NumberCase{"-1" + std::string(400, '0'), -kInf},
                                         NumberCase{"0." + std::string(400, '0') + "1", 0.0f},
                                         NumberCase{"-0." + std::string(400, '0') + "1", -0.0f},
                                         NumberCase{"0." + std::string(44, '0') + "1", kDenormMin},
                                         NumberCase{"0." + std::string(45, '0') + "7", 0.0f}));

TEST(Scanner, DoubleRoundingIsKept) {
  // Just above the float halfway point 1 + 2^-24, but within double's rounding of it:
  // direct conversion to float would round up, through double it ties to even (1).
  TempFile in("1.00000005960464477550");
  yyrestart(in.fd());
  ASSERT_EQ(yylex(), BROJ);
  EXPECT_EQ(yylval.broj, 1.0f);
}

// Every number, of any length, becomes the float that the C library's own conversion gives
// through double (strtod, then float), a reference apart from the scanner's std::from_chars.
TEST(Scanner, NumbersOfEveryLengthRoundCorrectly) {
  std::mt19937_64 random(20261222);
  std::vector<std::string> numbers;
  std::string input;
  // Halfway points between neighbouring floats, where a conversion that misses by one unit in
  // the double picks the wrong float: cut to 15-17 digits, or written exactly with a 1 twenty
  // places further, just above the point but within double's rounding of it. There rounding
  // once, straight to float, takes the upper neighbour; through double it ties to even.
  std::uniform_real_distribution<float> range(1.0f, 1e6f);
  for (int i = 0; i < 100000; ++i) {
    float f = range(random);
    double halfway = (static_cast<double>(f) + static_cast<double>(std::nextafter(f, 2e6f))) / 2;
    char text[96];
    if (i % 4 < 3)
      std::snprintf(text, sizeof text, "%.*g", 15 + i % 4, halfway);
    else
      std::snprintf(text, sizeof text, "%.40g%020d", halfway, 1);  // exact: a dyadic fraction
    numbers.emplace_back(text);
    input += numbers.back() + " ";
  }
  for (int i = 0; i < 200000; ++i) {
    std::size_t whole = 1 + random() % 18;
    std::size_t fraction = random() % 18;
    std::string n = random() % 2 == 1 ? "-" : "";
    n += static_cast<char>('1' + random() % 9);
    for (std::size_t d = 1; d < whole; ++d) n += static_cast<char>('0' + random() % 10);
    if (random() % 4 == 0) n = n.substr(0, n.size() - whole) + "0";
    if (fraction > 0) {
      n += '.';
      for (std::size_t d = 0; d < fraction; ++d) n += static_cast<char>('0' + random() % 10);
    }
    numbers.push_back(n);
    input += n + " ";
  }
  TempFile in(input);
  yyrestart(in.fd());
  int straightToFloatDiffers = 0;
  for (const std::string& n : numbers) {
    ASSERT_EQ(yylex(), BROJ) << n;
    auto reference = static_cast<float>(std::strtod(n.c_str(), nullptr));
    ASSERT_EQ(std::bit_cast<std::uint32_t>(yylval.broj), std::bit_cast<std::uint32_t>(reference))
        << n;
    straightToFloatDiffers += std::strtof(n.c_str(), nullptr) != reference ? 1 : 0;
  }
  // The halfway points hold numbers where rounding once, straight to float, gives the other
  // neighbour, so a scanner that skipped double would fail above.
  EXPECT_GT(straightToFloatDiffers, 10000) << straightToFloatDiffers;
}

// Numbers of up to 15 digits take a short conversion of their own; it must give the bits of
// the general one (std::from_chars to double, then float) for every count of digits and every
// place of the point, at the 15/16-digit border, and at halfway points between floats written
// with 15 to 17 digits, where a longer number taken as short rounds twice and misses.
TEST(Scanner, ShortNumbersConvertAsTheGeneralConversion) {
  std::mt19937_64 random(20261226);
  std::vector<std::string> numbers = {"0",
                                      "-0",
                                      "0.0",
                                      "-0.000",
                                      "999999999999999",
                                      "-99999999999999.9",
                                      "0.00000000000001",
                                      "9007199254740993",
                                      "900719925474099.3",
                                      "0.1",
                                      "0.3",
                                      "16777217",
                                      "3.40282346638528",
                                      "340282356779733661637539395458142568448",
                                      "0.000000000000000000000000000000000000000000001",
                                      "1.17549435082229",
                                      "123456789012345",
                                      "1234567890123456"};
  std::uniform_real_distribution<float> range(1e-3f, 1e6f);
  for (int i = 0; i < 20000; ++i) {
    float f = range(random);
    double halfway = (static_cast<double>(f) + static_cast<double>(std::nextafter(f, 2e6f))) / 2;
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", 15 + i % 3, halfway);
    numbers.emplace_back(text);
  }
  for (std::size_t digits = 1; digits <= 16; ++digits)
    for (std::size_t whole = 1; whole <= digits; ++whole)
      for (int i = 0; i < 600; ++i) {
        std::string n = random() % 2 == 1 ? "-" : "";
        for (std::size_t d = 0; d < digits; ++d) {
          if (d == whole) n += '.';
          bool leading = d == 0 && whole > 1;
          n += static_cast<char>((leading ? '1' : '0') + random() % (leading ? 9 : 10));
        }
        numbers.push_back(n);
      }
  std::string input;
  for (const std::string& n : numbers) input += n + " ";
  TempFile in(input);
  yyrestart(in.fd());
  for (const std::string& n : numbers) {
    ASSERT_EQ(yylex(), BROJ) << n;
    double general = 0;
    std::from_chars(n.data(), n.data() + n.size(), general);
    ASSERT_EQ(std::bit_cast<std::uint32_t>(yylval.broj),
              std::bit_cast<std::uint32_t>(static_cast<float>(general)))
        << n;
  }
}

// Names are matched several bytes at a time: every length around those steps, ended by each
// byte that borders the name characters in the byte order, must end the name exactly there.
TEST(Scanner, NamesEndAtTheFirstOtherByte) {
  const std::string nameBytes = "azAZ09_mQ5";
  const std::string borders = std::string("@[`{/:") + '\x7f' + '\x80' + '\xff' + '\xc1';
  for (std::size_t length = 2; length <= 20; ++length) {
    for (char border : borders) {
      std::string name = "a";
      for (std::size_t i = 1; i < length; ++i)
        name += nameBytes[(i * 7 + length) % nameBytes.size()];
      Scan s = scan(name + border + "1");
      EXPECT_EQ(s.tokens, "IME(" + name + ") BROJ(1) ") << length << " " << int(border);
      EXPECT_EQ(s.echoed, std::string(1, border));
    }
  }
}

// The scanner reads blocks of 64 KiB into a buffer of two blocks at first, and doubles the
// buffer when a token fills it. Each case is a token after some blanks, ended by a blank.
constexpr std::size_t kBlock = 65536;
constexpr std::size_t kFirstBuffer = 2 * kBlock;

struct LongTokenCase {
  std::string what;
  std::size_t blanks;  // before the token
  std::string token;
  std::string scanned;  // the token as the scan describes it
};

void PrintTo(const LongTokenCase& c, std::ostream* os) { *os << c.what; }

LongTokenCase nameEndingAt(const std::string& what, std::size_t blanks, std::size_t length) {
  std::string name = "n" + std::string(length - 1, 'q');
  return {what, blanks, name, "IME(" + name + ")"};
}

// 1111.25 at seven bytes; beyond the range of a float at 43 or more.
LongTokenCase numberEndingAt(const std::string& what, std::size_t blanks, std::size_t length) {
  std::string number = std::string(length - 3, '1') + ".25";
  return {what, blanks, number, length == 7 ? "BROJ(1111.25)" : "BROJ(inf)"};
}

class LongTokens : public testing::TestWithParam<LongTokenCase> {};

TEST_P(LongTokens, SurviveRefills) {
  const LongTokenCase& c = GetParam();
  Scan s = scan(std::string(c.blanks, ' ') + c.token + " ,");
  EXPECT_EQ(s.tokens, c.scanned + " , ");
  EXPECT_EQ(s.echoed, "");
}

INSTANTIATE_TEST_SUITE_P(
    Scanner, LongTokens,
    testing::Values(
        // The first block ends one byte after the token, at its last byte, or one byte into
        // it; and the number's point as the block's last byte, its digits after it unread.
        nameEndingAt("a name ending before the first block's end", kBlock - 101, 100),
        nameEndingAt("a name ending at the first block's end", kBlock - 100, 100),
        nameEndingAt("a name ending after the first block's end", kBlock - 99, 100),
        numberEndingAt("a number ending before the first block's end", kBlock - 8, 7),
        numberEndingAt("a number ending at the first block's end", kBlock - 7, 7),
        numberEndingAt("a number ending after the first block's end", kBlock - 6, 7),
        numberEndingAt("a number whose point ends the first block", kBlock - 5, 7),
        // A token one byte shorter than the first buffer leaves room for the byte that ends
        // it; one as long, or longer, makes the buffer grow.
        nameEndingAt("a name one byte short of the first buffer", 0, kFirstBuffer - 1),
        nameEndingAt("a name as long as the first buffer", 0, kFirstBuffer),
        nameEndingAt("a name one byte longer than the first buffer", 0, kFirstBuffer + 1),
        nameEndingAt("a name part-way in, one byte short of the first buffer", 1000,
                     kFirstBuffer - 1),
        nameEndingAt("a name part-way in, as long as the first buffer", 1000, kFirstBuffer),
        nameEndingAt("a name part-way in, one byte longer than the first buffer", 1000,
                     kFirstBuffer + 1),
        numberEndingAt("a number one byte short of the first buffer", 1000, kFirstBuffer - 1),
        numberEndingAt("a number as long as the first buffer", 1000, kFirstBuffer),
        numberEndingAt("a number one byte longer than the first buffer", 1000, kFirstBuffer + 1),
        // The buffer doubled twice.
        nameEndingAt("a name that grows the buffer twice", 1000, 2 * kFirstBuffer + 1),
        numberEndingAt("a number that grows the buffer twice", 1000, 2 * kFirstBuffer + 1)));

// Stray bytes longer than the output buffer, and a lone-looking letter at the last byte of a
// read, whose name goes on in the next read.
TEST(Scanner, StrayRunsSurviveRefills) {
  for (std::size_t length : {65535u, 65536u, 65537u, 131071u, 200000u}) {
    std::string stray;
    for (std::size_t i = 0; i < length; ++i) stray += i % 5 == 4 ? ' ' : "#x\x80;"[i % 4];
    std::string echoed;
    for (char c : stray)
      if (c != ' ') echoed += c;
    Scan s = scan(stray + "ab <1>\n");
    EXPECT_EQ(s.tokens, "IME(ab) < BROJ(1) > NL ") << length;
    EXPECT_TRUE(s.echoed == echoed) << length << ": " << s.echoed.size() << " bytes echoed";
  }
}

// A '-' at the last byte of the first read (64 KiB): whether it is a number's sign depends on
// a byte of the next read, or on there being none.
INSTANTIATE_TEST_SUITE_P(
    SignsAtTheEndOfARead, Tokens,
    testing::Values(TokenCase{std::string(kBlock - 1, ' ') + "-5", "BROJ(-5) ", ""},
                    TokenCase{std::string(kBlock - 1, ' ') + "--5", "- BROJ(-5) ", ""},
                    TokenCase{std::string(kBlock - 1, ' ') + "- 5", "- BROJ(5) ", ""},
                    TokenCase{std::string(kBlock - 1, ' ') + "-", "- ", ""}));

}  // namespace
