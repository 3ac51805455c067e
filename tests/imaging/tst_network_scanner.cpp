// Scanners shared over the network reach Parvela through SANE's net backend, like local ones: private
// saned servers started here serve SANE's test backend, each on a loopback address of its own.

#include "ScanningWindowTest.h"

#include "ScanError.h"
#include "ScanSession.h"
#include "ScanSettings.h"

#include "DialogDriver.h"
#include "ModalWatcher.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// The net backend of Debian 12 takes no port in a host's name: it always asks for the sane-port
// service (6566). A free port is had by a free address instead, from 127.0.0.0/8, all of which is
// this machine.
constexpr quint16 SanePort = 6566;

bool PortIsFree(const QString &address, bool connectOnly)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(SanePort);
    inet_pton(AF_INET, address.toLatin1().constData(), &where.sin_addr);
    const bool result = connectOnly ? connect(fd, reinterpret_cast<sockaddr *>(&where), sizeof where) == 0
                                    : bind(fd, reinterpret_cast<sockaddr *>(&where), sizeof where) == 0;
    close(fd);
    return result;
}

QString WriteSaneConfig(const QString &folder, const QStringList &options)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral(SANE_CONFIG_SCRIPT), options + QStringList{folder});
    if (!script.waitForFinished(60000) || script.exitCode() != 0)
        return QStringLiteral("sane-config.sh: ") + QString::fromLocal8Bit(script.readAll());
    return {};
}

// A saned of the test's own, serving the test backend with the given test.conf lines. It runs in a
// process group of its own, since it serves each client from a child process.
class PrivateSaned
{
  public:
    PrivateSaned(const QString &folder, const QStringList &settings)
    {
        QStringList options{QStringLiteral("--only-test")};
        for (const QString &line : settings)
            options += QStringList{QStringLiteral("--set"), line};
        if (!(m_failure = WriteSaneConfig(folder, options)).isEmpty())
            return;
        QFile access(folder + QStringLiteral("/saned.conf"));
        if (!access.open(QIODevice::WriteOnly) || access.write("127.0.0.0/8\n") < 0) {
            m_failure = QStringLiteral("cannot write saned.conf");
            return;
        }
        access.close();
        for (int attempt = 0; attempt < 50 && m_address.isEmpty(); ++attempt) {
            auto *random = QRandomGenerator::global();
            const QString address = QStringLiteral("127.%1.%2.%3")
                                        .arg(random->bounded(1, 255))
                                        .arg(random->bounded(0, 256))
                                        .arg(random->bounded(1, 255));
            if (PortIsFree(address, false))
                m_address = address;
        }
        if (m_address.isEmpty()) {
            m_failure = QStringLiteral("no free loopback address for saned");
            return;
        }
        QString saned = QStandardPaths::findExecutable(QStringLiteral("saned"));
        if (saned.isEmpty())
            saned = QStandardPaths::findExecutable(QStringLiteral("saned"), {QStringLiteral("/usr/sbin")});
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SANE_CONFIG_DIR"), folder);
        m_process.setProcessEnvironment(environment);
        m_process.setChildProcessModifier([] { setsid(); });
        m_process.setStandardOutputFile(folder + QStringLiteral("/saned.log"));
        m_process.setStandardErrorFile(folder + QStringLiteral("/saned.log"), QIODevice::Append);
        m_process.start(saned, {QStringLiteral("-l"), QStringLiteral("-e"), QStringLiteral("-d"),
                                QStringLiteral("1"), QStringLiteral("-b"), m_address, QStringLiteral("-p"),
                                QString::number(SanePort)});
        if (!m_process.waitForStarted()) {
            m_failure = QStringLiteral("saned did not start: ") + m_process.errorString();
            return;
        }
        if (!QTest::qWaitFor(
                [this] { return PortIsFree(m_address, true) || m_process.state() != QProcess::Running; },
                10000) ||
            m_process.state() != QProcess::Running)
            m_failure =
                QStringLiteral("saned is not listening on %1; see %2/saned.log").arg(m_address, folder);
    }
    ~PrivateSaned() { Kill(); }
    PrivateSaned(const PrivateSaned &) = delete;
    PrivateSaned &operator=(const PrivateSaned &) = delete;

    const QString &Failure() const { return m_failure; }
    const QString &Address() const { return m_address; }
    QString Device() const { return QStringLiteral("net:%1:test:0").arg(m_address); }

    // The server and the child serving a client vanish at once, as a machine that is switched off.
    void Kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(-static_cast<pid_t>(m_process.processId()), SIGKILL);
        m_process.waitForFinished();
    }

  private:
    QProcess m_process;
    QString m_address;
    QString m_failure;
};

QByteArray Digest(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : QByteArray();
}

} // namespace

class NetworkScannerTest : public ScanningWindowTest
{
    Q_OBJECT
    QTemporaryDir m_temp;
    std::unique_ptr<PrivateSaned> m_server;
    std::unique_ptr<PrivateSaned> m_slowServer;

  private slots:
    void initTestCase()
    {
        QVERIFY(m_temp.isValid());
        qputenv("XDG_CONFIG_HOME", m_temp.filePath(QStringLiteral("config")).toUtf8());
        m_server = std::make_unique<PrivateSaned>(m_temp.filePath(QStringLiteral("server")), QStringList{});
        QVERIFY2(m_server->Failure().isEmpty(), qPrintable(m_server->Failure()));
        // A page takes half a minute from this one, so it can vanish half-way.
        m_slowServer = std::make_unique<PrivateSaned>(
            m_temp.filePath(QStringLiteral("slow-server")),
            QStringList{QStringLiteral("read-limit true"), QStringLiteral("read-limit-size 1000"),
                        QStringLiteral("read-delay true"), QStringLiteral("read-delay-duration 100000")});
        QVERIFY2(m_slowServer->Failure().isEmpty(), qPrintable(m_slowServer->Failure()));

        // This program's SANE: the local virtual scanner, and the net backend asking both servers.
        // SANE reads its folder once per process, before the window's controls first ask it.
        const QString client = m_temp.filePath(QStringLiteral("client"));
        const QString failure = WriteSaneConfig(
            client, {QStringLiteral("--only-test"), QStringLiteral("--backend"), QStringLiteral("net")});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QFile hosts(client + QStringLiteral("/net.conf"));
        QVERIFY(hosts.open(QIODevice::WriteOnly));
        hosts.write(QStringLiteral("connect_timeout = 10\n%1\n%2\n")
                        .arg(m_server->Address(), m_slowServer->Address())
                        .toLatin1());
        hosts.close();
        qputenv("SANE_CONFIG_DIR", client.toUtf8());
    }
    void init() { OpenWindow(); }
    void cleanup() { CloseWindow(); }

    // F1's list holds the shared scanners beside the local one, described the same way, and one of
    // them is chosen as a local one is.
    void theScannerDialogListsNetworkScannersLikeLocalOnes()
    {
        scan::ScanSettings().Save(scan::ScanSettings::DefaultPath());
        QStringList local, shared, slow;
        const auto row = [](QTreeWidget *devices, const QString &name) {
            const QList<QTreeWidgetItem *> found =
                devices->findItems(name, Qt::MatchExactly, DeviceNameColumn);
            if (found.isEmpty())
                return QStringList{};
            return QStringList{found.front()->text(0), found.front()->text(1), found.front()->text(2)};
        };
        // A missing row is reported after the dialog closes.
        const DialogWatch choose = ChooseInSourceDialog(m_server->Device(), [&](QTreeWidget *devices) {
            local = row(devices, QStringLiteral("test:0"));
            shared = row(devices, m_server->Device());
            slow = row(devices, m_slowServer->Device());
            return !local.isEmpty() && !shared.isEmpty() && !slow.isEmpty();
        });
        ModalWatcher errors;
        Press(Qt::Key_F1);
        QVERIFY(choose.Acted());
        QCOMPARE(errors.Seen().size(), 0);
        QVERIFY2(!local.isEmpty(), "the local virtual scanner is not listed");
        QCOMPARE(shared.mid(0, 2), local.mid(0, 2));
        QCOMPARE(slow.mid(0, 2), local.mid(0, 2));
        QCOMPARE(scan::ScanSettings::Load(scan::ScanSettings::DefaultPath()).deviceName, m_server->Device());
    }

    // The same virtual scanner, once here and once across the network: the same working file.
    void aNetworkScannerScansLikeALocalOne_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("grey") << int(scan::ColorMode::Gray);
        QTest::newRow("colour") << int(scan::ColorMode::Color);
        QTest::newRow("lineart") << int(scan::ColorMode::Lineart);
    }
    void aNetworkScannerScansLikeALocalOne()
    {
        QFETCH(int, mode);
        ModalWatcher errors;
        ChooseDevice(QStringLiteral("test:0"), scan::ColorMode(mode));
        Press(Qt::Key_F2);
        const QByteArray local = Digest(workingFile);
        QVERIFY(!local.isEmpty());
        ChooseDevice(m_server->Device(), scan::ColorMode(mode));
        Press(Qt::Key_F2);
        QCOMPARE(errors.Seen().size(), 0);
        QCOMPARE(ScanFileName, workingFile);
        QCOMPARE(Digest(workingFile), local);
    }

    // The server goes away half-way through the page: the scan control says so, no part of the
    // page is left behind, and the program scans on from the scanner that is still there.
    void aNetworkScannerThatVanishesMidPageGetsTheControlsMessage()
    {
        const QStringList before = QDir(QCoreApplication::applicationDirPath()).entryList(QDir::Files);
        ChooseDevice(m_slowServer->Device(), scan::ColorMode::Gray);
        QElapsedTimer scanning;
        QTimer vanish;
        QObject::connect(&vanish, &QTimer::timeout, [&] {
            QWidget *progress = QApplication::activeModalWidget();
            if (!progress || !progress->inherits("scan::ScanProgressDialog"))
                return;
            if (!scanning.isValid())
                scanning.start();
            else if (scanning.elapsed() > 1000)
                m_slowServer->Kill();
        });
        vanish.start(100);
        ModalWatcher boxes;
        QElapsedTimer f2;
        f2.start();
        Press(Qt::Key_F2);
        vanish.stop();
        QVERIFY2(scanning.isValid(), "the scan never showed its progress");
        QCOMPARE(boxes.Seen().size(), 1);
        const QString message = boxes.Seen()[0].text;
        QVERIFY2(message.contains(QStringLiteral("停止傳送資料")) &&
                     message.contains(scan::ScanError::TextFor(SANE_STATUS_IO_ERROR)),
                 qPrintable(message));
        QVERIFY(f2.elapsed() < 1000 + scan::ScanSession::kSilenceLimit.count() + 20000);
        QVERIFY(!QFile::exists(workingFile));
        QCOMPARE(QDir(QCoreApplication::applicationDirPath()).entryList(QDir::Files), before);

        ModalWatcher errors;
        ChooseDevice(m_server->Device(), scan::ColorMode::Gray);
        Press(Qt::Key_F2);
        QCOMPARE(errors.Seen().size(), 0);
        QVERIFY(QFileInfo(workingFile).size() > 0);
    }
};

QTEST_MAIN(NetworkScannerTest)
#include "tst_network_scanner.moc"
