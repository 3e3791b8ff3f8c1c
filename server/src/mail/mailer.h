// Outgoing mail, written as one .eml file per message into the mail folder instead of being sent:
// enough for development and self-hosting, and the tests read the links from there. The files
// carry the links with their tokens, so the folder and files are readable by the owner only.
#pragma once

#include <mutex>
#include <string>

namespace tarvel::server {

struct Mail {
  std::string to;
  std::string subject;
  std::string text;
  std::string kind;  // short word for the file name: verify, reset, invitation, handoff
};

class Mailer {
 public:
  explicit Mailer(std::string folder);
  // False when the folder cannot be made.
  bool prepare(std::string& error);
  bool send(const Mail& mail);
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  std::mutex mutex_;
  unsigned long sequence_ = 0;
};

}  // namespace tarvel::server
