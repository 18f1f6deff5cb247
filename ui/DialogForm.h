#pragma once

class QString;
class QWidget;

namespace DialogForm {

// The form in the resource file `path` (":/forms/….ui"), built with
// QUiLoader as a child of parent; null when the file cannot be read or the
// form cannot be built.
QWidget *load(const QString &path, QWidget *parent);

} // namespace DialogForm
