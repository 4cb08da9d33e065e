// End-to-end runner: runs the cases of one or more case tables against the built calculator
// and compares standard output, standard error and the exit status byte for byte, or writes
// each case's input to a directory. The options and the table format are described in
// README.md next to this file.

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): POSIX signal handling
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "one_line.h"

namespace {

// A run still going after its case's time limit is a hang, and fails. The limit is far beyond
// any run of an optimised build on a busy machine; --time-factor scales it for slower builds.
constexpr int kCaseSeconds = 30;

[[noreturn]] void die(const std::string& message) {
  std::cerr << "run_cases: " << message << '\n';
  std::exit(2);
}

// ---------------------------------------------------------------- table format

// COUNT in a generated piece: a literal number, or the sweep value plus an offset.
struct Count {
  bool fromSweep = false;
  long long value = 1;

  long long resolve(long long sweep) const { return fromSweep ? sweep + value : value; }
};

struct Piece {
  Count count;
  std::string bytes;
};

using Pieces = std::vector<Piece>;

enum class StdinMode { File, Pipe, Directory, Closed, NonBlocking, Reset, Resumed, Steps };
enum class StdoutMode { Capture, Full, Closed, Slow, Broken, Merged, Packets };

constexpr std::pair<std::string_view, StdinMode> kStdinModes[] = {
    {"file", StdinMode::File},
    {"pipe", StdinMode::Pipe},
    {"directory", StdinMode::Directory},
    {"closed", StdinMode::Closed},
    {"nonblocking", StdinMode::NonBlocking},
    {"reset", StdinMode::Reset},
    {"resumed", StdinMode::Resumed},
    {"steps", StdinMode::Steps}};

std::string_view stdinName(StdinMode mode) {
  for (auto [name, m] : kStdinModes)
    if (m == mode) return name;
  return "?";
}

// Where one `in` line of a case ends: the pieces of input and of expected output up to there.
struct StepEnd {
  std::size_t input;
  std::size_t output;
};

struct Case {
  std::string name;
  std::string where;  // file:line of the case: line
  Pieces input;
  std::vector<StepEnd> steps;  // one per in: line; used by stdin: steps
  Pieces later;                // stdin: resumed only
  Pieces output;
  std::optional<Pieces> error;
  int status = 0;
  std::vector<StdinMode> stdinModes;  // none given: a file, or a pipe under --stdin=pipe
  StdoutMode stdoutMode = StdoutMode::Capture;
  long long limitAs = 0;  // bytes; 0 = none
  int seconds = kCaseSeconds;
  std::vector<std::pair<long long, long long>> sweeps;
};

class TableError {
 public:
  explicit TableError(std::string m) : message(std::move(m)) {}
  std::string message;
};

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes escapes in text[pos..] up to the end, or up to an unescaped quote when quoted.
std::string unescape(std::string_view text, std::size_t& pos, bool quoted) {
  std::string out;
  while (pos < text.size()) {
    char c = text[pos];
    if (quoted && c == '"') return out;
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      throw TableError("raw control character in a value; write it as an escape");
    ++pos;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (pos >= text.size()) throw TableError("backslash at end of value");
    char e = text[pos++];
    switch (e) {
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 's':
        out += ' ';
        break;
      case '0':
        out += '\0';
        break;
      case '\\':
        out += '\\';
        break;
      case '"':
        out += '"';
        break;
      case 'x': {
        if (pos + 2 > text.size()) throw TableError("\\x needs two hex digits");
        int hi = hexDigit(text[pos]);
        int lo = hexDigit(text[pos + 1]);
        if (hi < 0 || lo < 0) throw TableError("\\x needs two hex digits");
        out += static_cast<char>(hi * 16 + lo);
        pos += 2;
        break;
      }
      default:
        throw TableError(std::string("unknown escape \\") + e);
    }
  }
  if (quoted) throw TableError("unterminated quoted string");
  return out;
}

std::string plainValue(std::string_view value) {
  if (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
    throw TableError("blank at the end of a value; write it as \\s or \\t");
  std::size_t pos = 0;
  return unescape(value, pos, false);
}

long long parseNumber(std::string_view text, std::size_t& pos) {
  std::size_t start = pos;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
  if (pos == start) throw TableError("number expected");
  return std::stoll(std::string(text.substr(start, pos - start)));
}

// COUNT*"bytes" or "bytes", separated by blanks. COUNT is N, $, $+N or $-N.
Pieces generatedValue(std::string_view text) {
  Pieces pieces;
  std::size_t pos = 0;
  while (true) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    if (pos == text.size()) break;
    Piece piece;
    if (text[pos] != '"') {
      if (text[pos] == '$') {
        piece.count.fromSweep = true;
        piece.count.value = 0;
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
          bool minus = text[pos++] == '-';
          long long n = parseNumber(text, pos);
          piece.count.value = minus ? -n : n;
        }
      } else {
        piece.count.value = parseNumber(text, pos);
      }
      if (pos >= text.size() || text[pos] != '*') throw TableError("'*' expected after a count");
      ++pos;
    }
    if (pos >= text.size() || text[pos] != '"') throw TableError("quoted string expected");
    ++pos;
    piece.bytes = unescape(text, pos, true);
    ++pos;  // closing quote
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

long long parseSize(std::string_view text) {
  std::size_t pos = 0;
  long long n = parseNumber(text, pos);
  std::string_view unit = text.substr(pos);
  if (unit == "K") return n << 10;
  if (unit == "M") return n << 20;
  if (unit == "G") return n << 30;
  if (unit.empty()) return n;
  throw TableError("size unit must be K, M or G");
}

std::vector<std::pair<long long, long long>> parseSweeps(std::string_view text) {
  std::vector<std::pair<long long, long long>> ranges;
  std::size_t pos = 0;
  while (true) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    if (pos == text.size()) break;
    long long from = parseNumber(text, pos);
    if (text.substr(pos, 2) != "..") throw TableError("range FROM..TO expected");
    pos += 2;
    long long to = parseNumber(text, pos);
    if (to < from) throw TableError("empty range");
    ranges.emplace_back(from, to);
  }
  return ranges;
}

// One or more modes separated by blanks.
std::vector<StdinMode> parseStdinModes(std::string_view text) {
  std::vector<StdinMode> modes;
  std::istringstream words{std::string(text)};
  for (std::string word; words >> word;) {
    const auto* known = std::find_if(std::begin(kStdinModes), std::end(kStdinModes),
                                     [&](const auto& m) { return m.first == word; });
    if (known == std::end(kStdinModes))
      throw TableError(
          "stdin: file, pipe, directory, closed, nonblocking, reset, resumed or steps");
    modes.push_back(known->second);
  }
  if (modes.empty()) throw TableError("stdin: a mode expected");
  return modes;
}

void appendPieces(Pieces& to, Pieces more) {
  for (auto& p : more) to.push_back(std::move(p));
}

void setOption(Case& c, std::string_view key, std::string_view value) {
  auto plainPieces = [&](std::string_view v) { return Pieces{Piece{Count{}, plainValue(v)}}; };
  if (key == "in" || key == "in*") {
    appendPieces(c.input, key == "in" ? plainPieces(value) : generatedValue(value));
    c.steps.push_back({c.input.size(), c.output.size()});
  } else if (key == "later") {
    appendPieces(c.later, plainPieces(value));
  } else if (key == "later*") {
    appendPieces(c.later, generatedValue(value));
  } else if (key == "out" || key == "out*") {
    appendPieces(c.output, key == "out" ? plainPieces(value) : generatedValue(value));
    if (!c.steps.empty()) c.steps.back().output = c.output.size();
  } else if (key == "err" || key == "err*") {
    if (!c.error) c.error.emplace();
    appendPieces(*c.error, key == "err" ? plainPieces(value) : generatedValue(value));
  } else if (key == "status") {
    std::size_t pos = 0;
    c.status = static_cast<int>(parseNumber(value, pos));
    if (pos != value.size()) throw TableError("status must be a number");
  } else if (key == "stdin") {
    c.stdinModes = parseStdinModes(value);
  } else if (key == "stdout") {
    if (value == "capture")
      c.stdoutMode = StdoutMode::Capture;
    else if (value == "full")
      c.stdoutMode = StdoutMode::Full;
    else if (value == "closed")
      c.stdoutMode = StdoutMode::Closed;
    else if (value == "slow")
      c.stdoutMode = StdoutMode::Slow;
    else if (value == "broken")
      c.stdoutMode = StdoutMode::Broken;
    else if (value == "merged")
      c.stdoutMode = StdoutMode::Merged;
    else if (value == "packets")
      c.stdoutMode = StdoutMode::Packets;
    else
      throw TableError("stdout: capture, full, closed, slow, broken, merged or packets");
  } else if (key == "limit-as") {
    c.limitAs = parseSize(value);
  } else if (key == "time-limit") {
    std::size_t pos = 0;
    c.seconds = static_cast<int>(parseNumber(value, pos));
    if (pos != value.size() || c.seconds == 0) throw TableError("time-limit: seconds expected");
  } else if (key == "sweep") {
    c.sweeps = parseSweeps(value);
  } else {
    throw TableError("unknown key '" + std::string(key) + "'");
  }
}

std::vector<Case> readTable(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) die("cannot open " + path);
  std::vector<Case> cases;
  std::string line;
  int lineNo = 0;
  while (std::getline(file, line)) {
    ++lineNo;
    std::string here = path + ":" + std::to_string(lineNo);
    try {
      if (line.empty() || line[0] == '#') continue;
      std::size_t colon = line.find(':');
      if (colon == std::string::npos) throw TableError("'key: value' expected");
      std::string_view key(line.data(), colon);
      std::string_view value(line.data() + colon + 1, line.size() - colon - 1);
      if (!value.empty() && value[0] == ' ') value.remove_prefix(1);
      if (key == "case") {
        Case c;
        c.name = std::string(value);
        c.where = here;
        cases.push_back(std::move(c));
        continue;
      }
      if (cases.empty()) throw TableError("'case:' expected first");
      setOption(cases.back(), key, value);
    } catch (const TableError& e) {
      die(here + ": " + e.message);
    } catch (const std::exception& e) {
      die(here + ": " + e.what());
    }
  }
  for (const Case& c : cases) {
    bool captured = c.stdoutMode != StdoutMode::Full && c.stdoutMode != StdoutMode::Closed &&
                    c.stdoutMode != StdoutMode::Broken;
    if (!captured && !c.output.empty())
      die(c.where + ": out: given although standard output is not captured");
    if (c.stdoutMode == StdoutMode::Merged && c.error)
      die(c.where + ": err: given although standard error goes with standard output");
    bool resumed = std::find(c.stdinModes.begin(), c.stdinModes.end(), StdinMode::Resumed) !=
                   c.stdinModes.end();
    if (resumed && (c.stdinModes.size() > 1 || c.stdoutMode != StdoutMode::Capture))
      die(c.where + ": stdin: resumed goes with no other input mode and a captured output");
    if (!resumed && !c.later.empty()) die(c.where + ": later: given without stdin: resumed");
  }
  return cases;
}

// The bytes of pieces [from, to), all of them by default.
std::string materialize(const Pieces& pieces, long long sweep, std::size_t from = 0,
                        std::size_t to = SIZE_MAX) {
  to = std::min(to, pieces.size());
  std::size_t total = 0;
  for (std::size_t k = from; k < to; ++k)
    total += pieces[k].bytes.size() *
             static_cast<std::size_t>(std::max(0LL, pieces[k].count.resolve(sweep)));
  std::string out;
  out.reserve(total);
  for (std::size_t k = from; k < to; ++k)
    for (long long i = pieces[k].count.resolve(sweep); i > 0; --i) out += pieces[k].bytes;
  return out;
}

// ---------------------------------------------------------------- running one case

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or 128 + signal
  bool signalled = false;
  bool hung = false;
  std::vector<std::size_t> packets;  // stdout: packets, the size of each read
  std::string setupFailure;          // why the case could not be run as written; then nothing ran
  std::string note;                  // how the run went other than the case meant, for the report
};

// The case's standard streams cannot be arranged as it asks (its input does not fit).
class SetupError {
 public:
  explicit SetupError(std::string m) : message(std::move(m)) {}
  std::string message;
};

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// Input sent once `after` bytes of output have arrived.
struct Step {
  std::string bytes;
  std::size_t after;
};

struct Run {
  std::string input;
  std::string later;
  StdinMode stdinMode;
  StdoutMode stdoutMode;
  long long limitAs;
  int seconds;
  std::vector<Step> steps;  // what a pipe is fed: the input, or with stdin: steps its steps
};

void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

int inputFile(const std::string& bytes) {
  const char* dir = std::getenv("TMPDIR");
  std::string path =
      std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/polycalc-e2e-XXXXXX";
  int fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) die("cannot create a temporary file: " + std::string(std::strerror(errno)));
  unlink(path.c_str());
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) die("cannot write the temporary input: " + std::string(std::strerror(errno)));
    done += static_cast<std::size_t>(n);
  }
  lseek(fd, 0, SEEK_SET);
  return fd;
}

// In the child: a pipe whose reading end is closed as standard output. Made here rather than
// in the runner, where a child that another thread starts at the same moment could hold the
// reading end until its exec, and a write would then succeed.
void brokenPipeAsStdout() {
  int p[2];
  if (pipe(p) < 0 || close(p[0]) < 0) _exit(125);
  if (p[1] != 1 && (dup2(p[1], 1) < 0 || close(p[1]) < 0)) _exit(125);
}

// In the child: arranges descriptors 0, 1 and 2 and runs the binary. Never returns. Other
// threads of the runner may hold locks, so only async-signal-safe calls are made here.
[[noreturn]] void startChild(const std::string& binary, const Run& run, int in, int out, int err) {
  // A caller that ignores SIGPIPE hands that on, and the program's writes then fail instead.
  signal(SIGPIPE, run.stdoutMode == StdoutMode::Broken ? SIG_IGN : SIG_DFL);
  if (run.limitAs > 0) {
    rlimit limit{static_cast<rlim_t>(run.limitAs), static_cast<rlim_t>(run.limitAs)};
    setrlimit(RLIMIT_AS, &limit);
  }
  if (dup2(err, 2) < 0) _exit(125);
  if (run.stdinMode == StdinMode::Closed)
    close(0);
  else if (dup2(in, 0) < 0)
    _exit(125);
  if (run.stdoutMode == StdoutMode::Closed)
    close(1);
  else if (run.stdoutMode == StdoutMode::Broken)
    brokenPipeAsStdout();
  else if (dup2(out, 1) < 0)
    _exit(125);
  if (run.stdoutMode == StdoutMode::Merged && dup2(1, 2) < 0) _exit(125);
  char* argv[] = {const_cast<char*>(binary.c_str()), nullptr};
  execv(argv[0], argv);
  _exit(126);
}

// Reads what is there, noting the size of each read in `reads` if given; returns false at end
// of file.
bool drain(int fd, std::string& into, std::vector<std::size_t>* reads = nullptr) {
  char buf[65536];
  while (true) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      into.append(buf, static_cast<std::size_t>(n));
      if (reads != nullptr) reads->push_back(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

// The runner's ends of a started child's standard streams; -1 where there is none.
struct Child {
  pid_t pid = -1;
  int inWrite = -1;
  int inHeld = -1;  // kept open until the child has exited, or (resumed) has read in:
  int outRead = -1;
  int errRead = -1;
  bool slowReader = false;
  bool packetReader = false;
  int outRoom = 0;  // resumed: the bytes that fill the output pipe
  std::chrono::steady_clock::time_point deadline;
};

// A pipe holding all of `bytes`, its read end non-blocking: {read end, write end}. Once the
// bytes have been read, a read gets EAGAIN for as long as the write end stays open. The pipe
// takes at least `room` bytes.
std::pair<int, int> nonBlockingPipe(const std::string& bytes, std::size_t room = 0) {
  int p[2];
  if (pipe2(p, O_CLOEXEC) < 0) die("pipe failed");
  auto fail = [&](const std::string& why) {
    close(p[0]);
    close(p[1]);
    throw SetupError(why);
  };
  constexpr std::size_t kLargestPipe = std::size_t{1} << 30;
  std::size_t size = std::max(bytes.size(), room);
  if (size > kLargestPipe) fail("nonblocking: the input is larger than any pipe");
  int capacity = fcntl(p[1], F_SETPIPE_SZ, static_cast<int>(size));
  if (capacity < 0 || static_cast<std::size_t>(capacity) < size)
    fail(systemError("nonblocking: a pipe of " + std::to_string(size) + " bytes"));
  setNonBlocking(p[1]);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(p[1], bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      fail(systemError("nonblocking: the pipe took " + std::to_string(done) + " of " +
                       std::to_string(bytes.size()) + " bytes"));
    }
    done += static_cast<std::size_t>(n);
  }
  setNonBlocking(p[0]);
  return {p[0], p[1]};
}

// Repeats `step` with short pauses until it returns true; false after a few seconds.
template <typename Step>
bool within(std::chrono::seconds limit, Step step) {
  auto giveUp = std::chrono::steady_clock::now() + limit;
  while (!step()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    poll(nullptr, 0, 1);
  }
  return true;
}

// The accepted end of a new TCP connection over 127.0.0.1, and the end that connected to it.
// The receive queue is made large enough to take `bytes` whole.
std::pair<int, int> loopbackConnection(std::size_t bytes) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) throw SetupError(systemError("reset: socket"));
  // Set before listen() so that the accepted socket has it from the start, and so the window
  // it offers; the kernel doubles it for its own bookkeeping and caps it at rmem_max.
  int room = static_cast<int>(std::min<std::size_t>(4 * bytes + 65536, 1 << 30));
  setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  auto* generic = reinterpret_cast<sockaddr*>(&address);
  int sender = -1;
  int receiver = -1;
  if (bind(listener, generic, length) == 0 && listen(listener, 1) == 0 &&
      getsockname(listener, generic, &length) == 0) {
    sender = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sender >= 0 && connect(sender, generic, length) == 0)
      receiver = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  }
  std::string why = systemError("reset: a connection over 127.0.0.1");
  close(listener);
  if (receiver < 0) {
    if (sender >= 0) close(sender);
    throw SetupError(why);
  }
  return {receiver, sender};
}

// A socket that holds all of `bytes` in its receive queue and whose peer has reset the
// connection: once the bytes have been read, a read gets ECONNRESET.
int resetConnection(const std::string& bytes) {
  std::pair<int, int> ends = loopbackConnection(bytes.size());
  int receiver = ends.first;
  int sender = ends.second;
  setNonBlocking(sender);
  std::size_t sent = 0;
  int queued = 0;
  bool arrived = within(std::chrono::seconds(10), [&] {
    while (sent < bytes.size()) {
      ssize_t n = send(sender, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    return sent == bytes.size() && ioctl(receiver, SIOCINQ, &queued) == 0 &&
           static_cast<std::size_t>(queued) == bytes.size();
  });
  // A zero linger time makes close() send a reset rather than end the stream.
  linger abort{1, 0};
  setsockopt(sender, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  close(sender);
  if (!arrived) {
    close(receiver);
    throw SetupError("reset: the receive queue took " + std::to_string(queued) + " of " +
                     std::to_string(bytes.size()) + " bytes");
  }
  return receiver;
}

// The descriptor that becomes the child's standard input, and the runner's end of a pipe.
std::pair<int, int> openStdin(const Run& run) {
  switch (run.stdinMode) {
    case StdinMode::File:
      return {inputFile(run.input), -1};
    case StdinMode::Pipe:
    case StdinMode::Steps: {
      int p[2];
      if (pipe2(p, O_CLOEXEC) < 0) die("pipe failed");
      setNonBlocking(p[1]);
      return {p[0], p[1]};
    }
    case StdinMode::Directory: {
      int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) die("cannot open the current directory");
      return {fd, -1};
    }
    case StdinMode::NonBlocking:
      return nonBlockingPipe(run.input);
    case StdinMode::Resumed:
      return nonBlockingPipe(run.input, run.later.size());
    case StdinMode::Reset:
      return {resetConnection(run.input), -1};
    case StdinMode::Closed:
      break;
  }
  return {-1, -1};
}

// The descriptor that becomes the child's standard output, and the runner's end of a pipe.
std::pair<int, int> openStdout(const Run& run) {
  switch (run.stdoutMode) {
    case StdoutMode::Capture:
    case StdoutMode::Merged: {
      int p[2];
      if (pipe2(p, O_CLOEXEC) < 0) die("pipe failed");
      // resumed: the smallest pipe, so that the output held before the later input is short.
      if (run.stdinMode == StdinMode::Resumed) fcntl(p[1], F_SETPIPE_SZ, 4096);
      return {p[1], p[0]};
    }
    case StdoutMode::Full: {
      int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
      if (fd < 0) die("cannot open /dev/full");
      return {fd, -1};
    }
    case StdoutMode::Slow: {
      // The smallest pipe, non-blocking on the program's side: a write finds it full, or
      // with room for only part of a line.
      int p[2];
      if (pipe2(p, O_CLOEXEC) < 0) die("pipe failed");
      fcntl(p[1], F_SETPIPE_SZ, 4096);
      setNonBlocking(p[1]);
      return {p[1], p[0]};
    }
    case StdoutMode::Packets: {
      // Each write arrives as packets that each read takes one of.
      int p[2];
      if (pipe2(p, O_CLOEXEC | O_DIRECT) < 0) die(systemError("pipe in packet mode"));
      return {p[1], p[0]};
    }
    case StdoutMode::Broken:  // made by the child itself: see startChild
    case StdoutMode::Closed:
      break;
  }
  return {-1, -1};
}

Child spawn(const std::string& binary, const Run& run) {
  auto [childIn, inWrite] = openStdin(run);
  auto [childOut, outRead] = openStdout(run);
  // The pipe of a non-blocking input is full already; the runner only keeps it open.
  bool fed = run.stdinMode == StdinMode::Pipe || run.stdinMode == StdinMode::Steps;
  int errPipe[2];
  if (pipe2(errPipe, O_CLOEXEC) < 0) die("pipe failed");

  Child child;
  child.pid = fork();
  if (child.pid < 0) die("fork failed");
  if (child.pid == 0) startChild(binary, run, childIn, childOut, errPipe[1]);
  for (int fd : {childIn, childOut, errPipe[1]})
    if (fd >= 0) close(fd);
  (fed ? child.inWrite : child.inHeld) = inWrite;
  child.outRead = outRead;
  child.slowReader = run.stdoutMode == StdoutMode::Slow;
  child.packetReader = run.stdoutMode == StdoutMode::Packets;
  child.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(run.seconds);
  if (run.stdinMode == StdinMode::Resumed) child.outRoom = fcntl(outRead, F_GETPIPE_SZ);
  child.errRead = errPipe[0];
  for (int fd : {child.outRead, child.errRead})
    if (fd >= 0) setNonBlocking(fd);
  if (child.inWrite >= 0 && run.input.empty()) {
    close(child.inWrite);
    child.inWrite = -1;
  }
  return child;
}

void closeFd(int& fd) {
  close(fd);
  fd = -1;
}

// The reads of a slow reader, taken in turn, and its pause after each: lines are taken in
// pieces, and the pipe stays full most of the time.
constexpr std::size_t kSlowReads[] = {1, 3, 7, 64, 509, 2, 1500, 4096};
constexpr auto kSlowPause = std::chrono::microseconds(100);

// Reads one piece; returns false at end of file.
bool takeSome(int fd, std::string& into, std::size_t& turn) {
  char buf[4096];
  std::size_t want = kSlowReads[turn++ % std::size(kSlowReads)];
  ssize_t n = read(fd, buf, want);
  if (n > 0) into.append(buf, static_cast<std::size_t>(n));
  std::this_thread::sleep_for(kSlowPause);
  return n != 0 && (n > 0 || errno == EAGAIN || errno == EINTR);
}

// resumed: waits without reading standard output until the child is held in a write that has
// filled it, or has ended; then puts the later input behind the first and ends the input
// there. False on a hang.
bool resumeWhenHeld(Child& c, const std::string& later, Outcome& result) {
  for (;;) {
    int queued = 0;
    if (ioctl(c.outRead, FIONREAD, &queued) == 0 && queued >= c.outRoom) break;
    // Nothing signals a full pipe, so it is looked at every millisecond; a hang-up is seen.
    pollfd fds[2] = {{c.outRead, 0, 0}, {c.errRead, POLLIN, 0}};
    if (poll(fds, 2, 1) < 0 && errno != EINTR) die("poll failed");
    if ((fds[0].revents & POLLHUP) != 0) {
      result.note = "the program ended before its output filled the " + std::to_string(c.outRoom) +
                    "-byte pipe, so later: was sent after it; the output up to the failed read "
                    "must be longer than that";
      break;
    }
    if ((fds[1].revents & (POLLIN | POLLHUP)) != 0 && !drain(c.errRead, result.err))
      closeFd(c.errRead);
    if (std::chrono::steady_clock::now() > c.deadline) return false;
  }
  // The program has read all of the first input, so the pipe, as large as either, takes this.
  ssize_t n = later.empty() ? 0 : write(c.inHeld, later.data(), later.size());
  if (n >= 0 && static_cast<std::size_t>(n) < later.size())
    result.note = "the pipe took only " + std::to_string(n) + " bytes of later:";
  closeFd(c.inHeld);
  return true;
}

// The input of a fed pipe, sent a step at a time, each once the output before it has arrived.
class Feed {
 public:
  Feed(Child& c, const std::vector<Step>& steps) : c_(c), steps_(steps) { passSent(); }

  // Whether input can be sent now. A program that has closed its output gets no more steps:
  // their output cannot arrive.
  bool due(const std::string& out) {
    if (c_.inWrite < 0) return false;
    bool waiting = out.size() < steps_[step_].after;
    if (waiting && c_.outRead < 0) closeFd(c_.inWrite);
    return !waiting;
  }

  // Writes what the pipe takes of the current step; a program that stopped reading gets
  // nothing more.
  void send() {
    const std::string& bytes = steps_[step_].bytes;
    ssize_t w = write(c_.inWrite, bytes.data() + written_, bytes.size() - written_);
    if (w > 0) written_ += static_cast<std::size_t>(w);
    if (w < 0 && errno != EAGAIN && errno != EINTR)
      closeFd(c_.inWrite);
    else
      passSent();
  }

 private:
  // Moves past the steps sent whole, and ends the input after the last.
  void passSent() {
    while (step_ < steps_.size() && written_ == steps_[step_].bytes.size()) {
      ++step_;
      written_ = 0;
    }
    if (step_ == steps_.size() && c_.inWrite >= 0) closeFd(c_.inWrite);
  }

  Child& c_;
  const std::vector<Step>& steps_;
  std::size_t step_ = 0;
  std::size_t written_ = 0;
};

// Feeds the input and collects both outputs until the child has closed them; false on a hang.
bool pump(Child& c, const std::vector<Step>& steps, Outcome& result) {
  Feed feed(c, steps);
  std::size_t slowTurn = 0;
  while (c.outRead >= 0 || c.errRead >= 0 || c.inWrite >= 0) {
    bool sending = feed.due(result.out);
    pollfd fds[3];
    int n = 0;
    if (c.outRead >= 0) fds[n++] = {c.outRead, POLLIN, 0};
    if (c.errRead >= 0) fds[n++] = {c.errRead, POLLIN, 0};
    if (sending) fds[n++] = {c.inWrite, POLLOUT, 0};
    if (poll(fds, static_cast<nfds_t>(n), 100) < 0 && errno != EINTR) die("poll failed");
    if (std::chrono::steady_clock::now() > c.deadline) return false;
    for (int i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (sending && fds[i].fd == c.inWrite) {
        feed.send();
      } else if (fds[i].fd == c.outRead) {
        bool open = c.slowReader
                        ? takeSome(c.outRead, result.out, slowTurn)
                        : drain(c.outRead, result.out, c.packetReader ? &result.packets : nullptr);
        if (!open) closeFd(c.outRead);
      } else if (fds[i].fd == c.errRead) {
        if (!drain(c.errRead, result.err)) closeFd(c.errRead);
      }
    }
  }
  return true;
}

Outcome execute(const std::string& binary, const Run& run) {
  Outcome result;
  Child child;
  try {
    child = spawn(binary, run);
  } catch (const SetupError& e) {
    result.setupFailure = e.message;
    return result;
  }
  bool fed = run.stdinMode != StdinMode::Resumed || resumeWhenHeld(child, run.later, result);
  if (!fed || !pump(child, run.steps, result)) {
    kill(child.pid, SIGKILL);
    result.hung = true;
  }
  for (int* fd : {&child.inWrite, &child.outRead, &child.errRead})
    if (*fd >= 0) closeFd(*fd);
  int wstatus = 0;
  while (waitpid(child.pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  if (child.inHeld >= 0) closeFd(child.inHeld);
  if (WIFEXITED(wstatus)) {
    result.status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    result.signalled = true;
    result.status = 128 + WTERMSIG(wstatus);
  }
  return result;
}

// ---------------------------------------------------------------- reporting

std::string escapeByte(char c) {
  switch (c) {
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    case '\\':
      return "\\\\";
    case '"':
      return "\\\"";
  }
  auto u = static_cast<unsigned char>(c);
  if (u < 0x20 || u >= 0x7f) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02x", u);
    return hex;
  }
  return {c};
}

// The repetition that covers the most bytes from `at`: {period, count}; count 1 if none pays.
std::pair<std::size_t, std::size_t> repetitionAt(std::string_view bytes, std::size_t at) {
  std::pair<std::size_t, std::size_t> best{1, 1};
  for (std::size_t period = 1; period <= 16 && at + 2 * period <= bytes.size(); ++period) {
    std::size_t count = 1;
    while (at + (count + 1) * period <= bytes.size() &&
           bytes.compare(at + count * period, period, bytes.substr(at, period)) == 0)
      ++count;
    if (count * period >= 16 && count >= 4 && count * period > best.first * best.second)
      best = {period, count};
  }
  return best;
}

// Bytes in table notation; repetitions become COUNT*"bytes" so that long values stay readable.
std::string show(std::string_view bytes, std::size_t limit = 600) {
  if (bytes.empty()) return "\"\"";
  std::string out;
  bool inQuotes = false;
  std::size_t i = 0;
  while (i < bytes.size() && out.size() < limit) {
    auto [period, count] = repetitionAt(bytes, i);
    if (count > 1) {
      if (inQuotes) out += "\" ";
      out += std::to_string(count) + "*\"";
      for (char c : bytes.substr(i, period)) out += escapeByte(c);
      out += "\" ";
      inQuotes = false;
      i += period * count;
      continue;
    }
    if (!inQuotes) out += '"';
    inQuotes = true;
    out += escapeByte(bytes[i]);
    ++i;
  }
  if (inQuotes) out += '"';
  if (out.back() == ' ') out.pop_back();
  if (i < bytes.size()) out += " ... (" + std::to_string(bytes.size()) + " bytes in all)";
  return out;
}

std::string firstDifference(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  if (a.size() < 200 && b.size() < 200) return "";
  std::size_t from = i < 40 ? 0 : i - 40;
  return "      first difference at byte " + std::to_string(i) + ": expected " +
         show(a.substr(from, 120), 400) + " vs actual " + show(b.substr(from, 120), 400) + "\n";
}

std::string describeStatus(const Outcome& o, int seconds) {
  if (o.hung) return "hung (killed at the time limit, " + std::to_string(seconds) + " s)";
  if (o.signalled) return "killed by signal " + std::to_string(o.status - 128);
  return std::to_string(o.status);
}

// stdout: packets: a write longer than a pipe's atomic size arrives as packets of that size,
// so a packet of that size and the ones after it up to a shorter one make one write.
std::vector<std::string_view> writesOf(const std::string& out,
                                       const std::vector<std::size_t>& packets) {
  std::vector<std::string_view> writes;
  std::size_t start = 0;
  std::size_t end = 0;
  for (std::size_t size : packets) {
    end += size;
    if (size == PIPE_BUF) continue;
    writes.emplace_back(out.data() + start, end - start);
    start = end;
  }
  if (start < end) writes.emplace_back(out.data() + start, end - start);
  return writes;
}

// A write other than the last that ends inside a line, if any.
std::optional<std::string_view> lineInPieces(const Outcome& got) {
  std::vector<std::string_view> writes = writesOf(got.out, got.packets);
  for (std::size_t i = 0; i + 1 < writes.size(); ++i)
    if (writes[i].back() != '\n') return writes[i];
  return std::nullopt;
}

// Checks one run; returns the report of a mismatch, or nothing.
std::optional<std::string> check(const Case& c, const std::string& label, const Run& run,
                                 const Outcome& got, long long sweep) {
  if (!got.setupFailure.empty())
    return "FAIL " + label + "  (" + c.where + ")\n  cannot run the case: " + got.setupFailure +
           "\n";
  std::string expectedOut = materialize(c.output, sweep);
  bool outOk = got.out == expectedOut;
  std::optional<std::string_view> piece;
  if (run.stdoutMode == StdoutMode::Packets) piece = lineInPieces(got);
  bool errOk;
  std::string errWanted;
  if (run.stdoutMode == StdoutMode::Merged) {
    errWanted = "(nothing: it goes with standard output)";
    errOk = got.err.empty();
  } else if (c.error) {
    errWanted = materialize(*c.error, sweep);
    errOk = got.err == errWanted;
  } else if (c.status == 2) {
    errWanted = "(exactly one line)";
    errOk = isOneLine(got.err);
  } else {
    errWanted = "(nothing)";
    errOk = got.err.empty();
  }
  bool statusOk = !got.hung && !got.signalled && got.status == c.status;
  if (outOk && errOk && statusOk && !piece) return std::nullopt;

  std::ostringstream r;
  r << "FAIL " << label << "  (" << c.where << ")\n";
  r << "  input:           " << show(run.input) << "\n";
  if (!run.later.empty()) r << "  later input:     " << show(run.later) << "\n";
  if (!outOk) {
    r << "  expected stdout: " << show(expectedOut) << "\n";
    r << "  actual stdout:   " << show(got.out) << "\n";
    r << firstDifference(expectedOut, got.out);
  }
  if (piece)
    r << "  a write ends inside a line (" << writesOf(got.out, got.packets).size()
      << " writes in all): " << show(*piece) << "\n";
  if (!errOk) {
    r << "  expected stderr: " << (c.error ? show(errWanted) : errWanted) << "\n";
    r << "  actual stderr:   " << show(got.err) << "\n";
  }
  r << "  expected status: " << c.status << "\n";
  r << "  actual status:   " << describeStatus(got, run.seconds) << "\n";
  if (!got.note.empty()) r << "  note: " << got.note << "\n";
  return r.str();
}

// Whether the binary can run at all under an address-space limit: sanitizer builds reserve
// more address space than any useful limit, and their limit cases are then skipped.
bool limitUsable(const std::string& binary, long long limit, int timeFactor) {
  Run probe{"<1>\n", "", StdinMode::File, StdoutMode::Capture, limit, kCaseSeconds * timeFactor,
            {}};
  Outcome o = execute(binary, probe);
  return o.status == 0 && o.out == "1\n" && o.err.empty();
}

}  // namespace

// One run of a case: the case itself, or one value of its sweep, in one of its input modes.
struct Job {
  const Case* c;
  long long sweep;
  std::optional<StdinMode> stdinMode;  // none: the runner's default
  std::string label;
};

// The case's runs: one per sweep value and input mode, each labelled with what varies.
void addJobs(const Case& c, std::vector<Job>& jobs) {
  std::vector<std::optional<long long>> sweeps;
  for (auto [from, to] : c.sweeps)
    for (long long v = from; v <= to; ++v) sweeps.emplace_back(v);
  if (sweeps.empty()) sweeps.emplace_back();
  std::vector<std::optional<StdinMode>> modes(c.stdinModes.begin(), c.stdinModes.end());
  if (modes.empty()) modes.emplace_back();
  for (auto sweep : sweeps) {
    for (auto mode : modes) {
      std::string varies;
      if (sweep) varies = "$=" + std::to_string(*sweep);
      if (mode && modes.size() > 1)
        varies += (varies.empty() ? "stdin=" : ", stdin=") + std::string(stdinName(*mode));
      jobs.push_back(
          {&c, sweep.value_or(0), mode, varies.empty() ? c.name : c.name + " [" + varies + "]"});
    }
  }
}

struct Options {
  bool forcePipe = false;
  bool noLimits = false;
  int timeFactor = 1;
  unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  std::string inputsDir;  // set: the inputs are written there and nothing runs
};

// What a pipe is fed: the whole input, or with stdin: steps each in: line once the output
// expected before it has arrived.
std::vector<Step> stepsOf(const Case& c, StdinMode mode, long long sweep) {
  if (mode != StdinMode::Steps) return {{materialize(c.input, sweep), 0}};
  std::vector<Step> steps;
  StepEnd before{0, 0};
  std::size_t after = 0;
  for (StepEnd end : c.steps) {
    steps.push_back({materialize(c.input, sweep, before.input, end.input), after});
    after += materialize(c.output, sweep, before.output, end.output).size();
    before = end;
  }
  return steps;
}

// Runs the jobs on a few threads (each job waits on its own child) and returns their reports.
std::vector<std::optional<std::string>> runAll(const std::string& binary,
                                               const std::vector<Job>& jobs,
                                               const Options& options) {
  std::vector<std::optional<std::string>> reports(jobs.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next++) < jobs.size();) {
      const Job& job = jobs[i];
      const Case& c = *job.c;
      StdinMode mode =
          job.stdinMode.value_or(options.forcePipe ? StdinMode::Pipe : StdinMode::File);
      Run run{materialize(c.input, job.sweep),
              materialize(c.later, job.sweep),
              mode,
              c.stdoutMode,
              c.limitAs,
              c.seconds * options.timeFactor,
              stepsOf(c, mode, job.sweep)};
      reports[i] = check(c, job.label, run, execute(binary, run), job.sweep);
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < options.threads; ++t) pool.emplace_back(work);
  for (auto& t : pool) t.join();
  return reports;
}

// Each case's input, at the first value of its sweep, as DIR/TABLE-N for the N-th case of
// TABLE.cases; an empty input is left out.
void writeInputs(const std::vector<std::string>& tablePaths, const std::string& dir) {
  for (const std::string& tablePath : tablePaths) {
    std::vector<Case> cases = readTable(tablePath);
    std::string prefix = (std::filesystem::path(dir) / std::filesystem::path(tablePath).stem());
    prefix += '-';
    for (std::size_t n = 0; n < cases.size(); ++n) {
      const Case& c = cases[n];
      std::string input = materialize(c.input, c.sweeps.empty() ? 0 : c.sweeps[0].first);
      if (input.empty()) continue;
      std::string path = prefix + std::to_string(n + 1);
      std::ofstream file(path, std::ios::binary);
      if (!file.write(input.data(), static_cast<std::streamsize>(input.size())))
        die("cannot write " + path);
    }
  }
}

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);  // a program that stops reading its input must not kill the runner
  Options options;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--stdin=pipe")
      options.forcePipe = true;
    else if (a == "--no-limits")
      options.noLimits = true;
    else if (a.rfind("--jobs=", 0) == 0)
      options.threads = static_cast<unsigned>(std::max(1, std::atoi(a.c_str() + 7)));
    else if (a.rfind("--time-factor=", 0) == 0)
      options.timeFactor = std::max(1, std::atoi(a.c_str() + 14));
    else if (a.rfind("--write-inputs=", 0) == 0)
      options.inputsDir = a.substr(15);
    else
      args.push_back(a);
  }
  if (!options.inputsDir.empty()) {
    writeInputs(args, options.inputsDir);
    return 0;
  }
  if (args.size() < 2)
    die("usage: run_cases [--stdin=pipe] [--no-limits] [--jobs=N] [--time-factor=N] BINARY "
        "TABLE...\n       run_cases --write-inputs=DIR TABLE...");
  const std::string binary = args[0];
  if (access(binary.c_str(), X_OK) != 0) die("not an executable: " + binary);

  std::vector<std::vector<Case>> tables;
  for (std::size_t t = 1; t < args.size(); ++t) tables.push_back(readTable(args[t]));

  std::vector<Job> jobs;
  std::map<long long, bool> usableLimits;
  int skipped = 0;
  for (const auto& table : tables) {
    for (const Case& c : table) {
      if (c.limitAs > 0) {
        auto known = usableLimits.find(c.limitAs);
        if (known == usableLimits.end()) {
          bool usable = !options.noLimits && limitUsable(binary, c.limitAs, options.timeFactor);
          known = usableLimits.emplace(c.limitAs, usable).first;
        }
        if (!known->second) {
          std::cout << "skip " << c.name << ": the binary does not run under limit-as\n";
          ++skipped;
          continue;
        }
      }
      addJobs(c, jobs);
    }
  }

  int failures = 0;
  for (const auto& report : runAll(binary, jobs, options)) {
    if (!report) continue;
    ++failures;
    std::cout << *report;
  }
  std::cout << jobs.size() << " runs, " << failures << " failed";
  if (skipped != 0) std::cout << ", " << skipped << " cases skipped";
  std::cout << "\n";
  return failures == 0 ? 0 : 1;
}
