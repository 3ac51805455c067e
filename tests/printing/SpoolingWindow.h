#pragma once

#include "ProgressWindow.h"

#include <QApplication>

// The window that names a job on its way to the printer, while it shows; otherwise null.
inline const toolkit::ProgressWindow *VisibleSpoolingWindow()
{
    for (const QWidget *window : QApplication::topLevelWidgets())
        if (const auto *progress = qobject_cast<const toolkit::ProgressWindow *>(window);
            progress && progress->isVisible())
            return progress;
    return nullptr;
}
