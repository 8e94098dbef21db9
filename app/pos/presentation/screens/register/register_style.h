#pragma once

class QEvent;
class QWidget;

// The theme's colours for the plain buttons, chips and scroll areas of the
// register's screens, dialogs and sheets, put on `root` and kept in step with
// the theme: call it once built, and from changeEvent with every event.
namespace RegisterStyle {

void follow(QWidget& root, const QEvent* event = nullptr);

} // namespace RegisterStyle
