// save_file: the dialog first, then canonical base64 decoding and a whole-file write; and the
// decoder's refusals on their own.
#include "test_support.h"

#include "files/base64_canonical.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace tarvel::host::test {

namespace {

// Returns "<missing>" when the file cannot be opened, which the rows below use to mean that no
// file exists.
QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class SaveFileTests final : public QObject {
  Q_OBJECT
private slots:
  // Canonical text uses the standard alphabet, has a length that is a multiple of 4, puts padding
  // only at the end and leaves unused bits zero; "QQ==" is 010000 010000, and its first eight bits
  // 01000001 give 'A'.
  void decoder_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    // An empty text is valid and decodes to no bytes.
    QTest::newRow("empty") << QByteArray("") << true << QByteArray() << QString();
    QTest::newRow("no padding needed") << QByteArray("SGVs") << true << QByteArray("Hel") << QString();
    QTest::newRow("one pad") << QByteArray("SGVsbG8=") << true << QByteArray("Hello") << QString();
    QTest::newRow("two pads") << QByteArray("SGk=") << true << QByteArray("Hi") << QString();
    QTest::newRow("two pads, one byte") << QByteArray("QQ==") << true << QByteArray("A") << QString();
    QTest::newRow("every byte value") << QByteArray("AP8A/w==") << true << QByteArray("\x00\xff\x00\xff", 4) << QString();
    // "QQ" holds the right bits but lacks its "==", so it is refused; the rows match only a part
    // of the error text.
    QTest::newRow("missing padding") << QByteArray("QQ") << false << QByteArray() << "missing padding";
    QTest::newRow("partial padding") << QByteArray("QQ=") << false << QByteArray() << "not a multiple of 4";
    QTest::newRow("too much padding") << QByteArray("Q===") << false << QByteArray() << "too much padding";
    QTest::newRow("padding inside") << QByteArray("QQ==QQ==") << false << QByteArray() << "padding before the end";
    // R is 17 (010001), so the four bits after 'A' are 0001, not zero.
    QTest::newRow("stray bits after one byte") << QByteArray("QR==") << false << QByteArray() << "non-canonical";
    // l is 37 (100101), which leaves its last two bits as 01; "SGk=" with k = 36 (100100) is the
    // canonical form of "Hi".
    QTest::newRow("stray bits after two bytes") << QByteArray("SGl=") << false << QByteArray() << "non-canonical";
    // '_' and '-' belong to the URL-safe alphabet and are refused.
    QTest::newRow("url-safe alphabet") << QByteArray("_-8=") << false << QByteArray() << "symbol '_'";
    QTest::newRow("whitespace") << QByteArray("SGVs bG8=") << false << QByteArray() << "symbol 0x20";
    QTest::newRow("length 5") << QByteArray("QUFBQ") << false << QByteArray() << "not a multiple of 4";
  }
  void decoder() {
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const files::Base64Result result = files::decodeCanonicalBase64(text);
    QCOMPARE(result.ok, ok);
    // On a refusal only the error text is checked, by containment.
    if (ok) QCOMPARE(result.bytes, bytes);
    else QVERIFY2(result.error.contains(error), qPrintable(result.error));
  }

  // Each row: what the page sends, what the user does in the dialog, and what must follow.
  void save_file_data() {
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("choose");        // false: the user cancels
    QTest::addColumn<QByteArray>("existing"); // contents already at the chosen place, or "<missing>"
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QJsonValue>("answer");  // the result, or a part of the error text
    QTest::addColumn<QByteArray>("after");   // the file afterwards, or "<missing>"
    // Empty data still writes a file of zero bytes once a place is chosen.
    QTest::newRow("empty data writes an empty file")
        << "" << true << QByteArray("<missing>") << true << QJsonValue(true) << QByteArray("");
    QTest::newRow("bytes are written")
        << "AP8ATm8=" << true << QByteArray("<missing>") << true << QJsonValue(true) << QByteArray("\x00\xff\x00No", 5);
    // The question is asked before the data is checked: even bad data gets a dialog, and the
    // decoding error comes only after a place is chosen.
    QTest::newRow("two characters without padding: dialog first, then a decoding error")
        << "QQ" << true << QByteArray("<missing>") << false << QJsonValue("padding") << QByteArray("<missing>");
    // A cancel answers false with ok true, whether or not the data would decode, so cancelling is
    // never an error.
    QTest::newRow("cancelled with bad data answers false")
        << "QQ" << false << QByteArray("<missing>") << true << QJsonValue(false) << QByteArray("<missing>");
    QTest::newRow("cancelled with good data answers false")
        << "SGVsbG8=" << false << QByteArray("<missing>") << true << QJsonValue(false) << QByteArray("<missing>");
    // The write replaces the whole file: "bmV3" is "new", and no tail of the longer old contents
    // remains.
    QTest::newRow("overwrite replaces the whole file")
        << "bmV3" << true << QByteArray("old contents, much longer than the new ones") << true << QJsonValue(true)
        << QByteArray("new");
    // A refused text answers an error and leaves the existing bytes at the chosen place untouched.
    QTest::newRow("a refused text leaves an existing file alone")
        << "QR==" << true << QByteArray("keep me") << false << QJsonValue("non-canonical") << QByteArray("keep me");
  }
  void save_file() {
    QFETCH(QString, data);
    QFETCH(bool, choose);
    QFETCH(QByteArray, existing);
    QFETCH(bool, ok);
    QFETCH(QJsonValue, answer);
    QFETCH(QByteArray, after);
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("board.tarvel.json"));
    // A file is made in advance only when the row gives contents for it.
    if (existing != "<missing>") {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(existing);
    }
    TestHost fixture;
    // The call is started without waiting, because its promise cannot settle until the test
    // answers the dialog; jsString turns the data into a JavaScript string literal.
    const int call = startAsync(fixture.mainPage(), QStringLiteral(
        "return await tarvelHost.invoke('save_file', {name: 'board.tarvel.json', data: %1});").arg(jsString(data)));
    QTRY_COMPARE_WITH_TIMEOUT(fixture.dialog.questions.size(), 1, pageTimeoutMs);
    QCOMPARE(fixture.dialog.questions.first().suggestedName, QStringLiteral("board.tarvel.json"));
    // A file URL picks the place, and nullopt is the user cancelling.
    fixture.dialog.questions.first().answer(choose ? std::optional<QUrl>(QUrl::fromLocalFile(path)) : std::nullopt);
    const JsResult result = awaitStarted(fixture.mainPage(), call);
    QCOMPARE(result.ok, ok);
    // A string answer is part of an error text; any other answer must equal the result exactly.
    if (answer.isString()) QVERIFY2(result.value.toString().contains(answer.toString()), qPrintable(result.value.toString()));
    else QCOMPARE(result.value, answer);
    QCOMPARE(readAll(path), after);
  }

  void several_saves_wait_at_once() {
    QTemporaryDir folder;
    TestHost fixture;
    // Both calls start before any answer, so two questions wait at the same time.
    const int first = startAsync(fixture.mainPage(), QStringLiteral("return await tarvelHost.invoke('save_file', {name: 'a.csv', data: 'YQ=='});"));
    const int second = startAsync(fixture.mainPage(), QStringLiteral("return await tarvelHost.invoke('save_file', {name: 'b.csv', data: 'Yg=='});"));
    QTRY_COMPARE_WITH_TIMEOUT(fixture.dialog.questions.size(), 2, pageTimeoutMs);
    // Answered in the opposite order: each call keeps its own dialog and its own data.
    for (int i = 1; i >= 0; --i) {
      const auto& question = fixture.dialog.questions[i];
      // Each file is named after its own suggested name, so a.csv must hold "a" (YQ==) and b.csv
      // must hold "b" (Yg==).
      question.answer(QUrl::fromLocalFile(QDir(folder.path()).filePath(question.suggestedName)));
    }
    QCOMPARE(awaitStarted(fixture.mainPage(), first).value, QJsonValue(true));
    QCOMPARE(awaitStarted(fixture.mainPage(), second).value, QJsonValue(true));
    QCOMPARE(readAll(QDir(folder.path()).filePath(QStringLiteral("a.csv"))), QByteArray("a"));
    QCOMPARE(readAll(QDir(folder.path()).filePath(QStringLiteral("b.csv"))), QByteArray("b"));
  }

  void unwritable_place_answers_the_system_error() {
    QTemporaryDir folder;
    TestHost fixture;
    const int call = startAsync(fixture.mainPage(), QStringLiteral("return await tarvelHost.invoke('save_file', {name: 'x', data: 'eA=='});"));
    QTRY_COMPARE_WITH_TIMEOUT(fixture.dialog.questions.size(), 1, pageTimeoutMs);
    // The chosen place lies in folders that do not exist, so the write fails and the call rejects
    // with the system's text.
    fixture.dialog.questions.first().answer(QUrl::fromLocalFile(QDir(folder.path()).filePath(QStringLiteral("no/such/folder/x"))));
    const JsResult result = awaitStarted(fixture.mainPage(), call);
    QVERIFY(!result.ok);
    QVERIFY(!result.value.toString().isEmpty());
  }
};

}  // namespace

std::unique_ptr<QObject> makeSaveFileTests() { return std::make_unique<SaveFileTests>(); }

}  // namespace tarvel::host::test

#include "save_file_tests.moc"
