// Mail written to files (see mailer.h).
#include "mail/mailer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "time_text.h"

namespace tarvel::server {
namespace {

// Header values must not carry line breaks, or a name could add headers of its own.
std::string headerValue(const std::string& text) {
  std::string out;
  // Carriage returns and line feeds become spaces, so "a\r\nBcc: x" stays inside one header value.
  for (char c : text) out.push_back(c == '\r' || c == '\n' ? ' ' : c);
  return out;
}

}  // namespace

Mailer::Mailer(std::string folder) : folder_(std::move(folder)) {}

bool Mailer::prepare(std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  if (ec) {
    error = "cannot create the mail folder " + folder_ + ": " + ec.message();
    return false;
  }
  ::chmod(folder_.c_str(), 0700);
  return true;
}

bool Mailer::send(const Mail& mail) {
  // The lock ties each sequence number to one call, so two sends in the same instant still get
  // distinct file names.
  std::lock_guard lock(mutex_);
  int64_t ms = nowMs();
  std::string stamp = isoFromMs(ms);
  std::string compact;
  // Dashes, colons and dots are dropped from the stamp for the file name; the Date header keeps
  // the full stamp.
  for (char c : stamp) {
    if (c != '-' && c != ':' && c != '.') compact.push_back(c);
  }
  char seq[16];
  std::snprintf(seq, sizeof seq, "%06lu", ++sequence_);
  std::string path = folder_ + "/" + compact + "-" + seq + "-" + mail.kind + ".eml";
  // O_EXCL makes the call fail rather than overwrite when a file of that name already exists, and
  // 0600 leaves the file readable by the owner only.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::string text = "To: " + headerValue(mail.to) + "\r\nFrom: Tarvel <no-reply@tarvel.local>\r\n" +
                     "Subject: " + headerValue(mail.subject) + "\r\nDate: " + stamp +
                     "\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + mail.text + "\r\n";
  const char* p = text.data();
  std::size_t left = text.size();
  // write() may take fewer bytes than asked, so the loop resumes after what was written until
  // nothing is left.
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n <= 0) {
      ::close(fd);
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // A failing close counts as a failed send.
  return ::close(fd) == 0;
}

}  // namespace tarvel::server
