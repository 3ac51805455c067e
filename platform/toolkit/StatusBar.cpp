#include "StatusBar.h"

#include "ContainerAccessible.h"

#include <QHBoxLayout>
#include <QLabel>

namespace toolkit
{

StatusBar::StatusBar(const QString &name, const QList<int> &panelWidths, QWidget *parent) : QWidget(parent)
{
    setObjectName(name);
    setAutoFillBackground(true);
    setAccessibleName(QStringLiteral("狀態列"));
    ContainerAccessible::Register();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(0);
    for (qsizetype i = 0; i < panelWidths.size(); ++i) {
        auto *panel = new QLabel(this);
        panel->setObjectName(QStringLiteral("%1Panel%2").arg(name).arg(i));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        const bool last = i == panelWidths.size() - 1;
        if (!last)
            panel->setFixedWidth(panelWidths[i]);
        layout->addWidget(panel, last ? 1 : 0);
        m_panels.append(panel);
    }
}

QString StatusBar::PanelText(int index) const
{
    return m_panels.at(index)->text();
}

void StatusBar::SetPanelText(int index, const QString &text)
{
    QLabel *panel = m_panels.at(index);
    panel->setText(text);
    panel->setAccessibleName(text);
    // A panel with a text can be reached with the keyboard, for a screen reader to read it; an
    // empty one would take the focus and say nothing.
    panel->setTextInteractionFlags(text.isEmpty() ? Qt::NoTextInteraction : Qt::TextSelectableByKeyboard);
    panel->repaint();
}

} // namespace toolkit
