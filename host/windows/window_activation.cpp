// Foreground activation; a no-op beyond Qt's own activation except on Windows.
#include "windows/window_activation.h"

#include <QWidget>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace tarvel::host::windows {

void forceForeground(QWidget* window) {
#ifdef Q_OS_WIN
  HWND handle = reinterpret_cast<HWND>(window->winId());
  HWND foreground = GetForegroundWindow();
  // Nothing to do when this window already holds the foreground.
  if (foreground == handle) return;
  const DWORD foregroundThread = GetWindowThreadProcessId(foreground, nullptr);
  const DWORD ownThread = GetCurrentThreadId();
  // Attaching is skipped when no foreground thread was found (id 0) or when the foreground window
  // already belongs to this thread.
  const bool attach = foregroundThread != 0 && foregroundThread != ownThread;
  if (attach) AttachThreadInput(foregroundThread, ownThread, TRUE);
  BringWindowToTop(handle);
  SetForegroundWindow(handle);
  // Detaching at once keeps the two threads' input state shared only around the two raise calls.
  if (attach) AttachThreadInput(foregroundThread, ownThread, FALSE);
#else
  Q_UNUSED(window);
#endif
}

}  // namespace tarvel::host::windows
