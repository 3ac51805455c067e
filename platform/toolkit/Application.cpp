#include "Application.h"

#include "ContainerAccessible.h"
#include "Error.h"
#include "ErrorBox.h"

#include <QFileInfo>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>
#include <QWidget>

#include <cxxabi.h>
#include <typeinfo>

namespace toolkit
{
namespace
{

// The window description names the fonts of the desktop it was drawn on; these are the closest
// metric-compatible families Debian ships. Courier New already maps to Liberation Mono in fontconfig.
void InstallFontSubstitutes()
{
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
}

QString KindOf(const std::exception &error)
{
    const char *mangled = typeid(error).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                      std::free);
    return QString::fromUtf8(status == 0 && demangled ? demangled.get() : mangled);
}

// The program speaks Traditional Chinese whatever the desktop's language, and so do the standard
// buttons and dialogs that Qt draws for it.
void InstallQtTranslation(QApplication &app)
{
    auto *translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_zh_TW"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
}

} // namespace

Application::Application(int &argc, char **argv) : m_app(argc, argv)
{
    InstallFontSubstitutes();
    InstallQtTranslation(m_app);
    ContainerAccessible::Register();
}

Application::~Application() = default;

void Application::SetTitle(const QString &title)
{
    // Not Qt's display name: the window system would append that to every other window's caption.
    QCoreApplication::setApplicationName(title);
}

void Application::SetDesktopEntry(const QString &desktopId)
{
    QGuiApplication::setDesktopFileName(desktopId);
}

QString Application::Title() const
{
    return QCoreApplication::applicationName();
}

int Application::Run(QWidget *mainWindow)
{
    if (m_failed || !mainWindow)
        return 1;
    mainWindow->showMaximized();
    return QApplication::exec();
}

void Application::ShowFatalError(const std::exception &error)
{
    m_failed = true;
    const auto *toolkitError = dynamic_cast<const Error *>(&error);
    const QString text =
        FatalErrorText(KindOf(error), QFileInfo(QApplication::applicationFilePath()).fileName(),
                       toolkitError ? toolkitError->Address() : nullptr, QString::fromUtf8(error.what()));
    ShowErrorBox(nullptr, QStringLiteral("Application Error"), text);
}

void RunHandler(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const std::exception &error) {
        ShowException(error);
    }
}

void ShowException(const std::exception &error)
{
    ShowErrorBox(QApplication::activeWindow(), QCoreApplication::applicationName(),
                 ErrorBoxText(QString::fromUtf8(error.what())));
}

} // namespace toolkit
