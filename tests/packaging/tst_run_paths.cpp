// The programs and controls this tree builds look for libraries only where the system keeps them: a
// library planted in the folder the user starts from is never loaded.

#include "RunPaths.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class RunPathsTest : public QObject
{
    Q_OBJECT

  private slots:
    void nothingBuiltCarriesARunPath()
    {
        const QStringList faults = RunPathFaults(QStringLiteral(PARVELA_BUILD_TREE));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void aLibraryInTheStartingFolderIsNotLoaded()
    {
        const QString program = QStringLiteral(PARVELA_PROGRAM);
        const QString library = QStringLiteral("libQt6Core.so.6");
        QTemporaryDir elsewhere;
        QTemporaryDir planted;
        QVERIFY(elsewhere.isValid() && planted.isValid());
        QString output;
        const QString system = LoadedFrom(program, library, elsewhere.path(), output);
        QVERIFY2(system.startsWith(QLatin1Char('/')), qPrintable(output));
        // A real copy of the library, so that the loader would take it if it looked there.
        QVERIFY(QFile::copy(system, planted.filePath(library)));
        QCOMPARE(LoadedFrom(program, library, planted.path(), output), system);
    }
};

QTEST_GUILESS_MAIN(RunPathsTest)
#include "tst_run_paths.moc"
