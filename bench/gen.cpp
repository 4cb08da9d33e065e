// Workload generator of the polycalc benchmark: reproducible sessions (fixed seeds, our own
// PRNG and range reduction, so the bytes do not depend on the standard library) together with
// the output the calculator must give for them (scanner, arithmetic and text form modelled here).
//
//   bench_gen WORKLOAD SCALE OUTDIR
//
// writes OUTDIR/WORKLOAD.in (the session), .out (the expected standard output), .lines (the
// length of each line of .out, as native 32-bit integers, for the I/O floor), .coef (every
// coefficient that the expected output formats as a number, as native floats, for floor b)
// and .meta (sizes, and the peak bytes of live values: sum over live variables of
// 4 bytes x coefficients + name bytes, taken after every statement). SCALE multiplies the
// number of statements, lines or coefficients (1 = the full size, bench/README.md); it never
// changes the length of a single name or of a run of minus signs.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "numbers.h"

namespace {

using namespace bench;

using Poly = std::vector<float>;

class File {
 public:
  // LENGTHS, when given, receives the length of each line written here (each ends in a
  // newline): the I/O floor writes the file a line at a time from them, so it need not look
  // for line ends while it is timed.
  explicit File(const std::string& path, File* lengths = nullptr)
      : f_(std::fopen(path.c_str(), "wb")), lengths_(lengths) {
    if (f_ == nullptr) {
      std::perror(path.c_str());
      std::exit(2);
    }
  }
  ~File() {
    flush();
    std::fclose(f_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  std::string& buf() { return b_; }
  void maybeFlush() {
    if (b_.size() >= (8u << 20)) flush();
  }
  void flush() {
    if (!b_.empty() && std::fwrite(b_.data(), 1, b_.size(), f_) != b_.size()) {
      std::perror("write");
      std::exit(2);
    }
    if (lengths_ != nullptr) countLines();
    total_ += b_.size();
    b_.clear();
  }
  std::uint64_t total() const { return total_ + b_.size(); }

 private:
  // The lines that end in the buffer, a line begun in an earlier buffer included.
  void countLines() {
    for (char c : b_) {
      ++line_;
      if (c == '\n') endLine();
    }
  }
  void endLine() {
    if (line_ > UINT32_MAX) {
      std::fprintf(stderr, "generator bug: an output line of 4 GiB or more\n");
      std::exit(2);
    }
    auto n = static_cast<std::uint32_t>(line_);
    lengths_->buf().append(reinterpret_cast<const char*>(&n), sizeof n);
    lengths_->maybeFlush();
    line_ = 0;
  }

  std::FILE* f_;
  File* lengths_;
  std::string b_;
  std::uint64_t total_ = 0;
  std::uint64_t line_ = 0;  // bytes of the line not yet ended
};

class Session {
 public:
  explicit Session(const std::string& base)
      : in_(base + ".in"),
        lines_(base + ".lines"),
        out_(base + ".out", &lines_),
        coef_(base + ".coef"),
        base_(base) {}

  ~Session() {
    in_.flush();
    out_.flush();
    coef_.flush();
    std::FILE* m = std::fopen((base_ + ".meta").c_str(), "w");
    std::fprintf(
        m,
        "input_bytes %llu\noutput_bytes %llu\nnumbers %llu\nformatted %llu\n"
        "statements %llu\nlive_bytes %llu\nvariables %zu\n",
        static_cast<unsigned long long>(in_.total()), static_cast<unsigned long long>(out_.total()),
        static_cast<unsigned long long>(numbers_), static_cast<unsigned long long>(formatted_),
        static_cast<unsigned long long>(statements_), static_cast<unsigned long long>(peakLive_),
        vars_.size());
    std::fclose(m);
  }

  // --- writing the input -------------------------------------------------------------
  std::string& in() { return in_.buf(); }
  void text(std::string_view s) { in_.buf().append(s); }
  void ch(char c) { in_.buf().push_back(c); }

  // Appends a number's text and returns its value as the scanner converts it.
  float number(std::string_view t) {
    in_.buf().append(t);
    double d = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), d, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) {
      std::fprintf(stderr, "bad number %.*s\n", static_cast<int>(t.size()), t.data());
      std::exit(2);
    }
    ++numbers_;
    return static_cast<float>(d);
  }

  // --- expected output ---------------------------------------------------------------
  std::string& out() { return out_.buf(); }
  void echo(char c) {  // a stray byte written to the input, echoed by the scanner
    in_.buf().push_back(c);
    out_.buf().push_back(c);
  }
  void echo(std::string_view s) {
    in_.buf().append(s);
    out_.buf().append(s);
  }

  void print(const Poly& p) {
    std::string& o = out_.buf();
    char tmp[48];
    for (std::size_t i = 0; i < p.size(); ++i) {
      float k = p[i];
      if (!std::isfinite(k)) {
        std::fprintf(stderr, "workload produced a non-finite value; change the seed\n");
        std::exit(2);
      }
      if (k == 0) continue;
      char* q = tmp;
      if (i > 0 && k > 0) *q++ = '+';
      if (k != 1 || i == 0) {
        q = std::to_chars(q, tmp + sizeof tmp, static_cast<double>(k), std::chars_format::general,
                          6)
                .ptr;
        coef_.buf().append(reinterpret_cast<const char*>(&k), sizeof k);
        ++formatted_;
      }
      if (i > 0) *q++ = 'x';
      if (i > 1) {
        *q++ = '^';
        q = std::to_chars(q, tmp + sizeof tmp, i).ptr;
      }
      o.append(tmp, q);
      if (o.size() >= (8u << 20)) out_.flush();
      coef_.maybeFlush();
    }
    o.push_back('\n');
  }
  void printBool(bool b) { out_.buf().append(b ? "True\n" : "False\n"); }

  // --- the variable table --------------------------------------------------------------
  const Poly& get(const std::string& name) const {
    auto it = vars_.find(name);
    if (it == vars_.end()) {
      std::fprintf(stderr, "generator bug: %s used before assignment\n",
                   name.substr(0, 40).c_str());
      std::exit(2);
    }
    return it->second;
  }
  void assign(const std::string& name, Poly value) {
    auto it = vars_.find(name);
    if (it == vars_.end()) {
      live_ += name.size() + 4 * value.size();
      it = vars_.emplace(name, std::move(value)).first;
    } else {
      live_ -= 4 * it->second.size();
      live_ += 4 * value.size();
      it->second = std::move(value);
    }
    print(it->second);
  }
  bool defined(const std::string& name) const { return vars_.contains(name); }

  // Ends a statement: its newline, bookkeeping, buffer flushing.
  void endStatement() {
    in_.buf().push_back('\n');
    ++statements_;
    if (live_ > peakLive_) peakLive_ = live_;
    in_.maybeFlush();
    out_.maybeFlush();
    coef_.maybeFlush();
  }

 private:
  File in_;
  File lines_;  // declared before out_, which writes into it until it is closed
  File out_;
  File coef_;
  std::string base_;
  std::map<std::string, Poly> vars_;
  std::uint64_t numbers_ = 0, formatted_ = 0, statements_ = 0, live_ = 0, peakLive_ = 0;
};

// --- the arithmetic ------------------------------------------------------------------------
Poly add(const Poly& l, const Poly& r) {
  Poly res = r.size() < l.size() ? l : r;
  std::size_t n = std::min(l.size(), r.size());
  for (std::size_t i = 0; i < n; ++i) res[i] = r[i] + l[i];
  return res;
}
Poly sub(const Poly& l, const Poly& r) {
  Poly res(std::max(l.size(), r.size()));
  for (std::size_t i = 0; i < res.size(); ++i)
    res[i] = (i < l.size() ? l[i] : 0.0f) - (i < r.size() ? r[i] : 0.0f);
  return res;
}
Poly neg(const Poly& p) {
  Poly res = p;
  for (float& k : res) k = -k;
  return res;
}
bool equal(const Poly& a, const Poly& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i])) return false;
  return true;
}

// Writes <c1, c2, ...> and returns its value.
template <class Coef>
Poly literal(Session& s, Rng& g, std::size_t n, Coef coef, const char* sep = ", ") {
  Poly p;
  p.reserve(n);
  s.ch('<');
  for (std::size_t i = 0; i < n; ++i) {
    if (i) s.text(sep);
    p.push_back(s.number(coef(g)));
  }
  s.ch('>');
  return p;
}

std::string randomName(Rng& g, std::size_t len) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  static const char rest[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
  std::string n(1, letters[g.below(52)]);
  while (n.size() < len) n.push_back(rest[g.below(63)]);
  return n;
}

std::size_t scaled(double scale, double n, std::size_t atLeast) {
  double v = std::floor(n * scale + 0.5);
  return v < static_cast<double>(atLeast) ? atLeast : static_cast<std::size_t>(v);
}

// --- the workloads -------------------------------------------------------------------------

// 1,000,000 short statements over ~1000 names.
// One switch over the statement kinds reads best as a whole.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
void small(Session& s, double scale) {
  Rng g(0x5EED0001);
  std::size_t total = scaled(scale, 1000000, 40);
  std::size_t nnames = std::min<std::size_t>(1000, total / 4);
  std::vector<std::string> names;
  std::map<std::string, int> seen;
  while (names.size() < nnames) {
    std::string n = randomName(g, static_cast<std::size_t>(g.range(2, 8)));
    if (seen.emplace(n, 0).second) names.push_back(n);
  }
  auto lit = [&](Session& ss) {
    return literal(ss, g, static_cast<std::size_t>(g.range(1, 4)), shortCoef);
  };
  auto pick = [&]() -> const std::string& { return names[g.below(names.size())]; };
  for (std::size_t i = 0; i < nnames; ++i) {  // every name is assigned before it is used
    s.text(names[i]);
    s.text(" := ");
    Poly p = lit(s);
    s.assign(names[i], std::move(p));
    s.endStatement();
  }
  for (std::size_t st = nnames; st < total; ++st) {
    auto k = static_cast<unsigned>(g.below(100));
    if (k < 35) {  // assignment of a short literal
      const std::string& n = pick();
      s.text(n);
      s.text(" := ");
      Poly p = lit(s);
      s.assign(n, std::move(p));
    } else if (k < 55) {  // a := b + c, a := b - c
      const std::string& n = pick();
      const std::string& a = pick();
      const std::string& b = pick();
      bool plus = g.chance(50);
      s.text(n);
      s.text(" := ");
      s.text(a);
      s.text(plus ? " + " : " - ");
      s.text(b);
      Poly v = plus ? add(s.get(a), s.get(b)) : sub(s.get(a), s.get(b));
      s.assign(n, std::move(v));
    } else if (k < 70) {  // an expression: a + b - c, or - a + <lit>
      const std::string& a = pick();
      if (g.chance(50)) {
        const std::string& b = pick();
        const std::string& c = pick();
        s.text(a);
        s.text(" + ");
        s.text(b);
        s.text(" - ");
        s.text(c);
        s.print(sub(add(s.get(a), s.get(b)), s.get(c)));
      } else {
        s.text("- ");
        s.text(a);
        s.text(" + ");
        Poly l = lit(s);
        s.print(add(neg(s.get(a)), l));
      }
    } else if (k < 90) {  // comparisons
      const std::string& a = pick();
      bool eq = g.chance(50);
      s.text(a);
      s.text(eq ? " == " : " != ");
      Poly r;
      if (g.chance(50)) {
        const std::string& b = g.chance(20) ? a : pick();
        s.text(b);
        r = s.get(b);
      } else {
        r = lit(s);
      }
      s.printBool(equal(s.get(a), r) == eq);
    } else {  // a variable or a literal on its own
      if (g.chance(50)) {
        const std::string& a = pick();
        s.text(a);
        s.print(s.get(a));
      } else {
        s.print(lit(s));
      }
    }
    s.endStatement();
  }
}

// Three literals of 2,000,000 coefficients, printed back, their sum, a comparison.
void wide(Session& s, double scale) {
  Rng g(0x5EED0002);
  std::size_t n = scaled(scale, 2000000, 10);
  const char* names[] = {"wa", "wb", "wc"};
  for (const char* nm : names) {
    s.text(nm);
    s.text(" := ");
    Poly p = literal(s, g, n, wideCoef);
    s.assign(nm, std::move(p));
    s.endStatement();
  }
  s.text("wa + wb + wc");
  s.print(add(add(s.get("wa"), s.get("wb")), s.get("wc")));
  s.endStatement();
  s.text("wa == wb");
  s.printBool(equal(s.get("wa"), s.get("wb")));
  s.endStatement();
}

// Four variables of 100,000 coefficients, then 200 statements like pa := pa + pb - pd.
void sum(Session& s, double scale) {
  Rng g(0x5EED0003);
  std::size_t n = scaled(scale, 100000, 10);
  std::size_t steps = scaled(scale, 200, 8);
  const std::string names[] = {"pa", "pb", "pc", "pd"};
  const std::string kAssign = " := ";
  const std::string kPlus = " + ";
  const std::string kMinus = " - ";
  auto coef = sumCoef;
  for (const auto& nm : names) {
    s.text(nm);
    s.text(" := ");
    Poly p = literal(s, g, n, coef);
    s.assign(nm, std::move(p));
    s.endStatement();
  }
  for (std::size_t st = 0; st < steps; ++st) {
    // pa := pa + pb - pd, pb := pb + pc - pa, ...: bounded values (a growing pattern
    // would overflow to infinity within 200 steps).
    const std::string& t = names[st % 4];
    const std::string& b = names[(st + 1) % 4];
    const std::string& c = names[(st + 3) % 4];
    for (const std::string* part : {&t, &kAssign, &t, &kPlus, &b, &kMinus, &c}) s.text(*part);
    s.assign(t, sub(add(s.get(t), s.get(b)), s.get(c)));
    s.endStatement();
  }
}

// 4,000 statements over 64 names of 10 KB that share their first 10,000 bytes.
void names(Session& s, double scale) {
  Rng g(0x5EED0004);
  std::size_t total = scaled(scale, 4000, 80);
  std::string prefix = randomName(g, 10000);
  std::vector<std::string> nm;
  std::map<std::string, int> seen;
  while (nm.size() < 64) {
    std::string n = prefix + randomName(g, 240).substr(1);  // 10,239 bytes
    n.push_back('_');                                       // 10,240 bytes
    if (seen.emplace(n, 0).second) nm.push_back(n);
  }
  auto lit = [&]() { return literal(s, g, static_cast<std::size_t>(g.range(1, 3)), shortCoef); };
  auto pick = [&]() -> const std::string& { return nm[g.below(nm.size())]; };
  for (const auto& n : nm) {
    s.text(n);
    s.text(" := ");
    Poly p = lit();
    s.assign(n, std::move(p));
    s.endStatement();
  }
  for (std::size_t st = nm.size(); st < total; ++st) {
    auto k = static_cast<unsigned>(g.below(100));
    const std::string& a = pick();
    if (k < 40) {
      const std::string& b = pick();
      const std::string& c = pick();
      s.text(a);
      s.text(" := ");
      s.text(b);
      s.text(" + ");
      s.text(c);
      s.assign(a, add(s.get(b), s.get(c)));
    } else if (k < 70) {
      const std::string& b = g.chance(20) ? a : pick();
      bool eq = g.chance(50);
      s.text(a);
      s.text(eq ? " == " : " != ");
      s.text(b);
      s.printBool(equal(s.get(a), s.get(b)) == eq);
    } else if (k < 85) {
      s.text(a);
      s.text(" := ");
      Poly p = lit();
      s.assign(a, std::move(p));
    } else {
      s.text(a);
      s.text(" - ");
      Poly p = lit();
      s.print(sub(s.get(a), p));
    }
    s.endStatement();
  }
}

// 400,000 lines of short literals among stray characters.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
void echo(Session& s, double scale) {
  Rng g(0x5EED0005);
  std::size_t lines = scaled(scale, 400000, 20);
  // Punctuation that starts no token and cannot join a neighbour into one (no : = ! _ - + , < >).
  static const char punct[] = "#$%&'()*/;?@[\\]^`{|}~.\"";
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // A group of strays, always with a blank on each side so that a lone letter stays alone and
  // a full stop never touches a digit.
  auto strays = [&]() {
    s.ch(' ');
    auto n = static_cast<std::size_t>(g.range(1, 3));
    for (std::size_t i = 0; i < n; ++i) {
      auto k = static_cast<unsigned>(g.below(100));
      if (k < 45) {
        s.echo(punct[g.below(sizeof punct - 1)]);
      } else if (k < 70) {  // a lone letter, then a punctuation mark or nothing more
        s.echo(letters[g.below(52)]);
        if (i + 1 < n)
          s.echo(punct[g.below(sizeof punct - 1)]);
        else
          break;
      } else if (k < 85) {  // UTF-8 text: é, ж
        s.echo(g.chance(50) ? "\xC3\xA9" : "\xD0\xB6");
      } else {  // any byte of 128 or more
        s.echo(static_cast<char>(0x80 + g.below(128)));
      }
    }
    s.ch(' ');
  };
  for (std::size_t l = 0; l < lines; ++l) {
    if (g.chance(60)) strays();
    auto n = static_cast<std::size_t>(g.range(1, 4));
    Poly p;
    s.ch('<');
    for (std::size_t i = 0; i < n; ++i) {
      if (i != 0u) s.text(", ");
      if (g.chance(30)) strays();
      p.push_back(s.number(shortCoef(g)));
    }
    if (g.chance(20)) strays();
    s.ch('>');
    if (g.chance(50)) strays();
    s.print(p);
    s.endStatement();
  }
}

// 3,000 lines of 9,000 unary minus signs before a literal or a name.
void unary(Session& s, double scale) {
  Rng g(0x5EED0006);
  std::size_t lines = scaled(scale, 3000, 6);
  constexpr std::size_t kSigns = 9000;
  std::string packed(kSigns, '-');
  std::string spaced;
  for (std::size_t i = 0; i < kSigns; ++i) spaced += "- ";
  s.text("ua := ");
  s.assign("ua", literal(s, g, 3, shortCoef));
  s.endStatement();
  s.text("ub := ");
  s.assign("ub", literal(s, g, 2, shortCoef));
  s.endStatement();
  for (std::size_t l = 2; l < lines; ++l) {
    auto k = static_cast<unsigned>(g.below(100));
    bool assign = k < 30;
    std::string target = g.chance(50) ? "ua" : "ub";
    if (assign) s.text(target + " := ");
    s.text(g.chance(70) ? packed : spaced);  // an even count: the value keeps its sign
    Poly v;
    if (g.chance(50)) {
      v = literal(s, g, static_cast<std::size_t>(g.range(1, 3)), shortCoef);
    } else {
      std::string src = g.chance(50) ? "ua" : "ub";
      s.text(src);
      v = s.get(src);
    }
    if (assign)
      s.assign(target, std::move(v));
    else
      s.print(v);
    s.endStatement();
  }
}

// Pairs for the linearity check: the second of each pair is twice the first.
// nameN: one name of 50 MB x N (x scale), assigned a literal and then printed by name.
void longName(Session& s, double scale, std::size_t times) {
  Rng g(0x5EED0007);
  std::size_t len = scaled(scale, 50e6, 1000) * times;
  std::string n = randomName(g, len);
  s.text(n);
  s.text(" := ");
  s.assign(n, literal(s, g, 2, shortCoef));
  s.endStatement();
  s.text(n);
  s.print(s.get(n));
  s.endStatement();
}
void name1(Session& s, double scale) { longName(s, scale, 1); }
void name2(Session& s, double scale) { longName(s, scale, 2); }

// stmtN: one statement of 1,000,000 x N (x scale) operands: ab + ab - ab + ...
void longStatement(Session& s, double scale, std::size_t times) {
  Rng g(0x5EED0008);
  std::size_t n = scaled(scale, 1e6, 100) * times;
  s.text("ab := ");
  s.assign("ab", literal(s, g, 3, shortCoef));
  s.endStatement();
  Poly v = s.get("ab");
  s.text("ab");
  for (std::size_t i = 1; i < n; ++i) {
    bool plus = i % 3 != 2;
    s.text(plus ? " + ab" : " - ab");
    v = plus ? add(v, s.get("ab")) : sub(v, s.get("ab"));
  }
  s.print(v);
  s.endStatement();
}
void stmt1(Session& s, double scale) { longStatement(s, scale, 1); }
void stmt2(Session& s, double scale) { longStatement(s, scale, 2); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(
        stderr,
        "usage: %s small|wide|sum|names|echo|unary|name1|name2|stmt1|stmt2|all SCALE OUTDIR\n",
        argv[0]);
    return 2;
  }
  std::string w = argv[1];
  double scale = std::atof(argv[2]);
  std::string dir = argv[3];
  struct Entry {
    const char* name;
    void (*fn)(Session&, double);
  } all[] = {{"small", small}, {"wide", wide},   {"sum", sum},     {"names", names},
             {"echo", echo},   {"unary", unary}, {"name1", name1}, {"name2", name2},
             {"stmt1", stmt1}, {"stmt2", stmt2}};
  bool any = false;
  for (const auto& e : all) {
    if (w != "all" && w != e.name) continue;
    any = true;
    Session s(dir + "/" + e.name);
    e.fn(s, scale);
  }
  if (!any) {
    std::fprintf(stderr, "unknown workload %s\n", w.c_str());
    return 2;
  }
  return 0;
}
