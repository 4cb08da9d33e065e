// Runs the calculator on one input in a child process and aborts when the run breaks a rule
// that every run keeps, whatever the input:
//   - it ends by exiting (not by a signal) with status 0, 1 or 2;
//   - status 0: no error message was written;
//   - status 1: standard output ends with exactly one error message and its line end;
//   - nothing on standard error unless the status is 2, and then exactly one line.
//
//   polycalc_check            input on standard input (the fuzzer's way)
//   polycalc_check FILE...    each file in turn, as a corpus check
//
// The calculator ends the process on every error, so it runs in a forked child; the child
// shares the fuzzer's coverage map, so its paths count. Exiting through exit() after a
// normal end lets LeakSanitizer check that nothing was lost.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "one_line.h"

int polycalc_main();

namespace {

constexpr std::string_view kMessages[] = {
    "syntax error\n",
    "memory exhausted\n",
    "Nema promenljive sa tim imenom\n",
};

struct Run {
  int waitStatus = 0;
  std::string out;
  std::string err;
};

[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "polycalc_check: %s: %s\n", what, detail.c_str());
  std::abort();
}

int memoryFile(const char* name) {
  int fd = ::memfd_create(name, 0);
  if (fd < 0) fail("memfd_create", name);
  return fd;
}

std::string readAll(int fd) {
  std::string all;
  char block[65536];
  for (off_t at = 0;;) {
    ssize_t n = ::pread(fd, block, sizeof block, at);
    if (n <= 0) break;
    all.append(block, static_cast<std::size_t>(n));
    at += n;
  }
  return all;
}

[[noreturn]] void runCalculatorInChild(int input, int out, int err) {
  // A child left behind by a fuzzer that killed this process for a hang must not run on.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  ::dup2(input, STDIN_FILENO);
  ::dup2(out, STDOUT_FILENO);
  ::dup2(err, STDERR_FILENO);
  std::exit(polycalc_main());
}

Run runCalculator(int input) {
  int out = memoryFile("stdout");
  int err = memoryFile("stderr");
  pid_t pid = ::fork();
  if (pid < 0) fail("fork", "failed");
  if (pid == 0) runCalculatorInChild(input, out, err);
  Run run;
  while (::waitpid(pid, &run.waitStatus, 0) < 0)
    if (errno != EINTR) fail("waitpid", "failed");
  run.out = readAll(out);
  run.err = readAll(err);
  ::close(out);
  ::close(err);
  return run;
}

bool containsMessage(std::string_view text) {
  return std::ranges::any_of(kMessages, [text](std::string_view message) {
    return text.find(message) != std::string_view::npos;
  });
}

// One message closes the output and none comes before it: the first error ends a run.
bool endsWithOneMessage(std::string_view out) {
  for (std::string_view message : kMessages)
    if (out.ends_with(message)) return !containsMessage(out.substr(0, out.size() - message.size()));
  return false;
}

void checkRun(const Run& run, const std::string& source) {
  if (WIFSIGNALED(run.waitStatus))
    fail("killed by a signal",
         source + ": signal " + std::to_string(WTERMSIG(run.waitStatus)) + "\n" + run.err);
  int status = WEXITSTATUS(run.waitStatus);
  switch (status) {
    case 0:
      if (containsMessage(run.out)) fail("status 0 after an error message", source);
      break;
    case 1:
      if (!endsWithOneMessage(run.out))
        fail("status 1 without exactly one closing message", source);
      break;
    case 2:
      if (!isOneLine(run.err)) fail("status 2 without exactly one line on standard error", source);
      return;
    default:
      fail("unexpected exit status", source + ": " + std::to_string(status) + "\n" + run.err);
  }
  if (!run.err.empty()) fail("standard error written with status 0 or 1", source + "\n" + run.err);
}

void checkFile(const char* path) {
  int fd = ::open(path, O_RDONLY);
  if (fd < 0) fail("cannot open", path);
  checkRun(runCalculator(fd), path);
  ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) {
    checkRun(runCalculator(STDIN_FILENO), "standard input");
    // Only the calculator's leaks matter, and a leak check of this process would cost more
    // than the run itself.
    std::_Exit(0);
  }
  for (int i = 1; i < argc; ++i) checkFile(argv[i]);
  std::printf("%d inputs checked\n", argc - 1);
  return 0;
}
