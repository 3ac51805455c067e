#include "ComboBox.h"

#include "ComboBoxAccessible.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace toolkit
{

// The text field of the box. Keys reach it both straight from the application and forwarded by the
// box while the box has the focus, so completion is decided here, before the field inserts a key.
class ComboBox::Field final : public QLineEdit
{
  public:
    explicit Field(ComboBox &box) : QLineEdit(&box), m_box(box) {}

  protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (m_box.CompleteTyping(*event)) {
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

  private:
    ComboBox &m_box;
};

ComboBox::ComboBox(const QString &name, QWidget *parent) : QComboBox(parent)
{
    ComboBoxAccessible::Register();
    setObjectName(name);
    setInsertPolicy(NoInsert);
    setLineEdit(new Field(*this));

    // Qt's inline completer keeps the typed letter case and completes only after the edit has been
    // reported; completion here is done before the key is inserted instead.
    setCompleter(nullptr);

    // The box selects the entry its text names when the field loses the focus or takes Enter, and
    // reports that as a pick: passing through the box would then change the choice.
    disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
    disconnect(lineEdit(), &QLineEdit::returnPressed, this, nullptr);

    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { EditedByUser(); });
    connect(this, &QComboBox::activated, this, [this] { ReportChange(); });
}

void ComboBox::SetAccessibleName(const QString &name)
{
    setAccessibleName(name);
    lineEdit()->setAccessibleName(name);
}

bool ComboBox::CompleteTyping(const QKeyEvent &key)
{
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString typed = key.text();
    if (typed.isEmpty() || !std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.isPrint(); }))
        return false;

    QLineEdit &field = *lineEdit();
    const int start = field.hasSelectedText() ? field.selectionStart() : field.cursorPosition();
    const int end = field.hasSelectedText() ? field.selectionEnd() : start;
    // Typing in the middle of the text completes nothing.
    if (end != field.text().size())
        return false;
    const QString prefix = field.text().left(start) + typed;
    const int entry = findText(prefix, Qt::MatchStartsWith);
    if (entry < 0)
        return false;

    const bool selectionChanges = entry != currentIndex();
    setCurrentIndex(entry);
    const QString entryText = itemText(entry);
    if (field.text() != entryText)
        field.setText(entryText);
    // The added part stays highlighted, so the next key typed replaces it.
    field.setSelection(entryText.size(), prefix.size() - entryText.size());
    if (selectionChanges)
        ReportChange();
    return true;
}

void ComboBox::EditedByUser()
{
    if (currentIndex() != -1) {
        // Deselecting the entry empties the field; the user's text and cursor stay.
        QLineEdit &field = *lineEdit();
        const QString text = field.text();
        const int cursor = field.cursorPosition();
        setCurrentIndex(-1);
        field.setText(text);
        field.setCursorPosition(cursor);
    }
    ReportChange();
}

void ComboBox::ReportChange()
{
    if (m_onChange)
        m_onChange();
}

} // namespace toolkit
