// Files for the command-line tool: bounded reads and writes that never leave a half-written file.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace tarvel::cli {

struct FileRead {
  bool ok = false;
  std::string bytes;
  std::uintmax_t size = 0;  // the file's size, known even when its content was not read
  std::string error;        // why the file could not be read (system wording)
};

// Reads a whole file unless it is larger than maxBytes, in which case only its size is reported.
FileRead readFileBounded(const std::string& path, std::uintmax_t maxBytes);

// Writes through a temporary file beside the target and renames it into place, so a failure leaves
// the old file as it was. Returns an error text on failure.
std::optional<std::string> writeFileAtomically(const std::string& path, const std::string& bytes);

// A command's output: to the file at `path` (written as above) when one is given, else to `out`.
// 0, or 1 with the reason on `err`.
int writeOutput(const std::optional<std::string>& path, const std::string& text, std::ostream& out, std::ostream& err);

}  // namespace tarvel::cli
