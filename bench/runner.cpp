// Runner of the polycalc benchmark.
//
//   bench_run --data DIR --polycalc PATH --floors DIR [--rounds N] [--workloads a,b,...]
//             [--pin CPU] [--no-verify] [--no-scaling] [--check]
//   bench_run --data DIR --pair LABEL=WITH_PATH:WITHOUT_PATH [--pair ...] [--rounds N]
//             [--workloads a,b,...] [--pin CPU] [--no-verify] [--check]
//
// DIR holds the workloads written by bench_gen (NAME.in, .out, .lines, .coef, .meta). For each
// round and each workload it runs polycalc and the three floors (a, b and the I/O floor),
// alternating them (the order rotates from round to round), each as a fresh child with the
// workload on standard input and standard output on /dev/null, timing the wall clock from fork
// to wait4 and reading the child's CPU time (user + system) and peak resident set (ru_maxrss)
// from wait4's rusage. It then prints, per workload, the median times, the median of the
// per-round ratios polycalc / floor with their range, and the peak memory against the bytes of
// the live values.
//
// Before timing, polycalc is run once on each workload with its output captured and compared
// with the expected output (exit status 0 and nothing on standard error are required too);
// --check does only that (the CTest test), --no-verify skips it. --pin CPU runs every child on
// that one CPU only.
//
// With --pair, no floor runs: each pair names a speed device and the program built with it
// and without it. Every distinct program is checked as polycalc is, then runs once per round
// and workload, in a rotating order; the table shows, per device and workload, both sides'
// times and peak memory, the median ratio without / with, and whether the device earns its
// place (keep) or the plain form does as well (plain).
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

struct Result {
  double seconds = 0;
  double cpuSeconds = 0;  // user + system time of the child (and of any child it waited for)
  long maxrssKb = 0;
  int status = -1;  // exit status, or 128 + signal
};

double toSeconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

double now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Exit status of a child that could not be restricted to its CPU (126: the redirections
// failed, 127: exec failed).
constexpr int kPinFailed = 125;

// Restricts the calling process to the one CPU, as taskset -c CPU does before it executes
// the program: the program, and every thread that it starts, then runs only there.
bool pinTo(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(static_cast<std::size_t>(cpu), &set);
  return sched_setaffinity(0, sizeof set, &set) == 0;
}

// Whether the runner may place a child on the CPU: a child can run only where its parent may.
bool cpuAllowed(int cpu) {
  if (cpu < 0 || cpu >= CPU_SETSIZE) return false;
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 &&
         CPU_ISSET(static_cast<std::size_t>(cpu), &set);
}

// Runs ARGV as a fresh child with its standard streams on the files; CPU >= 0 pins it there.
Result spawn(const std::vector<std::string>& argv, const std::string& in, const std::string& out,
             const std::string& err, int cpu) {
  std::vector<char*> args;
  args.reserve(argv.size());
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  double start = now();
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    std::exit(2);
  }
  if (pid == 0) {
    int i = open(in.c_str(), O_RDONLY);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (i < 0 || o < 0 || e < 0) _exit(126);
    dup2(i, 0);
    dup2(o, 1);
    dup2(e, 2);
    close(i);
    close(o);
    close(e);
    if (cpu >= 0 && !pinTo(cpu)) _exit(kPinFailed);
    execv(args[0], args.data());
    _exit(127);
  }
  int st = 0;
  rusage ru{};
  if (wait4(pid, &st, 0, &ru) < 0) {
    std::perror("wait4");
    std::exit(2);
  }
  Result r;
  r.seconds = now() - start;
  r.cpuSeconds = toSeconds(ru.ru_utime) + toSeconds(ru.ru_stime);
  r.maxrssKb = ru.ru_maxrss;
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

std::map<std::string, double> readMeta(const std::string& path) {
  std::map<std::string, double> m;
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return m;
  char key[64];
  double v;
  while (std::fscanf(f, "%63s %lf", key, &v) == 2) m[key] = v;
  std::fclose(f);
  return m;
}

long fileSize(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return -1;
  std::fseek(f, 0, SEEK_END);
  long n = std::ftell(f);
  std::fclose(f);
  return n;
}

// Compares two files in chunks (the runner stays small, so that its own resident set, which a
// forked child starts with, does not count in the children's ru_maxrss).
bool sameFiles(const std::string& a, const std::string& b, std::string& why) {
  std::FILE* fa = std::fopen(a.c_str(), "rb");
  std::FILE* fb = std::fopen(b.c_str(), "rb");
  if ((fa == nullptr) || (fb == nullptr)) {
    why = "cannot open output";
    if (fa != nullptr) std::fclose(fa);
    if (fb != nullptr) std::fclose(fb);
    return false;
  }
  static char ba[1 << 16];
  static char bb[1 << 16];
  long offset = 0;
  bool same = true;
  for (;;) {
    std::size_t na = std::fread(ba, 1, sizeof ba, fa);
    std::size_t nb = std::fread(bb, 1, sizeof bb, fb);
    std::size_t n = std::min(na, nb);
    for (std::size_t i = 0; i < n; ++i)
      if (ba[i] != bb[i]) {
        why = "outputs differ at byte " + std::to_string(offset + static_cast<long>(i));
        same = false;
        break;
      }
    if (!same) break;
    if (na != nb) {
      why = "output is " + std::string(na < nb ? "shorter" : "longer") +
            " than expected (from byte " + std::to_string(offset + static_cast<long>(n)) + ")";
      same = false;
      break;
    }
    if (na == 0) break;
    offset += static_cast<long>(na);
  }
  std::fclose(fa);
  std::fclose(fb);
  return same;
}

// Runs PROGRAM once on the workload BASE.in and checks status, standard error and output;
// the captured output and standard error are KEPT.got and KEPT.err, kept when wrong.
bool verify(const std::string& program, const std::string& base, const std::string& kept,
            const std::string& name, int cpu) {
  std::string got = kept + ".got";
  std::string err = kept + ".err";
  Result r = spawn({program}, base + ".in", got, err, cpu);
  std::string why;
  bool ok = true;
  if (r.status != 0) {
    why = "exit status " + std::to_string(r.status);
    ok = false;
  } else if (fileSize(err) != 0) {
    why = "standard error not empty";
    ok = false;
  } else if (!sameFiles(got, base + ".out", why)) {
    ok = false;
  }
  std::printf("%-6s %s%s%s\n", name.c_str(), ok ? "ok" : "FAILED: ", ok ? "" : why.c_str(),
              ok ? "" : (" (kept " + got + ")").c_str());
  if (ok) {
    std::remove(got.c_str());
    std::remove(err.c_str());
  }
  std::fflush(stdout);
  return ok;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return (n % 2) != 0u ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The median of times in seconds, in ms.
double ms(const std::vector<double>& seconds) { return median(seconds) * 1e3; }

// The median of ratios with their range: "median (min-max)".
std::string spread(const std::vector<double>& v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.2f (%.2f-%.2f)", median(v), *std::min_element(v.begin(), v.end()),
                *std::max_element(v.begin(), v.end()));
  return b;
}

// The floors, in the order of their columns after polycalc's.
const char* const kFloors[] = {"a", "b", "I/O"};

struct Target {
  const char* name;
  int floor;  // an index into kFloors; -1: judged by the micro-benchmark
  double must, aim;
  // Nearly all of the workload's time is number work (scanning, arithmetic, text form), which
  // the I/O floor does not bound: its ratio there measures that work, not a distance to a floor.
  bool numberWork;
};
const Target kTargets[] = {{"small", 2, 1.5, 1.2, false}, {"wide", 1, 1.5, 1.0, true},
                           {"sum", -1, 0, 0, true},       {"names", 0, 10, 5, false},
                           {"echo", 2, 2, 1.3, false},    {"unary", 0, 40, 20, false}};

const Target* targetOf(const std::string& workload) {
  for (const auto& t : kTargets)
    if (workload == t.name) return &t;
  return nullptr;
}

std::vector<std::string> split(const std::string& s) {
  std::vector<std::string> v;
  std::size_t p = 0;
  while (p <= s.size()) {
    std::size_t q = s.find(',', p);
    if (q == std::string::npos) q = s.size();
    if (q > p) v.push_back(s.substr(p, q - p));
    p = q + 1;
  }
  return v;
}

const char* verdict(double x, double must, double aim) {
  return x <= aim ? "aim" : x <= must ? "must" : "MISSED";
}

// DIR/NAME followed by SUFFIX.
std::string path(const std::string& dir, const std::string& name, const char* suffix) {
  std::string p = dir;
  p += '/';
  p += name;
  p += suffix;
  return p;
}

// A speed device measured against the program's plain form: the program built with it and
// without it, as indices into the distinct binaries of the run.
struct Device {
  std::string label;
  std::size_t with = 0;
  std::size_t without = 0;
};

struct Options {
  std::string data;
  std::string polycalc;
  std::string floors;
  int rounds = 5;
  int cpu = -1;  // every child pinned to this CPU; -1: not pinned
  bool verifyFirst = true;
  bool checkOnly = false;
  bool scaling = true;
  std::vector<std::string> wanted = {"small", "wide", "sum", "names", "echo", "unary"};
  std::vector<Device> devices;        // --pair: the run compares these instead of the floors
  std::vector<std::string> binaries;  // every program that a device names, each file once
};

// The line that says, above a table, that its children ran on one CPU.
void printPinning(int cpu) {
  if (cpu >= 0)
    std::printf(
        "\nevery child pinned to CPU %d (as taskset -c %d): all its threads share that CPU\n", cpu,
        cpu);
}

[[noreturn]] void usage(const char* self) {
  std::fprintf(stderr,
               "usage: %s --data DIR --polycalc PATH --floors DIR [--rounds N] "
               "[--workloads a,b] [--pin CPU] [--no-verify] [--no-scaling] [--check]\n"
               "       %s --data DIR --pair LABEL=WITH_PATH:WITHOUT_PATH [--pair ...] [--rounds N] "
               "[--workloads a,b] [--pin CPU] [--no-verify] [--check]\n",
               self, self);
  std::exit(2);
}

// A CPU number as taskset -c takes one; the whole text must be the number.
int parseCpu(const std::string& text) {
  int cpu = -1;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), cpu);
  if (ec != std::errc() || end != text.data() + text.size() || !cpuAllowed(cpu)) {
    std::fprintf(stderr, "--pin %s: not a CPU that this process may run on\n", text.c_str());
    std::exit(2);
  }
  return cpu;
}

[[noreturn]] void badPair(const std::string& text, const char* why) {
  std::fprintf(stderr, "--pair %s: %s\n", text.c_str(), why);
  std::exit(2);
}

// The index of the program at PATH among the binaries, added if new. Two paths to one file
// (a symbolic or hard link) are one binary, since it must run only once per round.
std::size_t binaryIndex(std::vector<std::string>& binaries, const std::string& path,
                        const std::string& pairText) {
  struct stat st {};
  if (access(path.c_str(), X_OK) != 0 || stat(path.c_str(), &st) != 0)
    badPair(pairText, ("cannot execute " + path).c_str());
  for (std::size_t k = 0; k < binaries.size(); ++k) {
    struct stat known {};
    if (stat(binaries[k].c_str(), &known) == 0 && known.st_dev == st.st_dev &&
        known.st_ino == st.st_ino)
      return k;
  }
  binaries.push_back(path);
  return binaries.size() - 1;
}

// LABEL=WITH_PATH:WITHOUT_PATH (the first ':' after the '=' separates the paths).
void addPair(Options& o, const std::string& text) {
  std::size_t eq = text.find('=');
  std::size_t colon = eq == std::string::npos ? eq : text.find(':', eq + 1);
  if (colon == std::string::npos) badPair(text, "expected LABEL=WITH_PATH:WITHOUT_PATH");
  Device d;
  d.label = text.substr(0, eq);
  std::string with = text.substr(eq + 1, colon - eq - 1);
  std::string without = text.substr(colon + 1);
  if (d.label.empty() || with.empty() || without.empty())
    badPair(text, "the label and both paths must be given");
  for (const Device& known : o.devices)
    if (known.label == d.label) badPair(text, "the label is taken by an earlier pair");
  d.with = binaryIndex(o.binaries, with, text);
  d.without = binaryIndex(o.binaries, without, text);
  o.devices.push_back(d);
}

Options parseArguments(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--data")
      o.data = next();
    else if (a == "--polycalc")
      o.polycalc = next();
    else if (a == "--floors")
      o.floors = next();
    else if (a == "--rounds")
      o.rounds = std::max(1, std::atoi(next().c_str()));
    else if (a == "--workloads")
      o.wanted = split(next());
    else if (a == "--pin")
      o.cpu = parseCpu(next());
    else if (a == "--pair")
      addPair(o, next());
    else if (a == "--no-verify")
      o.verifyFirst = false;
    else if (a == "--check")
      o.checkOnly = true;
    else if (a == "--no-scaling")
      o.scaling = false;
    else {
      std::fprintf(stderr, "unknown argument %s\n", a.c_str());
      usage(argv[0]);
    }
  }
  bool pairs = !o.devices.empty();
  if (pairs && !o.polycalc.empty()) {
    std::fprintf(stderr, "--pair and --polycalc: the pairs name every program to run\n");
    usage(argv[0]);
  }
  if (o.data.empty() || (!pairs && o.polycalc.empty()) ||
      (!pairs && !o.checkOnly && o.floors.empty()))
    usage(argv[0]);
  return o;
}

// Polycalc against the floors. The whole run reads top to bottom: check, constant, rounds,
// table, linearity.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
int runAgainstFloors(const Options& o) {
  const std::string& data = o.data;
  const std::string& polycalc = o.polycalc;
  const std::string& floors = o.floors;
  const int rounds = o.rounds;
  const std::vector<std::string>& wanted = o.wanted;
  auto run = [&o](const std::vector<std::string>& argv, const std::string& in) {
    return spawn(argv, in, "/dev/null", "/dev/null", o.cpu);
  };

  if (o.checkOnly || o.verifyFirst) {
    std::printf("checking polycalc's output on each workload\n");
    bool all = true;
    for (const auto& w : wanted) {
      std::string base = path(data, w, "");
      all = verify(polycalc, base, base, w, o.cpu) && all;
    }
    if (o.scaling)
      for (const char* w : {"name1", "name2", "stmt1", "stmt2"}) {
        std::string base = path(data, w, "");
        if (fileSize(base + ".in") >= 0) all = verify(polycalc, base, base, w, o.cpu) && all;
      }
    if (o.checkOnly) return all ? 0 : 1;
    if (!all)
      std::printf("WARNING: polycalc's output is wrong on some workload; timings follow anyway\n");
  }

  // The constant of the memory target: polycalc's peak resident set on a session that holds
  // no variable but fills every buffer of fixed or bounded size (input and output buffers,
  // the parse stack at its deepest): 100,000 short literals and a line of 9,000 unary minus
  // signs. The peak on the one-line session "<1>" is shown beside it.
  std::string trivial = data + "/trivial.in";
  std::string constant = data + "/constant.in";
  if (std::FILE* f = std::fopen(trivial.c_str(), "w")) {
    std::fputs("<1>\n", f);
    std::fclose(f);
  }
  if (std::FILE* f = std::fopen(constant.c_str(), "w")) {
    for (int i = 0; i < 100000; ++i) std::fputs("<1, 2.5, -3>\n", f);
    for (int i = 0; i < 9000; ++i) std::fputc('-', f);
    std::fputs("<1>\n", f);
    std::fclose(f);
  }
  double trivialKb = 0;
  double constKb = 0;
  for (int i = 0; i < 5; ++i) {
    trivialKb = std::max(trivialKb, static_cast<double>(run({polycalc}, trivial).maxrssKb));
    constKb = std::max(constKb, static_cast<double>(run({polycalc}, constant).maxrssKb));
  }

  struct Runs {
    std::vector<double> t[4];    // wall clock: polycalc, a, b, c
    std::vector<double> cpu[4];  // user + system time, in the same order
    std::vector<double> ratio[3];
    long rssKb = 0;
    int badStatus = 0;
  };
  std::map<std::string, Runs> runs;
  const char* kinds[] = {"polycalc", "floor a", "floor b", "I/O floor"};
  for (int r = 0; r < rounds; ++r) {
    std::fprintf(stderr, "round %d/%d\n", r + 1, rounds);
    for (const auto& w : wanted) {
      std::string base = path(data, w, "");
      std::vector<std::string> cmd[4] = {
          {polycalc},
          {floors + "/bench_floor_copy"},
          {floors + "/bench_floor_conv", base + ".coef"},
          {floors + "/bench_floor_io", base + ".out", base + ".lines"}};
      double t[4];
      for (int j = 0; j < 4; ++j) {
        int k = (j + r) % 4;
        Result res = run(cmd[k], base + ".in");
        if (res.status != 0) {
          std::fprintf(stderr, "%s on %s: exit status %d\n", kinds[k], w.c_str(), res.status);
          ++runs[w].badStatus;
        }
        t[k] = res.seconds;
        runs[w].t[k].push_back(res.seconds);
        runs[w].cpu[k].push_back(res.cpuSeconds);
        if (k == 0) runs[w].rssKb = std::max(runs[w].rssKb, res.maxrssKb);
      }
      for (int f = 0; f < 3; ++f) runs[w].ratio[f].push_back(t[0] / t[f + 1]);
    }
  }

  printPinning(o.cpu);
  std::printf(
      "\n%d rounds; times are medians in ms (wall clock; CPU = user + system); ratio = median of "
      "the per-round wall-clock ratios polycalc / floor (min-max)\nmemory: peak RSS <= 1.5 x live "
      "+ C (aim 1.2 x); the constant C = %.0f KiB is the "
      "largest "
      "peak RSS of polycalc in 5 runs\non a session without variables (100,000 short literals, one "
      "line of "
      "9,000 unary minus signs); on \"<1>\" alone: %.0f KiB; the verdict allows 256 KiB of "
      "run-to-run noise\n\n",
      rounds, constKb, trivialKb);
  std::printf(
      "| workload | input MB | polycalc ms | polycalc CPU ms | floor a ms | a CPU ms | floor b ms "
      "| b CPU ms | I/O floor ms | I/O CPU ms | vs a | vs b | vs I/O | target | verdict "
      "| peak RSS MiB | live MiB | RSS-C KiB | (RSS-C)/live | memory |\n");
  std::printf(
      "|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|---|---|--:|--:|--:|--:|---|\n");
  bool numberWork = false;
  for (const auto& w : wanted) {
    Runs& ru = runs[w];
    auto meta = readMeta(path(data, w, ".meta"));
    const Target* tg = targetOf(w);
    std::string target = "-";
    std::string verd = "-";
    if ((tg != nullptr) && tg->floor >= 0) {
      char b[64];
      std::snprintf(b, sizeof b, "<= %g x %s (aim %g)", tg->must, kFloors[tg->floor], tg->aim);
      target = b;
      verd = verdict(median(ru.ratio[tg->floor]), tg->must, tg->aim);
    } else if (tg != nullptr) {
      target = "micro: per term";
      verd = "see micro";
    }
    if (ru.badStatus != 0) verd += " (bad exit status)";
    double live = meta.contains("live_bytes") ? meta["live_bytes"] : 0;
    double excessKb = static_cast<double>(ru.rssKb) - constKb;
    char memRatio[32] = "-";
    if (live > 0) std::snprintf(memRatio, sizeof memRatio, "%.2f", excessKb * 1024 / live);
    // RSS is page-granular and varies by ~150 KiB between runs of the same session: a margin
    // of kNoiseKb keeps sessions whose live values are tiny from failing on noise alone.
    constexpr double kNoiseKb = 256;
    const char* mem = excessKb <= 1.2 * live / 1024 + kNoiseKb   ? "aim"
                      : excessKb <= 1.5 * live / 1024 + kNoiseKb ? "must"
                                                                 : "MISSED";
    std::printf("| %s | %.1f ", w.c_str(), meta["input_bytes"] / 1e6);
    for (int k = 0; k < 4; ++k) std::printf("| %.1f | %.1f ", ms(ru.t[k]), ms(ru.cpu[k]));
    for (const auto& ratio : ru.ratio) std::printf("| %s ", spread(ratio).c_str());
    // The mark of a ratio to the I/O floor that bounds nothing, said under the table.
    bool mark = tg != nullptr && tg->numberWork;
    numberWork = numberWork || mark;
    std::printf("%s", mark ? "* " : "");
    std::printf("| %s | %s | %.1f | %.2f | %.0f | %s | %s |\n", target.c_str(), verd.c_str(),
                static_cast<double>(ru.rssKb) / 1024, live / (1024.0 * 1024.0), excessKb, memRatio,
                mem);
  }

  if (numberWork)
    std::printf(
        "\n* nearly all of polycalc's time on this workload is number work (scanning, "
        "arithmetic, text form) that no I/O floor bounds: the ratio measures that work\n");

  // Linearity: each pair's second session is twice its first (a name of 50 MB, then 100 MB; a
  // statement of 1,000,000 operands, then 2,000,000), so the time ratio should be about 2.
  struct Pair {
    const char* one;
    const char* two;
    const char* what;
  };
  const Pair pairs[] = {
      {"name1", "name2", "one long name, assigned a literal, then printed by name"},
      {"stmt1", "stmt2", "one long statement ab + ab - ab ..."}};
  bool header = false;
  for (const Pair& p : pairs) {
    std::string b1 = data + "/" + p.one;
    std::string b2 = data + "/" + p.two;
    if (!o.scaling || fileSize(b1 + ".in") < 0 || fileSize(b2 + ".in") < 0) continue;
    if (!header) {
      std::printf(
          "\nlinearity (%d rounds, medians): the second session of each pair is twice the first\n\n"
          "| pair | input MB | time ms | CPU ms | input MB | time ms | CPU ms | ratio (min-max) "
          "| peak RSS MiB | peak RSS MiB | live MiB (second) | (RSS-C)/live (second) |\n"
          "|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|\n",
          rounds);
      header = true;
    }
    std::vector<double> t1;
    std::vector<double> t2;
    std::vector<double> cpu1;
    std::vector<double> cpu2;
    std::vector<double> ratio;
    long rss1 = 0;
    long rss2 = 0;
    for (int r = 0; r < rounds; ++r) {
      Result a;
      Result b;
      if (r % 2 == 0) {
        a = run({polycalc}, b1 + ".in");
        b = run({polycalc}, b2 + ".in");
      } else {
        b = run({polycalc}, b2 + ".in");
        a = run({polycalc}, b1 + ".in");
      }
      t1.push_back(a.seconds);
      t2.push_back(b.seconds);
      cpu1.push_back(a.cpuSeconds);
      cpu2.push_back(b.cpuSeconds);
      ratio.push_back(b.seconds / a.seconds);
      rss1 = std::max(rss1, a.maxrssKb);
      rss2 = std::max(rss2, b.maxrssKb);
    }
    double live2 = readMeta(b2 + ".meta")["live_bytes"];
    char mem[32] = "-";
    if (live2 >= (1 << 20))
      std::snprintf(mem, sizeof mem, "%.2f", (static_cast<double>(rss2) - constKb) * 1024 / live2);
    std::printf(
        "| %s | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %.2f (%.2f-%.2f) | %.1f | %.1f "
        "| %.2f | %s |\n",
        p.what, static_cast<double>(fileSize(b1 + ".in")) / 1e6, ms(t1), ms(cpu1),
        static_cast<double>(fileSize(b2 + ".in")) / 1e6, ms(t2), ms(cpu2), median(ratio),
        *std::min_element(ratio.begin(), ratio.end()),
        *std::max_element(ratio.begin(), ratio.end()), static_cast<double>(rss1) / 1024.0,
        static_cast<double>(rss2) / 1024.0, live2 / (1024.0 * 1024.0), mem);
  }
  return 0;
}

// One program's runs on one workload, one entry per round.
struct Samples {
  std::vector<double> wall;
  std::vector<double> cpu;
  long rssKb = 0;  // largest peak RSS of the runs
  int badStatus = 0;
};

// samples[binary][workload]
using PairSamples = std::vector<std::map<std::string, Samples>>;

// A device is kept on a workload when it saves at least 10 % of the wall time (the median of
// the per-round ratios without / with at least 1 / 0.9) or at least 10 % of the peak memory.
constexpr double kKeepShare = 0.9;

bool keeps(double medianWithoutOverWith, long rssWithKb, long rssWithoutKb) {
  return medianWithoutOverWith >= 1 / kKeepShare ||
         static_cast<double>(rssWithKb) <= kKeepShare * static_cast<double>(rssWithoutKb);
}

// Checks every binary's output on every wanted workload; the captures of binary K are
// NAME.K.got and NAME.K.err.
bool verifyBinaries(const Options& o) {
  bool all = true;
  for (std::size_t k = 0; k < o.binaries.size(); ++k) {
    std::printf("checking %s's output on each workload\n", o.binaries[k].c_str());
    for (const auto& w : o.wanted) {
      std::string base = path(o.data, w, "");
      all = verify(o.binaries[k], base, base + "." + std::to_string(k), w, o.cpu) && all;
    }
  }
  return all;
}

// Each round runs every binary once on each workload, in an order that rotates from round to
// round, so that with and without alternate and neither always follows the other.
PairSamples timeBinaries(const Options& o) {
  std::size_t n = o.binaries.size();
  PairSamples samples(n);
  for (int r = 0; r < o.rounds; ++r) {
    std::fprintf(stderr, "round %d/%d\n", r + 1, o.rounds);
    for (const auto& w : o.wanted) {
      std::string in = path(o.data, w, ".in");
      for (std::size_t j = 0; j < n; ++j) {
        std::size_t k = (j + static_cast<std::size_t>(r)) % n;
        Result res = spawn({o.binaries[k]}, in, "/dev/null", "/dev/null", o.cpu);
        Samples& s = samples[k][w];
        if (res.status != 0) {
          std::fprintf(stderr, "%s on %s: exit status %d\n", o.binaries[k].c_str(), w.c_str(),
                       res.status);
          ++s.badStatus;
        }
        s.wall.push_back(res.seconds);
        s.cpu.push_back(res.cpuSeconds);
        s.rssKb = std::max(s.rssKb, res.maxrssKb);
      }
    }
  }
  return samples;
}

// The table of the devices, then one line per device: the workloads it is kept on, or plain.
void printDevices(const Options& o, const PairSamples& samples) {
  printPinning(o.cpu);
  std::printf(
      "\n%d rounds; times are medians in ms (wall clock; CPU = user + system); without/with = "
      "median of the per-round wall-clock ratios (min-max)\nkeep: the device saves at least 10 %% "
      "of the wall time (without/with >= %.2f) or of the peak RSS (with <= %.1f x without) on the "
      "workload; otherwise plain\n\n",
      o.rounds, 1 / kKeepShare, kKeepShare);
  std::printf(
      "| device | workload | with ms | without ms | with CPU ms | without CPU ms | without/with "
      "| CPU without/with | with peak RSS MiB | without peak RSS MiB | verdict |\n"
      "|---|---|--:|--:|--:|--:|--:|--:|--:|--:|---|\n");
  std::vector<std::string> kept(o.devices.size());
  for (std::size_t d = 0; d < o.devices.size(); ++d) {
    const Device& dev = o.devices[d];
    for (const auto& w : o.wanted) {
      const Samples& with = samples[dev.with].at(w);
      const Samples& without = samples[dev.without].at(w);
      std::vector<double> ratio;
      std::vector<double> cpuRatio;
      for (std::size_t r = 0; r < with.wall.size(); ++r) {
        ratio.push_back(without.wall[r] / with.wall[r]);
        cpuRatio.push_back(without.cpu[r] / with.cpu[r]);
      }
      bool keep = keeps(median(ratio), with.rssKb, without.rssKb);
      if (keep) kept[d] += (kept[d].empty() ? "" : ", ") + w;
      std::string verd = keep ? "keep" : "plain";
      if (with.badStatus + without.badStatus != 0) verd += " (bad exit status)";
      std::printf("| %s | %s | %.1f | %.1f | %.1f | %.1f | %s | %s | %.1f | %.1f | %s |\n",
                  dev.label.c_str(), w.c_str(), ms(with.wall), ms(without.wall), ms(with.cpu),
                  ms(without.cpu), spread(ratio).c_str(), spread(cpuRatio).c_str(),
                  static_cast<double>(with.rssKb) / 1024, static_cast<double>(without.rssKb) / 1024,
                  verd.c_str());
    }
  }
  std::printf("\n");
  for (std::size_t d = 0; d < o.devices.size(); ++d) {
    if (kept[d].empty())
      std::printf("%s: plain\n", o.devices[d].label.c_str());
    else
      std::printf("%s: kept (%s)\n", o.devices[d].label.c_str(), kept[d].c_str());
  }
}

// Each device against its plain form: check, rounds, table.
int runPairs(const Options& o) {
  for (const Device& d : o.devices)
    if (d.with == d.without)
      std::printf("note: %s names one binary twice; its one run per round serves both sides\n",
                  d.label.c_str());
  if (o.checkOnly || o.verifyFirst) {
    bool all = verifyBinaries(o);
    if (o.checkOnly) return all ? 0 : 1;
    if (!all)
      std::printf(
          "WARNING: some binary's output is wrong on some workload; timings follow anyway\n");
  }
  PairSamples samples = timeBinaries(o);
  printDevices(o, samples);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o = parseArguments(argc, argv);
  return o.devices.empty() ? runAgainstFloors(o) : runPairs(o);
}
