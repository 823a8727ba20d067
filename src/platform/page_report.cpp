// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "platform/page_report.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>

#include "platform/cp437.h"

namespace platform {
namespace {

int reportSocket = -1;
std::string toldLast;

// A descriptor number this process holds open as a socket, or -1.
int SocketNamed(const char* text) {
  if (text == nullptr) return -1;
  const std::string_view digits(text);
  int fd = -1;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
  if (error != std::errc{} || end != digits.data() + digits.size() || fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) return -1;
  return fd;
}

}  // namespace

void StartPageReport() {
  const int fd = SocketNamed(std::getenv(kPageReportVariable));
  ::unsetenv(kPageReportVariable);
  if (fd < 0) return;
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  reportSocket = fd;
}

void ReportPage(std::string_view name) {
  if (reportSocket < 0) return;
  name = name.substr(0, name.find_last_not_of(' ') + 1);
  if (name == toldLast) return;
  toldLast = std::string(name);
  const std::string line = Utf8FromCp437(name) + '\n';
  // Never waited on, never a SIGPIPE: a name that does not go is dropped.
  const ssize_t sent = ::send(reportSocket, line.data(), line.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
    reportSocket = -1;  // the other end is gone
  }
}

}  // namespace platform
