/*
 * Makes caption labels carrying a "role" property that the style sheet can select on.
 */
#include "ui/FormHelpers.h"

#include <QLabel>

namespace tarnwick {

QLabel* Caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("role", QStringLiteral("caption"));
    return label;
}

} // namespace tarnwick
