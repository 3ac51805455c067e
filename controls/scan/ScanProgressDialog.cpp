/*
 * Shows the progress of work running elsewhere and turns the user's ways out into a single
 * cancellation request. They meet in reject(), which records and announces the request but leaves
 * the window open. Finish() is what ends the dialog, and m_finished tells closeEvent to let that
 * close through.
 */
#include "ScanProgressDialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace scan
{

namespace
{
constexpr int kMinimumWidth = 360;
}

ScanProgressDialog::ScanProgressDialog(QWidget *parent)
    : QDialog(parent), m_text(new QLabel(this)), m_bar(new QProgressBar(this)),
      m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    setWindowTitle(QStringLiteral("掃描"));
    setWindowModality(Qt::ApplicationModal);
    setMinimumWidth(kMinimumWidth);
    // No context help button, no way to close the window other than through cancellation.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_text->setObjectName(QStringLiteral("text"));
    m_text->setWordWrap(true);
    m_bar->setObjectName(QStringLiteral("progress"));
    m_bar->setAccessibleName(QStringLiteral("掃描進度"));
    m_bar->setTextVisible(true);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setAccessibleName(QStringLiteral("取消掃描"));
    m_cancel->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &ScanProgressDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    layout->addWidget(m_cancel, 0, Qt::AlignRight);

    SetText(QStringLiteral("請稍候…"));
    SetPercent(-1);
    m_cancel->setFocus();
}

void ScanProgressDialog::SetText(const QString &text)
{
    m_text->setText(text);
    m_text->setAccessibleName(text);
}

void ScanProgressDialog::SetPercent(int percent)
{
    if (percent < 0) {
        // A range of 0 to 0 is QProgressBar's busy indicator; the other branch must restore 0 to
        // 100, or the bar would stay busy once a percentage is known.
        m_bar->setRange(0, 0);
    } else {
        m_bar->setRange(0, 100);
        m_bar->setValue(percent);
    }
}

void ScanProgressDialog::Finish()
{
    // Set before done(), whose close event would otherwise be ignored and taken for a
    // cancellation.
    m_finished = true;
    // The result is Accepted even after a cancellation, so callers ask IsCancelRequested() for
    // that.
    QDialog::done(Accepted);
}

void ScanProgressDialog::reject()
{
    if (m_cancelRequested)
        return;
    m_cancelRequested = true;
    m_cancel->setEnabled(false);
    SetText(QStringLiteral("正在取消，請稍候…"));
    // QDialog::reject() is deliberately not called: it would end exec() while the work still runs.
    emit CancelRequested();
}

void ScanProgressDialog::closeEvent(QCloseEvent *event)
{
    // Closing is how QDialog::done() ends the window in some Qt versions; only Finish() may.
    if (m_finished) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    reject();
}

} // namespace scan
