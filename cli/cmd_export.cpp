// tarvel export: the outputs of a project as files, one sub-command per output.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tarvel::cli {

// Declared here so the table below can refer to the sub-commands defined elsewhere.
int runExportSingleLine(const std::vector<std::string>&, std::ostream&, std::ostream&);
int runExportSpec(const std::vector<std::string>&, std::ostream&, std::ostream&);

namespace {

// Pairs a sub-command's name with the function that runs it.
struct ExportKind {
  std::string_view name;
  int (*run)(const std::vector<std::string>&, std::ostream&, std::ostream&);
};

// Built once, on first use, and shared by dispatch and the usage text.
const std::vector<ExportKind>& exportKinds() {
  static const std::vector<ExportKind> kinds = {
      {"single-line", runExportSingleLine},
      {"spec", runExportSpec},
  };
  return kinds;
}

}  // namespace

// The first argument picks the sub-command, which gets the rest: "export spec FILE -o X" calls
// runExportSpec with FILE, -o and X. An empty or unknown name prints the choices and exits 2.
int runExport(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  if (!argv.empty()) {
    for (const ExportKind& k : exportKinds()) {
      if (k.name == argv[0]) return k.run(std::vector<std::string>(argv.begin() + 1, argv.end()), out, err);
    }
  }
  err << "Usage: tarvel export WHAT FILE ..., WHAT one of:";
  for (const ExportKind& k : exportKinds()) err << ' ' << k.name;
  err << '\n';
  return 2;
}

}  // namespace tarvel::cli
