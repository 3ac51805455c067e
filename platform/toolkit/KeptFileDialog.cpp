#include "KeptFileDialog.h"

#include "ActiveWindowReturn.h"
#include "FileListModel.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTreeView>

#include <algorithm>
#include <utility>

namespace toolkit
{
namespace
{

// Qt's own dialog names its parts, but not in the same words in every dialog; these are the names a
// screen reader says for them, and for the ones that have no label of their own.
const std::pair<const char *, const char *> AccessibleNames[] = {
    {"lookInCombo", "查看位置"},
    {"backButton", "上一頁"},
    {"forwardButton", "下一頁"},
    {"toParentButton", "上一層資料夾"},
    {"newFolderButton", "建立新資料夾"},
    {"listModeButton", "清單檢視"},
    {"detailModeButton", "詳細資料檢視"},
    {"sidebar", "常用位置"},
    {"listView", "檔案清單"},
    {"treeView", "檔案詳細清單"},
    {"fileNameEdit", "檔案名稱"},
    {"fileTypeCombo", "存檔類型"},
    {"splitter", "窗格"},
};
constexpr char SplitterHandleName[] = "窗格分隔線";

// On Linux Qt reads a combo box's text as its name and leaves saying what the box is to the label
// that names it as its buddy. Qt's dialog gives its two boxes labels but no buddies, so the folder box
// was read as a bare path and the type box as a bare filter.
const std::pair<const char *, const char *> LabelledBoxes[] = {
    {"lookInLabel", "lookInCombo"},
    {"fileTypeLabel", "fileTypeCombo"},
};

// Samples of the widest texts each column of the detailed list shows, for a font's measure.
QString WidestText(int column)
{
    switch (column) {
    case FileListModel::SizeColumn:
        return QLocale::system().formattedDataSize(qint64(1023) * 1024 * 1024 + 1023 * 1024);
    case FileListModel::TypeColumn:
        return FileListModel::TypeText(false, QStringLiteral("WWWW"));
    case FileListModel::DateColumn:
        return FileListModel::DateText(QDateTime(QDate(2028, 12, 28), QTime(20, 58)));
    default:
        return QStringLiteral("wwwwwwwwwwwwwwwwwwww");
    }
}

// Around a cell's text: its margins, and the name column's icon and its indentation.
constexpr int CellPadding = 16;
constexpr int NameColumnLeastCharacters = 12;

} // namespace

KeptFileDialog::KeptFileDialog(QWidget *parent, const QString &caption) : QFileDialog(parent, caption)
{
    setOption(QFileDialog::DontUseNativeDialog);
    setProxyModel(new FileListModel(this));
    NameEveryPart();
    WidenColumns();
}

void KeptFileDialog::NameEveryPart()
{
    for (const auto &[objectName, accessibleName] : AccessibleNames) {
        if (auto *part = findChild<QWidget *>(QString::fromLatin1(objectName)))
            part->setAccessibleName(QString::fromUtf8(accessibleName));
    }
    for (QAbstractButton *button : findChildren<QAbstractButton *>()) {
        if (button->accessibleName().isEmpty() && !button->text().isEmpty())
            button->setAccessibleName(button->text().remove(u'&'));
    }
    for (const auto &[labelName, boxName] : LabelledBoxes) {
        auto *label = findChild<QLabel *>(QString::fromLatin1(labelName));
        auto *box = findChild<QComboBox *>(QString::fromLatin1(boxName));
        if (label && box)
            label->setBuddy(box);
    }
    for (QSplitter *splitter : findChildren<QSplitter *>()) {
        for (int i = 0; i < splitter->count(); ++i)
            splitter->handle(i)->setAccessibleName(QString::fromUtf8(SplitterHandleName));
    }
}

void KeptFileDialog::WidenColumns()
{
    auto *list = findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!list)
        return;
    QHeaderView *header = list->header();
    const QFontMetrics font = list->fontMetrics();
    for (int column = 0; column < header->count(); ++column) {
        const int wanted = std::max(header->sectionSizeHint(column),
                                    font.horizontalAdvance(WidestText(column)) + CellPadding);
        if (header->sectionSize(column) < wanted)
            header->resizeSection(column, wanted);
    }
}

void KeptFileDialog::showEvent(QShowEvent *event)
{
    QFileDialog::showEvent(event);
    ShowEveryColumn();
}

void KeptFileDialog::ShowEveryColumn()
{
    auto *list = findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!list || !list->isVisible() || !layout())
        return;
    // The list takes what width the dialog's layout leaves it, known only once it is laid out to be
    // shown: the dialog is widened until the list's columns fit, but no wider than the screen.
    const int columns = list->header()->length() + list->verticalScrollBar()->sizeHint().width();
    // A dialog that may not be resized stays as wide as it is.
    const int widest = std::min(screen() ? screen()->availableGeometry().width() : width(), maximumWidth());
    for (int tries = 0; tries < 3; ++tries) {
        const int shortBy = columns - list->viewport()->width();
        if (shortBy <= 0)
            return;
        if (width() >= widest) {
            // On a narrow screen the name column gives up what is missing, down to a readable width:
            // a long name is shortened with an ellipsis, a missing column would say nothing at all.
            QHeaderView *header = list->header();
            const int readable = list->fontMetrics().averageCharWidth() * NameColumnLeastCharacters;
            header->resizeSection(
                FileListModel::NameColumn,
                std::max(readable, header->sectionSize(FileListModel::NameColumn) - shortBy));
            return;
        }
        const int widened = std::min(width() + shortBy, widest);
        // Widened on both sides, so it stays centred over the window it was centred over.
        setGeometry(x() - (widened - width()) / 2, y(), widened, height());
        layout()->activate();
    }
}

void KeptFileDialog::HideCompletionLists()
{
    // A name accepted while its completion list was showing leaves that list open, as a popup of a
    // hidden window; while it is open the application takes no window's activation, so the window
    // below would never get the keys again. A dialog built for one opening took it along when it went.
    for (QCompleter *completer : findChildren<QCompleter *>()) {
        if (QAbstractItemView *list = completer->popup(); list && list->isVisible())
            list->hide();
    }
}

int KeptFileDialog::ExecuteModal()
{
    const ActiveWindowReturn giveBack;
    setWindowModality(Qt::ApplicationModal);
    // Whoever set the dialog up may have added parts of their own since it was made.
    NameEveryPart();
    const int result = exec();
    HideCompletionLists();
    return result;
}

} // namespace toolkit
