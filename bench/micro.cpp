// Micro-benchmarks of polycalc's kernels beside standard-library baselines over the same data:
//   scanning a literal (the program's scanner, yylex over a file)  vs  a std::from_chars loop;
//   the text form (Polinom::zapisi into an Izlaz on /dev/null)     vs  a std::to_chars loop;
//   operator+ / operator- / unarniMinus, and their in-place forms    vs  std::transform.
// Items are numbers scanned, terms printed (non-zero coefficients) or coefficients computed,
// so the reported time per item of a kernel and of its baseline compare directly.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Polinom.h"
#include "numbers.h"
#include "output.h"
#include "parser.tab.h"

namespace {

using bench::Rng;

// Items or bytes over all iterations, for SetItemsProcessed / SetBytesProcessed.
std::int64_t perIteration(const benchmark::State& state, std::size_t n) {
  return static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(n);
}

enum Kind { kWide, kSum };  // the coefficients of the "wide" and of the "sum" workload

std::string coefText(Rng& g, Kind kind) {
  return kind == kWide ? bench::wideCoef(g) : bench::sumCoef(g);
}

struct Literal {
  std::string text;  // <c0, c1, ...>\n
  std::vector<float> values;
};

Literal makeLiteral(std::size_t n, Kind kind, std::uint64_t seed) {
  Rng g(seed);
  Literal l;
  l.text.push_back('<');
  for (std::size_t i = 0; i < n; ++i) {
    if (i != 0u) l.text += ", ";
    std::string t = coefText(g, kind);
    l.text += t;
    double d = 0;
    std::from_chars(t.data(), t.data() + t.size(), d);
    l.values.push_back(static_cast<float>(d));
  }
  l.text += ">\n";
  return l;
}

Polinom makePolinom(const std::vector<float>& v) {
  Polinom p;
  for (float k : v) p.dodajkoef(k);
  return p;
}

int devNull() {
  static int fd = ::open("/dev/null", O_WRONLY);
  return fd;
}

// A file holding the text, for the scanner to read through its ordinary block reads.
int textFile(const std::string& text) {
  char path[] = "/tmp/polycalc-micro-XXXXXX";
  int fd = ::mkstemp(path);
  if (fd < 0) std::abort();
  ::unlink(path);
  if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
  return fd;
}

// --- scanning ------------------------------------------------------------------------------

void BM_ScanLiteral(benchmark::State& state, Kind kind) {
  Literal l = makeLiteral(static_cast<std::size_t>(state.range(0)), kind, 41);
  int fd = textFile(l.text);
  izlaz.preusmeri(devNull());
  std::size_t numbers = 0;
  for (auto _ : state) {
    ::lseek(fd, 0, SEEK_SET);
    yyrestart(fd);
    float sum = 0;
    for (int t = yylex(); t != 0; t = yylex())
      if (t == BROJ) {
        sum += yylval.broj;
        ++numbers;
      }
    benchmark::DoNotOptimize(sum);
  }
  ::close(fd);
  state.SetItemsProcessed(static_cast<std::int64_t>(numbers));
  state.SetBytesProcessed(perIteration(state, l.text.size()));
}

// The baseline: from_chars to double, then float, over the same text in memory.
void BM_FromChars(benchmark::State& state, Kind kind) {
  Literal l = makeLiteral(static_cast<std::size_t>(state.range(0)), kind, 41);
  std::size_t numbers = 0;
  for (auto _ : state) {
    const char* p = l.text.data() + 1;
    const char* end = l.text.data() + l.text.size();
    float sum = 0;
    while (p < end && *p != '>') {
      double d;
      auto r = std::from_chars(p, end, d, std::chars_format::fixed);
      sum += static_cast<float>(d);
      ++numbers;
      p = r.ptr + 2;  // ", "
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(numbers));
  state.SetBytesProcessed(perIteration(state, l.text.size()));
}

// --- the text form -------------------------------------------------------------------------

std::size_t nonZero(const std::vector<float>& v) {
  return static_cast<std::size_t>(
      std::count_if(v.begin(), v.end(), [](float k) { return k != 0; }));
}

void BM_Zapisi(benchmark::State& state, Kind kind) {
  Literal l = makeLiteral(static_cast<std::size_t>(state.range(0)), kind, 42);
  Polinom p = makePolinom(l.values);
  auto out = std::make_unique<Izlaz>(devNull());
  for (auto _ : state) {
    p.zapisi(*out);
    out->zavrsiRed();
  }
  state.SetItemsProcessed(perIteration(state, nonZero(l.values)));
}

// The baseline: to_chars(double(k), general, 6) of every non-zero coefficient into one buffer
// of the same size as the Izlaz buffer, written to /dev/null when full, as zapisi's is.
void BM_ToChars(benchmark::State& state, Kind kind) {
  Literal l = makeLiteral(static_cast<std::size_t>(state.range(0)), kind, 42);
  std::vector<char> buf(Izlaz::kKapacitet);
  char* const end = buf.data() + buf.size();
  for (auto _ : state) {
    char* q = buf.data();
    for (float k : l.values) {
      if (k == 0) continue;
      if (end - q < 32) {
        if (::write(devNull(), buf.data(), static_cast<std::size_t>(q - buf.data())) < 0)
          std::abort();
        q = buf.data();
      }
      q = std::to_chars(q, end, static_cast<double>(k), std::chars_format::general, 6).ptr;
    }
    *q++ = '\n';
    if (::write(devNull(), buf.data(), static_cast<std::size_t>(q - buf.data())) < 0) std::abort();
  }
  state.SetItemsProcessed(perIteration(state, nonZero(l.values)));
}

// --- arithmetic ----------------------------------------------------------------------------

struct Operands {
  std::vector<float> a, b;
  Polinom pa, pb;
  explicit Operands(std::size_t n)
      : a(makeLiteral(n, kSum, 43).values),
        b(makeLiteral(n, kSum, 44).values),
        pa(makePolinom(a)),
        pb(makePolinom(b)) {}
};

void BM_Plus(benchmark::State& state) {
  Operands o(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    Polinom r = o.pa + o.pb;
    benchmark::DoNotOptimize(r.koef().data());
  }
  state.SetItemsProcessed(perIteration(state, o.a.size()));
}

void BM_Minus(benchmark::State& state) {
  Operands o(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    Polinom r = o.pa - o.pb;
    benchmark::DoNotOptimize(r.koef().data());
  }
  state.SetItemsProcessed(perIteration(state, o.a.size()));
}

void BM_UnarniMinus(benchmark::State& state) {
  Operands o(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    Polinom r = o.pa.unarniMinus();
    benchmark::DoNotOptimize(r.koef().data());
  }
  state.SetItemsProcessed(perIteration(state, o.a.size()));
}

// Baselines: std::transform into a fresh vector (what a new result costs), and in place into
// an existing one (what arithmetic on a temporary operand could cost).
template <class Op>
void BM_TransformNew(benchmark::State& state, Op op) {
  Operands o(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::vector<float> r(o.a.size());
    std::transform(o.a.begin(), o.a.end(), o.b.begin(), r.begin(), op);
    benchmark::DoNotOptimize(r.data());
  }
  state.SetItemsProcessed(perIteration(state, o.a.size()));
}

template <class Op>
void BM_TransformInPlace(benchmark::State& state, Op op) {
  Operands o(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::transform(o.a.begin(), o.a.end(), o.b.begin(), o.a.begin(), op);
    benchmark::DoNotOptimize(o.a.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(perIteration(state, o.a.size()));
}

void BM_NegateTransformNew(benchmark::State& state) {
  Operands o(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::vector<float> r(o.a.size());
    std::transform(o.a.begin(), o.a.end(), r.begin(), std::negate<>());
    benchmark::DoNotOptimize(r.data());
  }
  state.SetItemsProcessed(perIteration(state, o.a.size()));
}

}  // namespace

BENCHMARK_CAPTURE(BM_ScanLiteral, wide, kWide)->Arg(100000);
BENCHMARK_CAPTURE(BM_FromChars, wide, kWide)->Arg(100000);
BENCHMARK_CAPTURE(BM_ScanLiteral, sum, kSum)->Arg(100000);
BENCHMARK_CAPTURE(BM_FromChars, sum, kSum)->Arg(100000);
BENCHMARK_CAPTURE(BM_Zapisi, wide, kWide)->Arg(100000);
BENCHMARK_CAPTURE(BM_ToChars, wide, kWide)->Arg(100000);
BENCHMARK_CAPTURE(BM_Zapisi, sum, kSum)->Arg(100000);
BENCHMARK_CAPTURE(BM_ToChars, sum, kSum)->Arg(100000);
BENCHMARK(BM_Plus)->Arg(4)->Arg(100000);
BENCHMARK_CAPTURE(BM_TransformNew, plus, std::plus<>())->Arg(4)->Arg(100000);
BENCHMARK_CAPTURE(BM_TransformInPlace, plus, std::plus<>())->Arg(4)->Arg(100000);
BENCHMARK(BM_Minus)->Arg(4)->Arg(100000);
BENCHMARK_CAPTURE(BM_TransformNew, minus, std::minus<>())->Arg(4)->Arg(100000);
BENCHMARK_CAPTURE(BM_TransformInPlace, minus, std::minus<>())->Arg(4)->Arg(100000);
BENCHMARK(BM_UnarniMinus)->Arg(4)->Arg(100000);
BENCHMARK(BM_NegateTransformNew)->Arg(4)->Arg(100000);

// The console table, then per kernel the time per item beside its baseline's: the figures that
// the targets name (the medians when --benchmark_repetitions is given).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Tabular counters, no colour: the output goes to logs and into bench/README.md.
  RatioReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      bool aggregate = r.run_type == Run::RT_Aggregate;
      if (aggregate && r.aggregate_name != "median") continue;
      auto it = r.counters.find("items_per_second");
      if (it == r.counters.end() || it->second.value <= 0) continue;
      std::string name = r.run_name.str();
      if (aggregate || nsPerItem_.find(name) == nsPerItem_.end() || !haveAggregate_[name]) {
        nsPerItem_[name] = 1e9 / it->second.value;
        haveAggregate_[name] = aggregate;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Summary() {
    struct Pair {
      const char* what;
      const char* kernel;
      const char* baseline;
    };
    const Pair pairs[] = {
        {"scanning, wide numbers", "BM_ScanLiteral/wide/100000", "BM_FromChars/wide/100000"},
        {"scanning, sum numbers", "BM_ScanLiteral/sum/100000", "BM_FromChars/sum/100000"},
        {"text form, wide (target: sum)", "BM_Zapisi/wide/100000", "BM_ToChars/wide/100000"},
        {"text form, sum (target <= 1.2, aim 0.5)", "BM_Zapisi/sum/100000",
         "BM_ToChars/sum/100000"},
        {"operator+ vs transform, new vector", "BM_Plus/100000", "BM_TransformNew/plus/100000"},
        {"operator+ vs transform, in place", "BM_Plus/100000", "BM_TransformInPlace/plus/100000"},
        {"operator- vs transform, new vector", "BM_Minus/100000", "BM_TransformNew/minus/100000"},
        {"operator- vs transform, in place", "BM_Minus/100000", "BM_TransformInPlace/minus/100000"},
        {"unarniMinus vs transform, new vector", "BM_UnarniMinus/100000",
         "BM_NegateTransformNew/100000"},
        {"operator+ vs transform, 4 coefficients", "BM_Plus/4", "BM_TransformNew/plus/4"},
    };
    std::printf(
        "\n| kernel vs baseline | kernel ns/item | baseline ns/item | ratio "
        "|\n|---|--:|--:|--:|\n");
    for (const Pair& p : pairs) {
      auto k = nsPerItem_.find(p.kernel);
      auto b = nsPerItem_.find(p.baseline);
      if (k == nsPerItem_.end() || b == nsPerItem_.end()) continue;
      std::printf("| %s | %.2f | %.2f | %.2f |\n", p.what, k->second, b->second,
                  k->second / b->second);
    }
  }

 private:
  std::map<std::string, double> nsPerItem_;
  std::map<std::string, bool> haveAggregate_;
};

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.Summary();
  benchmark::Shutdown();
  return 0;
}
