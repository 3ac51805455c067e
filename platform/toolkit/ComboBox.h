#pragma once

#include <QComboBox>

#include <functional>

class QKeyEvent;

namespace toolkit
{

// An editable drop-down list that reports each change the user makes, and only those:
// - a pick from the open list, or an arrow key or the wheel on the closed box, even of the entry
//   already selected;
// - typing that an entry begins with (letter case ignored): the text becomes that entry's own, the
//   added part highlighted, and the entry is selected; reported when the selection changes;
// - any other edit (typing that begins no entry, Backspace, Delete, a paste): no entry is selected,
//   the typed text stays, and the change is reported.
// Qt's own box also selects the entry its text names when it loses the focus or takes Enter, and
// reports that as a pick; here neither selects nor reports anything.
// A screen reader reads the box by its accessible name, with its text as the value (ComboBoxAccessible).
class ComboBox : public QComboBox
{
    Q_OBJECT
  public:
    ComboBox(const QString &name, QWidget *parent);

    void SetOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }
    // Names the box and its text field alike, for a screen reader.
    void SetAccessibleName(const QString &name);

  private:
    class Field;

    // True when the key was taken by completing an entry.
    bool CompleteTyping(const QKeyEvent &key);
    void EditedByUser();
    void ReportChange();

    std::function<void()> m_onChange;
};

} // namespace toolkit
