// Runs code against a temporary file standing in for standard input or output.
#pragma once

#include <string>

// A temporary file's descriptor, removed when the object goes.
class TempFile {
 public:
  explicit TempFile(const std::string& contents = "");
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();

  int fd() const { return fd_; }
  // Everything written to the file so far.
  std::string contents() const;

 private:
  int fd_;
};
