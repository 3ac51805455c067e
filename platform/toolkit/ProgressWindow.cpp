/*
 * Shows a waiting dialog whose step text the caller replaces through SetStep as work proceeds,
 * while the bar runs without measuring it.
 */
#include "ProgressWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace toolkit
{

namespace
{

constexpr int kMinimumWidth = 320;

} // namespace

ProgressWindow::ProgressWindow(QWidget *parent) : QDialog(parent), m_text(new QLabel(this))
{
    setWindowTitle(QStringLiteral("請稍候"));
    setMinimumWidth(kMinimumWidth);
    m_text->setObjectName(QStringLiteral("step"));
    m_text->setWordWrap(true);
    auto *bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("progress"));
    bar->setAccessibleName(QStringLiteral("處理進度"));
    // Equal limits of 0 make Qt show a busy indicator instead of a percentage.
    bar->setRange(0, 0);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(bar);
}

void ProgressWindow::SetStep(const QString &text)
{
    m_text->setText(text);
    m_text->setAccessibleName(text);
    setAccessibleDescription(text);
}

void ProgressWindow::closeEvent(QCloseEvent *event)
{
    // An ignored close event keeps the window open, even for close(), so its owner must hide or
    // destroy it.
    event->ignore();
}

} // namespace toolkit
