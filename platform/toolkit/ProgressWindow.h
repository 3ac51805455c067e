#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QWidget;

namespace toolkit
{

// Work that has run this long says what it is doing.
inline constexpr int kProgressDelayMs = 500;

// A small window that names the step of work under way, over a busy bar, with no Cancel: the steps it
// names cannot be stopped halfway. It cannot be closed or escaped from; it goes when its owner ends the
// work. A screen reader reads the step as the window's description and as the text itself.
class ProgressWindow : public QDialog
{
    Q_OBJECT

  public:
    explicit ProgressWindow(QWidget *parent);

    void SetStep(const QString &text);
    void reject() override {}

  protected:
    void closeEvent(QCloseEvent *event) override;

  private:
    QLabel *m_text;
};

} // namespace toolkit
