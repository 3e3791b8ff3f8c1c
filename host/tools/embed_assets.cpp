// Build-time generator of the host's embedded-asset table: brotli-compresses every file of the web
// client's build folder into one blob and writes a C++ table keyed by absolute URL path.
//
// Usage: tarvel-embed-assets --symbol NAME --out-dir DIR [--quality Q] FOLDER [FALLBACK...]
// The first folder that holds an index.html is embedded, so a build without the web client still
// produces a runnable host. Outputs are rewritten only when their content changes, and compression is
// skipped when a manifest of the folder (paths, sizes, times) matches the last run, so an unchanged
// folder costs nothing on an incremental build.
#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Options {
  std::string symbol;
  fs::path outDir;
  int quality = 11;
  std::vector<fs::path> folders;
};

struct Entry {
  std::string urlPath;
  fs::path file;
  std::uintmax_t size = 0;
  std::int64_t mtime = 0;
};

bool readFile(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  out = buffer.str();
  return true;
}

// Writes only when the text differs, so that Ninja's restat sees untouched outputs and nothing
// downstream rebuilds.
bool writeIfChanged(const fs::path& path, const std::string& text) {
  std::string old;
  if (readFile(path, old) && old == text) return true;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

std::uint64_t fnv1a(const std::string& bytes) {
  std::uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string cString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::vector<Entry> listFolder(const fs::path& root) {
  std::vector<Entry> entries;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (!item.is_regular_file()) continue;
    Entry entry;
    entry.file = item.path();
    std::string relative = fs::relative(item.path(), root).generic_string();
    entry.urlPath = "/" + relative;
    entry.size = item.file_size();
    entry.mtime = static_cast<std::int64_t>(item.last_write_time().time_since_epoch().count());
    entries.push_back(entry);
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.urlPath < b.urlPath; });
  return entries;
}

bool parseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string text;
    if (arg == "--symbol") {
      if (!value(options.symbol)) return false;
    } else if (arg == "--out-dir") {
      if (!value(text)) return false;
      options.outDir = text;
    } else if (arg == "--quality") {
      if (!value(text)) return false;
      options.quality = std::clamp(std::atoi(text.c_str()), 0, 11);
    } else {
      options.folders.emplace_back(arg);
    }
  }
  return !options.symbol.empty() && !options.outDir.empty() && !options.folders.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parseOptions(argc, argv, options)) {
    std::cerr << "usage: tarvel-embed-assets --symbol NAME --out-dir DIR [--quality Q] FOLDER "
                 "[FALLBACK...]\n";
    return 2;
  }
  fs::path source;
  for (const auto& folder : options.folders) {
    std::error_code ec;
    if (fs::is_regular_file(folder / "index.html", ec)) {
      source = fs::absolute(folder);
      break;
    }
  }
  if (source.empty()) {
    std::cerr << "tarvel-embed-assets: none of the given folders holds an index.html\n";
    return 1;
  }

  std::error_code ec;
  fs::create_directories(options.outDir, ec);
  const fs::path cppPath = options.outDir / (options.symbol + ".cpp");
  const fs::path blobPath = fs::absolute(options.outDir / (options.symbol + ".bin"));
  const fs::path manifestPath = options.outDir / (options.symbol + ".manifest");
  if (blobPath.generic_string().find_first_of("\"\\") != std::string::npos) {
    std::cerr << "tarvel-embed-assets: the output folder's path may not hold quotes or backslashes\n";
    return 1;
  }

  std::vector<Entry> entries = listFolder(source);
  std::ostringstream manifest;
  manifest << "quality " << options.quality << "\nfolder " << source.generic_string() << "\n";
  for (const auto& entry : entries)
    manifest << entry.urlPath << '\t' << entry.size << '\t' << entry.mtime << '\n';
  std::string oldManifest;
  if (readFile(manifestPath, oldManifest) && oldManifest == manifest.str() && fs::exists(cppPath) &&
      fs::exists(blobPath))
    return 0;

  std::string blob;
  std::ostringstream table;
  for (const auto& entry : entries) {
    std::string bytes;
    if (!readFile(entry.file, bytes)) {
      std::cerr << "tarvel-embed-assets: cannot read " << entry.file << "\n";
      return 1;
    }
    std::string compressed(BrotliEncoderMaxCompressedSize(bytes.size()) + 16, '\0');
    size_t compressedSize = compressed.size();
    if (!BrotliEncoderCompress(options.quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                               bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()),
                               &compressedSize, reinterpret_cast<uint8_t*>(compressed.data()))) {
      std::cerr << "tarvel-embed-assets: brotli failed on " << entry.file << "\n";
      return 1;
    }
    compressed.resize(compressedSize);
    table << "    {" << cString(entry.urlPath) << ", blob + " << blob.size() << ", "
          << compressedSize << "u, " << bytes.size() << "u},\n";
    blob += compressed;
  }
  if (blob.empty()) blob.push_back('\0');  // a zero-length .incbin would leave the symbol dangling

  const std::string blobSymbol = "tarvel_asset_blob_" + options.symbol;
  char hash[32];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(blob)));

  std::ostringstream cpp;
  cpp << "// Embedded web-client files (" << entries.size() << " entries, brotli), generated by\n"
      << "// tarvel-embed-assets from " << source.generic_string() << ". Do not edit.\n"
      << "#include \"assets/embedded_asset.h\"\n\n"
      << "// The blob is pulled in by the assembler; the hash below changes with its content so that\n"
      << "// compiler caches never hand back an object built from an older blob.\n"
      << "extern const char " << blobSymbol << "_hash[] = \"" << hash << "\";\n\n"
      << "#if defined(__ELF__)\n"
      << "#define TARVEL_BLOB_SECTION \".section .rodata\\n\"\n"
      << "#define TARVEL_BLOB_TYPE \".type " << blobSymbol << ", @object\\n\"\n"
      << "#elif defined(_WIN32)\n"
      << "#define TARVEL_BLOB_SECTION \".section .rdata,\\\"dr\\\"\\n\"\n"
      << "#define TARVEL_BLOB_TYPE \"\"\n"
      << "#else\n"
      << "#error \"embedded assets need an ELF or COFF target (GCC or Clang)\"\n"
      << "#endif\n"
      << "__asm__(TARVEL_BLOB_SECTION\n"
      << "        \".balign 16\\n\"\n"
      << "        \".globl " << blobSymbol << "\\n\"\n"
      << "        TARVEL_BLOB_TYPE\n"
      << "        \"" << blobSymbol << ":\\n\"\n"
      << "        \".incbin \\\"" << blobPath.generic_string() << "\\\"\\n\"\n"
      << "        \".text\\n\");\n\n"
      << "extern \"C\" const unsigned char " << blobSymbol << "[];\n\n"
      << "namespace tarvel::host::assets {\n"
      << "namespace {\n"
      << "const unsigned char* const blob = " << blobSymbol << ";\n"
      << "const EmbeddedAsset entries[] = {\n"
      << table.str();
  cpp << "};\n"
      << "}  // namespace\n\n"
      << "std::span<const EmbeddedAsset> " << options.symbol << "() {\n"
      << "  return {entries, " << entries.size() << "u};\n"
      << "}\n"
      << "}  // namespace tarvel::host::assets\n";

  std::string oldBlob;
  bool blobSame = readFile(blobPath, oldBlob) && oldBlob == blob;
  if (!blobSame) {
    std::ofstream out(blobPath, std::ios::binary | std::ios::trunc);
    out << blob;
    if (!out) {
      std::cerr << "tarvel-embed-assets: cannot write " << blobPath << "\n";
      return 1;
    }
  }
  if (!writeIfChanged(cppPath, cpp.str()) || !writeIfChanged(manifestPath, manifest.str())) {
    std::cerr << "tarvel-embed-assets: cannot write into " << options.outDir << "\n";
    return 1;
  }
  std::cout << "tarvel-embed-assets: " << entries.size() << " files from " << source.generic_string()
            << " (" << blob.size() << " bytes compressed)\n";
  return 0;
}
