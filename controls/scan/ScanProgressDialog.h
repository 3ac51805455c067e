#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace scan
{

// The modal window shown while a scanner works on a worker thread: a text, a bar (percent when
// the page height is known, busy otherwise) and Cancel. Cancel, Escape and closing the window
// all ask for cancellation and wait: the window stays until the work has really stopped and
// Finish() is called, so no scan outlives it.
class ScanProgressDialog : public QDialog
{
    Q_OBJECT

  public:
    explicit ScanProgressDialog(QWidget *parent = nullptr);

    void SetText(const QString &text);
    // 0 to 100, or -1 for "working, amount unknown".
    void SetPercent(int percent);
    bool IsCancelRequested() const { return m_cancelRequested; }

  public slots:
    void Finish();
    void reject() override;

  signals:
    void CancelRequested();

  protected:
    void closeEvent(QCloseEvent *event) override;

  private:
    QLabel *m_text;
    QProgressBar *m_bar;
    QPushButton *m_cancel;
    bool m_cancelRequested = false;
    bool m_finished = false;
};

} // namespace scan
