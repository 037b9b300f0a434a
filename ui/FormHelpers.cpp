#include "ui/FormHelpers.h"

#include <QLabel>

namespace tarnwick {

QLabel* Caption(const char* text, QWidget* parent)
{
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setProperty("role", QStringLiteral("caption"));
    return label;
}

} // namespace tarnwick
