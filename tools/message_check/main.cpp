// tarvel-message-check: fails when the message catalogues disagree with each other or lack a key
// the code uses. Run by the test suite; usage: tarvel-message-check --root <repository>.
#include <cstring>
#include <iostream>

#include "message_check.h"

int main(int argc, char** argv) {
  std::filesystem::path root = ".";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--root") == 0 && i + 1 < argc) {
      root = argv[++i];
    } else {
      std::cerr << "usage: tarvel-message-check [--root <repository>]\n";
      return 2;
    }
  }
  const auto uses = tarvel::tools::scanSources(root);
  const auto report = tarvel::tools::checkCatalogues(root / "assets" / "locales", uses);
  for (const auto& p : report.problems) std::cerr << p << "\n";
  std::cout << report.keys << " keys, " << report.uses << " key uses in the code, " << report.problems.size()
            << " problems\n";
  return report.ok() ? 0 : 1;
}
