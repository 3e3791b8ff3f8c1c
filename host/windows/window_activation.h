// Bringing a window to the foreground when another application holds it.
#pragma once

class QWidget;

namespace tarvel::host::windows {

// Windows refuses to move the focus away from the foreground application unless the calling thread
// shares its input state for a moment; elsewhere raising and activating is enough.
void forceForeground(QWidget* window);

}  // namespace tarvel::host::windows
