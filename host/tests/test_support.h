// Shared pieces of the host tests: a host on the test asset table with answering dialogs, and
// JavaScript evaluation in a page that waits on the page's promises.
#pragma once

#include "app/host_app.h"
#include "assets/embedded_asset.h"
#include "files/save_dialog.h"
#include "net/url_opener.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QWebEnginePage;

namespace tarvel::host::assets {
std::span<const EmbeddedAsset> fixtureAssets();
}

namespace tarvel::host::test {

// Generous: WebEngine starts slowly on a loaded two-core machine.
inline constexpr int pageTimeoutMs = 90000;

// Holds each save question until the test answers it.
class AnsweringSaveDialog final : public files::SaveDialog {
public:
  struct Question {
    QString suggestedName;
    std::function<void(std::optional<QUrl>)> answer;
  };
  void ask(QWidget*, const QString& suggestedName,
           std::function<void(std::optional<QUrl>)> answer) override {
    questions.push_back({suggestedName, std::move(answer)});
  }
  QList<Question> questions;
};

class RecordingUrlOpener final : public net::UrlOpener {
public:
  bool open(const QUrl& address) override {
    opened.push_back(address);
    return true;
  }
  QList<QUrl> opened;
};

HostSettings testSettings();
QString uniqueInstanceName();

// A started host on the test asset table whose main page has its bridge ready.
struct TestHost {
  AnsweringSaveDialog dialog;
  RecordingUrlOpener opener;
  std::unique_ptr<Host> host;

  explicit TestHost(HostSettings settings = testSettings(), QStringList arguments = {});
  QWebEnginePage* mainPage() const;
};

struct JsResult {
  bool ok = false;
  QJsonValue value;  // the resolved value, or the rejection as text
};

// Runs the body of an async function in the page's main world and waits for its promise.
JsResult evalAsync(QWebEnginePage* page, const QString& body, int timeoutMs = pageTimeoutMs);

// Starts the body without waiting; awaitStarted waits for it later.
int startAsync(QWebEnginePage* page, const QString& body);
JsResult awaitStarted(QWebEnginePage* page, int id, int timeoutMs = pageTimeoutMs);

// Waits until the expression is truthy in the page (after loads and navigations).
bool waitForPage(QWebEnginePage* page, const QString& expression, int timeoutMs = pageTimeoutMs);

QString jsString(const QString& text);

}  // namespace tarvel::host::test
