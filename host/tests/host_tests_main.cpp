// Entry of the host tests: the first argument names the suite; the rest go to QtTest.
#include "assets/asset_scheme_handler.h"

#include <QApplication>
#include <QTest>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace tarvel::host::test {
// Each suite file defines its own factory; main calls only the one named on the command line, so
// the other suites never build a test object.
std::unique_ptr<QObject> makeAssetTests();
std::unique_ptr<QObject> makeInstanceTests();
std::unique_ptr<QObject> makeBridgeTests();
std::unique_ptr<QObject> makeSaveFileTests();
std::unique_ptr<QObject> makeCredentialTests();
std::unique_ptr<QObject> makeMemoryCredentialTests();
}  // namespace tarvel::host::test

int main(int argc, char** argv) {
  using namespace tarvel::host::test;
  const std::map<std::string, std::function<std::unique_ptr<QObject>()>> suites = {
      {"assets", makeAssetTests},           {"instance", makeInstanceTests},
      {"bridge", makeBridgeTests},          {"save_file", makeSaveFileTests},
      {"credentials", makeCredentialTests}, {"credentials_memory", makeMemoryCredentialTests},
  };
  // A missing or unknown suite name lists the known names on stderr and exits with 2, before any
  // Qt application exists.
  if (argc < 2 || !suites.count(argv[1])) {
    std::fprintf(stderr, "usage: tarvel_host_tests SUITE [QtTest options]; suites:");
    for (const auto& suite : suites) std::fprintf(stderr, " %s", suite.first.c_str());
    std::fprintf(stderr, "\n");
    return 2;
  }
  // The asset scheme and the shared OpenGL context attribute are both set before the QApplication
  // is constructed, because Qt reads them when the application object is built.
  tarvel::host::assets::registerAssetScheme();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  // A test host must outlive its own closing windows.
  QApplication::setQuitOnLastWindowClosed(false);
  std::unique_ptr<QObject> suite = suites.at(argv[1])();
  // QtTest sees argv[0] followed by everything after the suite name, so "tarvel_host_tests bridge
  // -v2" runs the bridge suite with "-v2".
  QStringList args{QString::fromLocal8Bit(argv[0])};
  for (int i = 2; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  return QTest::qExec(suite.get(), args);
}
