// What screen readers are told beyond what Qt gives the standard controls:
// the main window as a window, the clickable labels as links or buttons,
// the notes as notifications, and names for fields that have no caption of
// their own.
#pragma once

#include <QString>
#include <span>

class QLineEdit;
class QWidget;

namespace trellan {

// A top-level plain widget is exposed as a filler by Qt; this one is a
// window (a frame) like QMainWindow and QDialog. Call before the window is
// shown.
void expose_as_frame(QWidget* window);

// Names a row of octet fields after the caption above them: "IP ADDRESS 1"
// to "IP ADDRESS 4". The caption's blanks are tidied.
void name_octet_fields(const QString& caption, std::span<QLineEdit* const> fields);

// Installs the accessible interfaces of the program's own controls; the
// controls call it themselves.
void install_accessible_factory();

} // namespace trellan
