// Bounded reads and atomic writes of files for the command-line tool.
#include "cli_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

namespace tarvel::cli {

// On success callers must still compare size with maxBytes, because an oversized file returns ok
// with its size and no bytes.
FileRead readFileBounded(const std::string& path, std::uintmax_t maxBytes) {
  FileRead r;
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  // Any failure to stat, such as a folder that cannot be searched, is reported as a missing file.
  if (ec || !std::filesystem::exists(status)) {
    r.error = "No such file: " + path;
    return r;
  }
  if (std::filesystem::is_directory(status)) {
    r.error = "Not a file: " + path;
    return r;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    r.error = "Cannot read " + path + ": " + std::strerror(errno);
    return r;
  }
  // The size is taken from the open stream, not from a path lookup, so a file that grows in
  // between is still bounded by what we read below.
  in.seekg(0, std::ios::end);
  const auto end = in.tellg();
  // tellg gives -1 on failure; that is taken as size 0, so the file reads as empty.
  r.size = end < 0 ? 0 : static_cast<std::uintmax_t>(end);
  if (r.size > maxBytes) {
    r.ok = true;
    return r;
  }
  in.seekg(0, std::ios::beg);
  r.bytes.resize(static_cast<std::size_t>(r.size));
  in.read(r.bytes.data(), static_cast<std::streamsize>(r.size));
  // Trims to what was actually read, so a file that shrank after tellg leaves no trailing zero
  // bytes.
  r.bytes.resize(static_cast<std::size_t>(in.gcount()));
  r.ok = true;
  return r;
}

std::optional<std::string> writeFileAtomically(const std::string& path, const std::string& bytes) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  std::random_device rd;
  // The temporary file sits in the target's folder so the rename moves it within one filesystem;
  // the suffix is 0 to 999999, e.g. "out.svg.tmp48213".
  const fs::path temp = target.parent_path() / (target.filename().string() + ".tmp" + std::to_string(rd() % 1000000));
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return "Cannot write " + path + ": " + std::strerror(errno);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing before the check surfaces buffered write errors here, and the block closes the
    // stream before the rename.
    out.flush();
    if (!out) {
      std::error_code ignore;
      fs::remove(temp, ignore);
      return "Cannot write " + path + ": " + std::strerror(errno);
    }
  }
  std::error_code ec;
  // std::filesystem::rename replaces an existing target; on failure the temporary file is removed
  // and the target is left as it was.
  fs::rename(temp, target, ec);
  if (ec) {
    std::error_code ignore;
    fs::remove(temp, ignore);
    return "Cannot write " + path + ": " + ec.message();
  }
  return std::nullopt;
}

// Returns 1 only when the file write fails; writing to `out` always returns 0, and its stream
// state is not checked.
int writeOutput(const std::optional<std::string>& path, const std::string& text, std::ostream& out, std::ostream& err) {
  if (path) {
    if (const auto failure = writeFileAtomically(*path, text)) {
      err << *failure << '\n';
      return 1;
    }
    return 0;
  }
  out << text;
  return 0;
}

}  // namespace tarvel::cli
