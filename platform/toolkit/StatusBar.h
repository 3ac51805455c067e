#pragma once

#include <QList>
#include <QWidget>

class QLabel;

namespace toolkit
{

// A status bar of fixed-width panels with lowered bevels and left-aligned text; the last panel reaches
// to the right end of the bar whatever its nominal width. No size grip.
class StatusBar : public QWidget
{
    Q_OBJECT
  public:
    StatusBar(const QString &name, const QList<int> &panelWidths, QWidget *parent);

    int PanelCount() const { return static_cast<int>(m_panels.size()); }
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString &text);

  private:
    QList<QLabel *> m_panels;
};

} // namespace toolkit
