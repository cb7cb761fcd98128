#pragma once
// Push buttons in the application's variants. Labels show exactly as written: an "&" is a
// character here, never the mark of a keyboard shortcut.

#include "gui/theme/icons.h"

#include <QPushButton>
#include <QToolButton>

#include <functional>
#include <optional>

namespace gui {

enum class ButtonVariant { filled, tonal, text };

QPushButton* makeButton(const QString& label, ButtonVariant variant, QWidget* parent = nullptr);

// Replaces the button's label, keeping every "&" literal.
void setButtonLabel(QAbstractButton* button, const QString& label);

// A round, borderless button showing `glyph` at `glyphSize` in a `size` square.
QToolButton* makeIconButton(Glyph glyph, int glyphSize, int size, const QString& tooltip, QWidget* parent = nullptr,
                            const std::optional<QColor>& color = std::nullopt);

}  // namespace gui
