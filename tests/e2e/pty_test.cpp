// Terminal session: the calculator reads a pseudo-terminal and must answer each line as soon as
// it has been typed, before the next one is typed; end of input is Ctrl-D at the start of a line.
//
//   polycalc_pty_test [--time-factor=N] BINARY
//
// The answers go to a pipe, so that the terminal's own echo of the typed text stays out of them.
// The waits below only fail on a hang; nothing here measures time. A wait that outlasts the hang
// limit (multiplied by --time-factor for a slow build) names what it waited for, and the program
// is killed, so that the session's later waits end at once.
//
// The failures of a terminal: the terminal goes away while the program waits for a line (its
// read fails with EIO), and the answers go to a full device.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): POSIX kill() as well
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

namespace {

// Far beyond any wait on a busy machine: a wait that lasts this long is a hang.
constexpr int kHangSeconds = 30;
int hangSeconds = kHangSeconds;  // times --time-factor

int failures = 0;

std::string show(std::string_view bytes) {
  std::string out = "\"";
  for (char c : bytes) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\\')
      out += "\\\\";
    else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
      out += hex;
    } else
      out += c;
  }
  return out + "\"";
}

struct Setting {
  bool raw = false;           // bytes reach the program as typed, not a line at a time
  bool outputToFull = false;  // standard output is /dev/full rather than a pipe
};

class Session {
 public:
  // Starts the binary with a new pseudo-terminal as standard input; dies on setup failure.
  explicit Session(const std::string& binary, Setting setting = {}) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) fatal("posix_openpt");
    // Typing never blocks, so that a program that stops reading is a failure, not a hang.
    if (fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK) != 0) fatal("fcntl");
    const char* slaveName = ptsname(master_);
    if (slaveName == nullptr) fatal("ptsname");
    slave_ = open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) fatal("open the terminal");
    termios mode{};
    if (tcgetattr(slave_, &mode) != 0) fatal("tcgetattr");
    if (setting.raw) cfmakeraw(&mode);
    mode.c_lflag |= setting.raw ? 0 : ICANON;
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);  // typed text would only fill the master
    if (tcsetattr(slave_, TCSANOW, &mode) != 0) fatal("tcsetattr");
    eof_ = static_cast<char>(mode.c_cc[VEOF]);

    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) fatal("pipe");
    if (setting.outputToFull) {
      close(out[1]);
      out[1] = open("/dev/full", O_WRONLY | O_CLOEXEC);
      if (out[1] < 0) fatal("open /dev/full");
    }
    pid_ = fork();
    if (pid_ < 0) fatal("fork");
    if (pid_ == 0) {
      signal(SIGPIPE, SIG_DFL);
      setsid();
      if (dup2(slave_, 0) < 0 || dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0) _exit(125);
      execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
      _exit(126);
    }
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
    if (setting.outputToFull) {
      close(out_);
      out_ = -1;
    }
  }

  ~Session() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {master_, slave_, out_, err_})
      if (fd >= 0) close(fd);
  }

  char eofChar() const { return eof_; }

  // Types the text; false when the program stopped taking it (a hang, or a crash: this side
  // keeps the terminal open, so the typed bytes then only fill it).
  bool type(std::string_view text) {
    return await("the program to take " + std::to_string(text.size()) + " typed bytes", [&] {
      ssize_t n = write(master_, text.data(), text.size());
      if (n > 0) text.remove_prefix(static_cast<std::size_t>(n));
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        fatal("write to the terminal");
      if (text.empty()) return true;
      pollfd p{master_, POLLOUT, 0};
      poll(&p, 1, 250);
      return false;
    });
  }

  // Collects standard output until it has grown by `want` bytes or it ends.
  std::string read(std::size_t want) {
    std::string got;
    await("an answer of " + std::to_string(want) + " bytes", [&] {
      pollfd p{out_, POLLIN, 0};
      if (got.size() < want && out_ >= 0 && poll(&p, 1, 250) > 0) {
        char buf[4096];
        ssize_t n = ::read(out_, buf, sizeof buf);
        if (n > 0) {
          got.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
          close(out_);
          out_ = -1;
        }
      }
      return got.size() >= want || out_ < 0;
    });
    return got;
  }

  // Waits until the program has taken every typed byte and sleeps, which it then can only do
  // in its next read of the terminal; false after a hang.
  bool waitUntilReading() {
    return await("the program to wait in a read with every typed byte taken", [&] {
      int unread = -1;
      if (ioctl(slave_, FIONREAD, &unread) == 0 && unread == 0 && state() == 'S') return true;
      poll(nullptr, 0, 10);
      return false;
    });
  }

  // Closes the terminal's master side: a read that waits on the terminal then fails with EIO.
  // (A read begun after it would see end of input instead, hence waitUntilReading first.)
  void hangUp() {
    close(master_);
    master_ = -1;
  }

  // Waits for the exit; returns the status, or -1 after a hang or a signal.
  int wait() {
    int status = 0;
    bool exited = await("the program to exit", [&] {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        return true;
      }
      poll(nullptr, 0, 50);
      return false;
    });
    return exited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Everything still pending on a stream once the process has ended (or been killed).
  std::string rest(bool errorStream) {
    int& fd = errorStream ? err_ : out_;
    std::string got;
    char buf[4096];
    ssize_t n;
    while (fd >= 0 && (n = ::read(fd, buf, sizeof buf)) != 0) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }

 private:
  // Repeats `step`, which waits a little when it has not got there, until it returns true.
  // After the hang limit, or once the program has been killed, it gives up and returns false;
  // a hang is reported, and the program killed so that nothing else waits on it.
  template <typename Step>
  bool await(const std::string& what, Step step) {
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(hangSeconds);
    while (!killed_ && !step()) {
      if (std::chrono::steady_clock::now() <= giveUp) continue;
      ++failures;
      std::cout << "FAIL hung: waited " << hangSeconds << " s for " << what
                << "; the program is killed\n";
      if (!reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
      reaped_ = killed_ = true;
    }
    return !killed_;
  }

  // The process's state letter from /proc (R running, S sleeping, ...), or '?'.
  char state() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::size_t close = text.rfind(')');  // the command name may hold blanks and parentheses
    return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
  }

  [[noreturn]] static void fatal(const char* what) {
    std::cerr << "pty_test: " << what << ": " << std::strerror(errno) << "\n";
    std::exit(2);
  }

  int master_ = -1, slave_ = -1, out_ = -1, err_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  bool killed_ = false;  // after a hang
  char eof_ = 4;
};

void expect(const char* what, std::string_view expected, std::string_view actual) {
  if (expected == actual) return;
  ++failures;
  std::cout << "FAIL " << what << "\n  expected: " << show(expected)
            << "\n  actual:   " << show(actual) << "\n";
}

void expectStatus(const char* what, int expected, int actual) {
  if (expected == actual) return;
  ++failures;
  std::cout << "FAIL " << what << ": expected exit status " << expected << ", got "
            << (actual < 0 ? std::string("no exit (hang or signal)") : std::to_string(actual))
            << "\n";
}

// Types one line and checks the answer that must arrive before anything more is typed.
void answerBeforeNextLine(Session& s, const char* what, std::string_view line,
                          std::string_view answer) {
  if (!s.type(line)) {
    ++failures;
    std::cout << "FAIL " << what << ": the program stopped reading what was typed\n";
    return;
  }
  expect(what, answer, s.read(answer.size()));
}

void lineByLine(const std::string& binary) {
  Session s(binary);
  answerBeforeNextLine(s, "first line answered while the terminal stays open", "ab := <1, 2>\n",
                       "1+2x\n");
  // The # is echoed while the second statement is read, so after the first answer.
  answerBeforeNextLine(s, "second line, with an echoed character", "# ab != <1>\n", "#True\n");
  answerBeforeNextLine(s, "a line that is a lone name", "ab\n", "1+2x\n");
  s.type(std::string(1, s.eofChar()));
  expectStatus("end of input at the start of a line", 0, s.wait());
  expect("nothing more on standard output", "", s.rest(false));
  expect("nothing on standard error", "", s.rest(true));
}

void endOfInputInsideALine(const std::string& binary) {
  Session s(binary);
  answerBeforeNextLine(s, "line before the unfinished one", "<3>\n", "3\n");
  // The first end-of-file key hands over the unfinished line, the second one ends the input.
  s.type(std::string("<1>") + s.eofChar());
  s.type(std::string(1, s.eofChar()));
  expect("unfinished last line", "syntax error\n", s.read(13));
  expectStatus("unfinished last line", 1, s.wait());
  expect("nothing on standard error after the unfinished line", "", s.rest(true));
}

// An error ends the run at once, with the terminal still open and nothing more typed.
void errorWithoutEndOfInput(const std::string& binary) {
  Session s(binary);
  answerBeforeNextLine(s, "line before the error", "ab := <1>\n", "1\n");
  answerBeforeNextLine(s, "lone letter echoed before the message", "x\n", "xsyntax error\n");
  expectStatus("syntax error on an open terminal", 1, s.wait());
  expect("nothing on standard error after the syntax error", "", s.rest(true));
}

// A line that ends right after a number, in its whole part or its fraction: the digits stop at
// the newline, the last byte of the data, and the error is answered before anything more is
// typed.
void lineEndsAfterANumber(const std::string& binary) {
  for (const char* line : {"<1\n", "<2.5\n"}) {
    Session s(binary);
    std::string what = std::string("a line that ends right after a number: ") + show(line);
    answerBeforeNextLine(s, what.c_str(), line, "syntax error\n");
    expectStatus(what.c_str(), 1, s.wait());
  }
}

// The terminal goes away while the program waits for the rest of a line: the echoed character
// read before is still written, then the message, with status 2.
void terminalGoesAway(const std::string& binary) {
  Session s(binary, {.raw = true});
  // Raw mode hands over the # at once, without a newline behind it.
  answerBeforeNextLine(s, "line before the terminal goes away", "<1>\n#", "1\n");
  if (!s.waitUntilReading()) {
    ++failures;
    std::cout << "FAIL the program never waited for more input after \"<1>\\n#\"\n";
    return;
  }
  s.hangUp();
  expectStatus("terminal gone while a read waits", 2, s.wait());
  expect("echoed character written before the end", "#", s.rest(false));
  expect("message for the failed read", "input in flex scanner failed\n", s.rest(true));
}

// A line longer than one read of the terminal, typed (pasted) raw: it is read across several
// reads and the buffer grows under it, a byte at a time, never past the room that is left.
void longLine(const std::string& binary) {
  Session s(binary, {.raw = true});
  std::string name(200000, 'n');
  answerBeforeNextLine(s, "a name of 200000 bytes typed on one line", name + " := <1, 2>\n",
                       "1+2x\n");
  answerBeforeNextLine(s, "the long name looked up", name + "\n", "1+2x\n");
}

// Answers to a full device, typed on a terminal: the first answer's write fails at once.
void answerToFullDevice(const std::string& binary) {
  Session s(binary, {.outputToFull = true});
  s.type("<1>\n");
  expectStatus("answer written to a full device", 2, s.wait());
  expect("message for the failed write",
         "polycalc: cannot write to standard output: No space left on device\n", s.rest(true));
}

}  // namespace

int main(int argc, char** argv) {
  std::string_view factor = "--time-factor=";
  if (argc == 3 && std::string_view(argv[1]).substr(0, factor.size()) == factor) {
    hangSeconds = kHangSeconds * std::max(1, std::atoi(argv[1] + factor.size()));
    --argc;
    ++argv;
  }
  if (argc != 2) {
    std::cerr << "usage: polycalc_pty_test [--time-factor=N] BINARY\n";
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  lineByLine(argv[1]);
  endOfInputInsideALine(argv[1]);
  errorWithoutEndOfInput(argv[1]);
  lineEndsAfterANumber(argv[1]);
  terminalGoesAway(argv[1]);
  answerToFullDevice(argv[1]);
  longLine(argv[1]);
  std::cout << (failures == 0 ? "terminal session: ok\n" : "terminal session: FAILED\n");
  return failures == 0 ? 0 : 1;
}
