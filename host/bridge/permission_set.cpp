// The main window's permission set. Window setters, native dialog commands, process exit and
// file-system access are deliberately absent: the page saves files only through save_file.
#include "bridge/permission_set.h"

#include <QSet>

namespace tarvel::host::bridge {

namespace {

const QSet<QString>& mainWindowCommands() {
  static const QSet<QString> commands = {
      // core defaults: application info, events, window getters, resources
      QStringLiteral("plugin:app|version"),
      QStringLiteral("plugin:app|name"),
      QStringLiteral("plugin:app|identifier"),
      QStringLiteral("plugin:event|listen"),
      QStringLiteral("plugin:event|unlisten"),
      QStringLiteral("plugin:event|emit"),
      QStringLiteral("plugin:event|emit_to"),
      QStringLiteral("plugin:window|title"),
      QStringLiteral("plugin:window|inner_size"),
      QStringLiteral("plugin:window|is_maximized"),
      QStringLiteral("plugin:window|is_minimized"),
      QStringLiteral("plugin:window|is_visible"),
      QStringLiteral("plugin:window|is_focused"),
      QStringLiteral("plugin:window|scale_factor"),
      QStringLiteral("plugin:window|internal_toggle_maximize"),
      QStringLiteral("plugin:resources|close"),
      // new windows
      QStringLiteral("plugin:webview|create_webview_window"),
      // deep links
      QStringLiteral("plugin:deep-link|get_current"),
      // HTTP client, limited to the HTTP scope
      QStringLiteral("plugin:http|fetch"),
      QStringLiteral("plugin:http|fetch_send"),
      QStringLiteral("plugin:http|fetch_read_body"),
      QStringLiteral("plugin:http|fetch_cancel"),
      QStringLiteral("plugin:http|fetch_cancel_body"),
      // URL opener (http, https, mailto, tel)
      QStringLiteral("plugin:opener|open_url"),
      // process
      QStringLiteral("plugin:process|restart"),
      // updater
      QStringLiteral("plugin:updater|check"),
      QStringLiteral("plugin:updater|download"),
      QStringLiteral("plugin:updater|install"),
      QStringLiteral("plugin:updater|download_and_install"),
      // the host's own
      QStringLiteral("save_file"),
      QStringLiteral("credential_read"),
      QStringLiteral("credential_write"),
      QStringLiteral("credential_delete"),
  };
  return commands;
}

}  // namespace

PermissionSet::PermissionSet(QString mainWindowLabel) : m_mainWindowLabel(std::move(mainWindowLabel)) {}

bool PermissionSet::allows(const QString& windowLabel, const QString& command) const {
  return windowLabel == m_mainWindowLabel && mainWindowCommands().contains(command);
}

}  // namespace tarvel::host::bridge
