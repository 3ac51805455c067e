// The floor for start-up: a Qt program that shows what the main window first shows (a maximised window,
// six buttons in a bar with the same texts and fonts, a status line) and does nothing else.
#include <QApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Parvela"));
    window.setFont(QFont(QStringLiteral("Liberation Sans"), 11));
    auto *bar = new QWidget;
    auto *row = new QHBoxLayout(bar);
    const QFont buttonFont(QStringLiteral("Liberation Mono"), 15);
    for (const char *text : {"(F1)選擇", "(F2)掃描", "(F3)反向", "(F4)旋轉", "(F5)列印", "(F6)存檔"}) {
        auto *button = new QPushButton(QString::fromUtf8(text));
        button->setFont(buttonFont);
        row->addWidget(button);
    }
    row->addStretch();
    window.setCentralWidget(bar);
    window.statusBar()->showMessage(QStringLiteral("預設印表機"));
    window.showMaximized();
    return QApplication::exec();
}
