#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace tarnwick {

// The control with its object name, by which the skin and the tests find it.
template <typename T>
T* Named(T* control, const char* name)
{
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// A label in the caption role, which the skin draws apart from the values beside it.
QLabel* Caption(const QString& text, QWidget* parent);

} // namespace tarnwick
