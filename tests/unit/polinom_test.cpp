/*
 * Checks how polynomials of float coefficients print, add, subtract, negate and compare. Cases are
 * lists of coefficients that make() turns into a Polinom; text() then prints one into a temporary
 * file and returns the bytes, while koef() gives the stored list to compare directly. The
 * parameterised suites run one test body over a table of cases. Separate tests cover what
 * comparing lists with == cannot show, such as the sign of a zero or of a NaN.
 */
#include "Polinom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "capture.h"
#include "koeficijent.h"
#include "output.h"

namespace {

const float kInf = std::numeric_limits<float>::infinity();
// Negating it flips only the sign bit, which the text shows as "nan" or "-nan".
const float kNan = std::numeric_limits<float>::quiet_NaN();

// Appends from the constant upwards, so a list index becomes the power of x: {1, 2, 3} is
// 1+2x+3x^2. An empty list gives a polinom with no coefficients.
Polinom make(const std::vector<Koeficijent>& coefficients) {
  Polinom p;
  for (float k : coefficients) p.dodajkoef(k);
  return p;
}

std::string text(const Polinom& p) {
  TempFile file;
  auto out = std::make_unique<Izlaz>(file.fd());
  p.zapisi(*out);
  // Output is buffered, so it has to be sent before the file is read back, or the end of the text
  // could be missing.
  out->posaljiTiho();
  return file.contents();
}

struct TextCase {
  std::vector<Koeficijent> coefficients;
  std::string expected;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << '"' << c.expected << '"'; }

class TextForm : public testing::TestWithParam<TextCase> {};

TEST_P(TextForm, WritesTermsInOrder) {
  EXPECT_EQ(text(make(GetParam().coefficients)), GetParam().expected);
}

// Numbers have six significant digits, as with %g: 123456.5 is a tie that goes to the even 123456,
// and 999999.5 rounds up to a seventh digit and so turns into 1e+06. Only the constant goes
// without its plus, so {0, 1} gives "+x". A coefficient of 1 before x loses its digit but -1 keeps
// it, zeros of either sign vanish, and a NaN gets no plus.
INSTANTIATE_TEST_SUITE_P(
    Polinom, TextForm,
    testing::Values(TextCase{{1, 2, 3}, "1+2x+3x^2"}, TextCase{{0, 1}, "+x"},
                    TextCase{{0, -1}, "-1x"}, TextCase{{1, -1, 1}, "1-1x+x^2"},
                    TextCase{{-1, 1}, "-1+x"}, TextCase{{1}, "1"}, TextCase{{0, 0, 7}, "+7x^2"},
                    TextCase{{2.5f, 0, -3}, "2.5-3x^2"}, TextCase{{0}, ""},
                    TextCase{{0, -0.0f}, ""}, TextCase{{-0.0f}, ""},
                    TextCase{{1.2345678f, 0.1f}, "1.23457+0.1x"},
                    TextCase{{0.00001f, 0.5f}, "1e-05+0.5x"},
                    TextCase{{1e6f, 1e5f}, "1e+06+100000x"}, TextCase{{123456.5f}, "123456"},
                    TextCase{{999999.5f}, "1e+06"}, TextCase{{0.0001f}, "0.0001"},
                    TextCase{{3e38f, 1.17549435e-38f}, "3e+38+1.17549e-38x"},
                    // The test for 1 is on the stored float, not on the printed digits.
                    TextCase{{0, 1.0000001f}, "+1x"}, TextCase{{0, 0.99999999f}, "+x"},
                    TextCase{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "+x^10"},
                    TextCase{{kInf, kInf, -kInf}, "inf+infx-infx^2"},
                    TextCase{{kNan, kNan}, "nannanx"}, TextCase{{-kNan, 0, -kNan}, "-nan-nanx^2"}));

TEST(Polinom, PrintingLeavesTheValueAlone) {
  Polinom p = make({0, 1, 2});
  EXPECT_EQ(text(p), "+x+2x^2");
  EXPECT_EQ(text(p), "+x+2x^2");
  // The extra parentheses keep the commas of the braced list from splitting the macro's arguments.
  EXPECT_EQ(p.koef(), (std::vector<Koeficijent>{0, 1, 2}));
}

// A coefficient repeated through a long value, with its text as a term after the constant.
struct RepeatedTerm {
  float coefficient;
  std::string text;
};

struct LongTextCase {
  std::vector<RepeatedTerm> cycle;
  std::size_t terms;
};

// Prints only the count, as the full text of a case would flood a failure message.
void PrintTo(const LongTextCase& c, std::ostream* os) { *os << c.terms << " terms"; }

class LongText : public testing::TestWithParam<LongTextCase> {};

// Each term is given the room of the widest one: the terms cross the output buffer's end at
// every offset.
TEST_P(LongText, IsWrittenAsTheBufferFills) {
  const LongTextCase& c = GetParam();
  std::vector<Koeficijent> many;
  std::string expected;
  for (std::size_t i = 0; i < c.terms; ++i) {
    const RepeatedTerm& term = c.cycle[i % c.cycle.size()];
    many.push_back(term.coefficient);
    // The constant has neither a leading plus nor an x, and the term at index 1 has no power. With
    // the four-entry cycle, term 5 takes entry 1 and reads "+1.17549e-38x^5". Texts are joined as
    // given, so a cycle can't hold 0 or 1, which print differently.
    if (i == 0) {
      expected = term.text[0] == '+' ? term.text.substr(1) : term.text;
      continue;
    }
    expected += term.text + "x";
    if (i > 1) expected.append("^").append(std::to_string(i));
  }
  EXPECT_EQ(text(make(many)), expected);
}

// The widest terms: the longest number text, with powers of six digits.
INSTANTIATE_TEST_SUITE_P(Polinom, LongText,
                         testing::Values(LongTextCase{{{-12.375f, "-12.375"}}, 100000},
                                         LongTextCase{{{-1.17549435e-38f, "-1.17549e-38"},
                                                       {1.17549435e-38f, "+1.17549e-38"},
                                                       {-kInf, "-inf"},
                                                       {-kNan, "-nan"}},
                                                      120000}));

// The power of a term is its index, zero terms counted, over many buffers of text.
TEST(Polinom, PowersCountZeroTermsToo) {
  std::vector<Koeficijent> k(12000);
  std::string expected;
  for (std::size_t i = 0; i < k.size(); ++i) {
    // The pattern 0, 1, -2.5 makes the text start "+x-2.5x^2+x^4-2.5x^5": the skipped index 3
    // still counts.
    k[i] = i % 3 == 0 ? 0.0f : i % 3 == 1 ? 1.0f : -2.5f;
    if (k[i] == 0) continue;
    expected += k[i] == 1 ? "+" : "-2.5";
    expected += i > 1 ? "x^" + std::to_string(i) : "x";
  }
  EXPECT_EQ(text(make(k)), expected);
}

struct ArithmeticCase {
  std::vector<Koeficijent> left;
  char op;  // '+', '-' or 'n' (negation of left)
  std::vector<Koeficijent> right;
  std::vector<Koeficijent> expected;
};

void PrintTo(const ArithmeticCase& c, std::ostream* os) { *os << "op " << c.op; }

class Arithmetic : public testing::TestWithParam<ArithmeticCase> {};

TEST_P(Arithmetic, KeepsTheLengthRules) {
  const ArithmeticCase& c = GetParam();
  Polinom left = make(c.left);
  Polinom right = make(c.right);
  Polinom result = c.op == '+' ? left + right : c.op == '-' ? left - right : left.unarniMinus();
  EXPECT_EQ(result.koef(), c.expected);
  EXPECT_EQ(left.koef(), c.left) << "operands stay untouched";
  EXPECT_EQ(right.koef(), c.right);

  // The forms that reuse the left operand give the same coefficients. The parser applies them
  // to an assigned copy of a variable's value, which must stay as it was.
  Polinom inPlace;
  // Declared first and assigned afterwards so that operator= runs, not the copy constructor.
  inPlace = left;
  if (c.op == '+')
    inPlace += right;
  else if (c.op == '-')
    inPlace -= right;
  else
    inPlace.promeniZnak();
  EXPECT_EQ(inPlace.koef(), c.expected);
  EXPECT_EQ(left.koef(), c.left) << "the copy changed, not its source";
}

// The result is as long as the longer operand and zeros at its end stay: {1, 2, 3} minus itself is
// {0, 0, 0}. Where the left side has no coefficient, subtracting negates the right one, so {1} -
// {1, 2} ends in -2. A sum beyond the float range becomes infinity.
INSTANTIATE_TEST_SUITE_P(Polinom, Arithmetic,
                         testing::Values(ArithmeticCase{{1, 2}, '+', {3, 4, 5}, {4, 6, 5}},
                                         ArithmeticCase{{3, 4, 5}, '+', {1, 2}, {4, 6, 5}},
                                         ArithmeticCase{{1}, '-', {1, 2}, {0, -2}},
                                         ArithmeticCase{{1, 2}, '-', {1}, {0, 2}},
                                         ArithmeticCase{{5}, '-', {1, 2, 3}, {4, -2, -3}},
                                         ArithmeticCase{{1, 2, 3}, '-', {1, 2, 3}, {0, 0, 0}},
                                         ArithmeticCase{{1, -2}, 'n', {}, {-1, 2}},
                                         ArithmeticCase{{3e38f}, '+', {3e38f}, {kInf}}));

// Needs signbit because 0 == -0 holds. Negating as 0 - x would fail here, since it gives +0 for
// both coefficients.
TEST(Polinom, NegationFlipsTheSignOfZero) {
  Polinom n = make({0, -0.0f}).unarniMinus();
  EXPECT_TRUE(std::signbit(n.koef()[0]));
  EXPECT_FALSE(std::signbit(n.koef()[1]));
}

// Which NaN survives decides between "nan" and "-nan" in the output.
TEST(Polinom, NanSignsFollowTheOperandOrder) {
  Polinom negative = make({-kNan});
  Polinom positive = make({kNan});
  EXPECT_EQ(text(negative + positive), "nan") << "the sum adds right + left";
  EXPECT_EQ(text(positive + negative), "-nan");
  EXPECT_EQ(text(make({1}) - make({0, kNan})), "1nanx")
      << "a missing coefficient is a zero operand";
  // Neither operand is a NaN, so the processor makes a new one; on x86 its sign bit is set, hence
  // the minus.
  EXPECT_EQ(text(make({kInf}) - make({kInf})), "-nan");
  EXPECT_EQ(text(make({kNan}).unarniMinus()), "-nan");

  Polinom sum = make({-kNan});
  sum += make({kNan});
  EXPECT_EQ(text(sum), "nan");
  Polinom difference = make({1});
  difference -= make({0, kNan});
  EXPECT_EQ(text(difference), "1nanx");
}

struct EqualityCase {
  std::vector<Koeficijent> left, right;
  bool equal;
};

void PrintTo(const EqualityCase& c, std::ostream* os) { *os << (c.equal ? "equal" : "unequal"); }

class Equality : public testing::TestWithParam<EqualityCase> {};

TEST_P(Equality, ComparesLengthThenCoefficients) {
  const EqualityCase& c = GetParam();
  EXPECT_EQ(make(c.left).jednakoSa(make(c.right)), c.equal);
  EXPECT_EQ(make(c.right).jednakoSa(make(c.left)), c.equal);
}

// Coefficients compare as floats, not as bits: 0 equals -0, and NaN equals nothing. A zero at the
// end counts towards the length, so {1} and {1, 0} differ.
INSTANTIATE_TEST_SUITE_P(
    Polinom, Equality,
    testing::Values(EqualityCase{{1, 2}, {1, 2}, true}, EqualityCase{{1}, {1, 0}, false},
                    EqualityCase{{0, 0, 0}, {0, 0, 0}, true},
                    EqualityCase{{0, 0}, {0, -0.0f}, true}, EqualityCase{{1, 2}, {1, 3}, false},
                    EqualityCase{{kNan}, {kNan}, false}, EqualityCase{{kInf}, {kInf}, true},
                    EqualityCase{{}, {}, true}));

TEST(Polinom, NanIsUnequalToItself) {
  Polinom p = make({1, kNan});
  // Both sides are the same object, so a shortcut that compares addresses first would break this.
  EXPECT_FALSE(p.jednakoSa(p));
}

}  // namespace
