// Writes the desktop entry and the scheme's default-handler line for the current user.
#include "deeplink/desktop_entry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

namespace tarvel::host::deeplink {

namespace {

constexpr char entryName[] = "tarvel-desktop.desktop";

// An unset or empty variable falls back under the home folder, e.g. an unset XDG_DATA_HOME gives
// ~/.local/share.
QString xdgFolder(const char* variable, const QString& fallback) {
  const QString value = qEnvironmentVariable(variable);
  return value.isEmpty() ? QDir::home().filePath(fallback) : value;
}

bool writeText(const QString& path, const QString& text, QString* error) {
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
  // leaves the old file unchanged.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
    *error = path + QStringLiteral(": ") + file.errorString();
    return false;
  }
  return true;
}

// Sets key=value in the [Default Applications] group, keeping every other line as it was.
QString withDefaultHandler(const QString& old, const QString& key, const QString& value) {
  QStringList lines = old.split(u'\n');
  // A text ending in a newline splits into a last empty element; dropping it keeps the final join
  // from doubling the newline.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  const QString header = QStringLiteral("[Default Applications]");
  int group = lines.indexOf(header);
  if (group < 0) {
    // A missing group is appended after a blank separator line; empty old text gives "[Default
    // Applications]\nkey=value\n" with no blank line before it.
    if (!lines.isEmpty()) lines << QString();
    lines << header << key + u'=' + value;
    return lines.join(u'\n') + u'\n';
  }
  int end = group + 1;
  while (end < lines.size() && !lines[end].startsWith(u'[')) ++end;
  for (int i = group + 1; i < end; ++i) {
    // Keys are compared by the trimmed text before the first '='; only the first match is replaced
    // and later duplicates stay.
    if (lines[i].section(u'=', 0, 0).trimmed() == key) {
      lines[i] = key + u'=' + value;
      return lines.join(u'\n') + u'\n';
    }
  }
  // A key absent from the group goes directly under the header.
  lines.insert(group + 1, key + u'=' + value);
  return lines.join(u'\n') + u'\n';
}

}  // namespace

namespace {

// Quoted per the desktop-entry rules: inside quotes ", `, $ and \ take a backslash, a literal %
// is doubled, and the file's own string escaping doubles every backslash once more.
QString quotedArgument(const QString& text) {
  QString quoted;
  for (QChar c : text) {
    if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
    if (c == u'%') quoted += u'%';
    quoted += c;
  }
  // Worked example: a"b becomes a\"b in the loop, then a\\"b after backslashes are doubled, and
  // "a\\"b" once quoted; 50% becomes 50%%.
  quoted.replace(u'\\', QStringLiteral("\\\\"));
  return u'"' + quoted + u'"';
}

}  // namespace

QString desktopExecLine(const QString& executable, const QStringList& options) {
  QStringList parts{quotedArgument(executable)};
  for (const QString& option : options) parts << quotedArgument(option);
  // %u lets the launcher pass the opened address as one argument after the options.
  return parts.join(u' ') + QStringLiteral(" %u");
}

DesktopEntryResult installDesktopEntry(const QString& executable, const QString& scheme,
                                       const QStringList& options, QString dataHome,
                                       QString configHome) {
  DesktopEntryResult result;
  // Empty folders mean the XDG defaults; passing paths writes elsewhere.
  if (dataHome.isEmpty()) dataHome = xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share"));
  if (configHome.isEmpty()) configHome = xdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
  const QString applications = QDir(dataHome).filePath(QStringLiteral("applications"));
  // mkpath also succeeds for folders that already exist; the message names the applications folder
  // even when only the config folder failed.
  if (!QDir().mkpath(applications) || !QDir().mkpath(configHome)) {
    result.message = QStringLiteral("cannot create ") + applications;
    return result;
  }
  const QString mimeType = QStringLiteral("x-scheme-handler/") + scheme;
  result.entryPath = QDir(applications).filePath(QString::fromLatin1(entryName));
  const QString entry = QStringLiteral(
                            "[Desktop Entry]\n"
                            "Type=Application\n"
                            "Name=Tarvel\n"
                            "Comment=Distribution board editor\n"
                            "Exec=%1\n"
                            "Terminal=false\n"
                            "Categories=Office;Engineering;\n"
                            "MimeType=%2;\n")
                            .arg(desktopExecLine(executable, options), mimeType);
  if (!writeText(result.entryPath, entry, &result.message)) return result;

  const QString mimeApps = QDir(configHome).filePath(QStringLiteral("mimeapps.list"));
  QString old;
  QFile existing(mimeApps);
  // A missing or unreadable mimeapps.list counts as empty, so a new one is written with only the
  // handler group.
  if (existing.open(QIODevice::ReadOnly)) old = QString::fromUtf8(existing.readAll());
  existing.close();
  if (!writeText(mimeApps, withDefaultHandler(old, mimeType, QString::fromLatin1(entryName)),
                 &result.message))
    return result;

  // Refreshes the desktop's handler cache where the tool exists; the entry works without it too.
  const QString updater = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
  // execute blocks until the tool ends, and its exit status is ignored.
  if (!updater.isEmpty()) QProcess::execute(updater, {applications});
  // ok is set only after both files were written.
  result.ok = true;
  result.message = QStringLiteral("registered %1 for %2: addresses now open %3")
                       .arg(result.entryPath, mimeType, executable);
  return result;
}

}  // namespace tarvel::host::deeplink
