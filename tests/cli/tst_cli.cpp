// The program run from a shell or a script: the real telmorax executable as a child process with
// no display, against a real OpenArena server and a silent socket on 127.0.0.1.
#include "LossyRelay.h"
#include "OpenArenaServer.h"
#include "TestEnv.h"

#include "console/ColourCodes.h"
#include "console/RconDatagram.h"
#include "settings/ProgramInfo.h"

#include <QDir>
#include <QNetworkDatagram>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

namespace {
struct Run {
    int status = -1;
    QString out;
    QString err;
};

}

class CliTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;  // the child's home and XDG folders: nothing may be written there
    QByteArray m_seen;     // everything the children printed, and their argument lists
    QHash<QString, QString> m_env;  // set in the children's environment too

    // Standard input is a pipe, not a terminal: nothing is asked for.
    Run run(const QStringList& arguments, const QString& password = QString(), const std::function<void()>& meanwhile = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "TELMORAX_PASSWORD"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        if (!password.isEmpty())
            env.insert(QStringLiteral("TELMORAX_PASSWORD"), password);
        for (auto it = m_env.cbegin(); it != m_env.cend(); ++it)
            env.insert(it.key(), it.value());
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/telmorax"), arguments);
        Run r;
        if (!p.waitForStarted())
            return r;
        m_seen += ReadFile(QStringLiteral("/proc/%1/cmdline").arg(p.processId()));  // as the process list shows it
        if (meanwhile)
            meanwhile();
        p.waitForFinished(60000);
        const QByteArray out = p.readAllStandardOutput(), err = p.readAllStandardError();
        m_seen += out + err;
        r = {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(out), QString::fromUtf8(err)};
        return r;
    }

private slots:
    void answersWithoutADisplayAndRefusesBadArguments()
    {
        const Run help = run({QStringLiteral("--help")});
        QCOMPARE(help.status, 0);
        for (const char* option : {"--send <COMMAND>", "--group <NAME>", "--all", "--list", "--wait", "--password-file", "--log", "--color", "--database <URL>", "HOST[:PORT]"})
            QVERIFY2(help.out.contains(QLatin1String(option)), option);
        QVERIFY(help.out.contains(QStringLiteral("4 no answer; a command with an effect may have run")) && help.out.contains(QStringLiteral("6 an answer came incomplete")));
        const Run version = run({QStringLiteral("--version")});
        QCOMPARE(version.status, 0);
        QCOMPARE(version.out, QStringLiteral("telmorax %1.%2.%3\n").arg(ProgramInfo::VersionMajor).arg(ProgramInfo::VersionMinor).arg(ProgramInfo::VersionRevision));

        const QList<QStringList> wrong = {{QStringLiteral("--bogus")}, {QStringLiteral("--send"), QStringLiteral("status")},
            {QStringLiteral("--send"), QStringLiteral("status"), QStringLiteral("--wait"), QStringLiteral("soon"), QStringLiteral("localhost")},
            {QStringLiteral("localhost:70000")}, {QStringLiteral("--log"), QStringLiteral("x.log"), QStringLiteral("localhost")},
            // The saved servers: a group or all, not both, nor with a server named or a password file.
            {QStringLiteral("--group"), QStringLiteral("a")}, {QStringLiteral("--send"), QStringLiteral("x"), QStringLiteral("--group"), QStringLiteral("a"), QStringLiteral("--all")},
            {QStringLiteral("--send"), QStringLiteral("x"), QStringLiteral("--all"), QStringLiteral("localhost")},
            {QStringLiteral("--send"), QStringLiteral("x"), QStringLiteral("--all"), QStringLiteral("--password-file"), QStringLiteral("f")},
            {QStringLiteral("--list"), QStringLiteral("--all")},
            // --window names one of two windows, and only where there is a window.
            {QStringLiteral("--window"), QStringLiteral("bans")},
            {QStringLiteral("--window"), QStringLiteral("servers"), QStringLiteral("--send"), QStringLiteral("x"), QStringLiteral("localhost")},
            // A team database's URL that does not read: said before anything opens.
            {QStringLiteral("--database"), QStringLiteral("postgresql://alice@127.0.0.1:99999/team"), QStringLiteral("--lookup"), QStringLiteral("x")}};
        for (const QStringList& arguments : wrong) {
            const Run r = run(arguments);
            QCOMPARE(r.status, 2);
            QVERIFY2(r.err.startsWith(QStringLiteral("telmorax: ")) && r.err.count(QLatin1Char('\n')) == 2
                    && r.err.endsWith(QStringLiteral("\nTry 'telmorax --help'.\n")), qPrintable(r.err));
            QVERIFY(r.out.isEmpty());
        }

        // A server that never answers: nothing is sent without a password; with one, the engine
        // is asked (out of band, no password) and the window's own request goes out, and after
        // three seconds of silence the status says so.
        QUdpSocket silent;
        QVERIFY(silent.bind(QHostAddress::LocalHost, 0));
        const QStringList send = {QStringLiteral("--send"), QStringLiteral("status"), QStringLiteral("127.0.0.1:%1").arg(silent.localPort())};
        const Run none = run(send);
        QCOMPARE(none.status, 2);
        QVERIFY2(none.err.contains(QStringLiteral("no rcon password")), qPrintable(none.err));
        QVERIFY(!silent.hasPendingDatagrams());
        const Run unanswered = run(send, QStringLiteral("quiet pass"));
        QCOMPARE(unanswered.status, 4);
        QVERIFY2(unanswered.err.contains(QStringLiteral("no answer from 127.0.0.1:%1 to `status` after 3 tries").arg(silent.localPort())), qPrintable(unanswered.err));
        QVERIFY(silent.receiveDatagram().data().startsWith("\xff\xff\xff\xffgetstatus "));
        for (int i = 0; i < 3; ++i)  // a read, asked again
            QCOMPARE(silent.receiveDatagram().data(), BuildRequest(QStringLiteral("quiet pass"), QStringLiteral("status")));
        QVERIFY(!silent.hasPendingDatagrams());

        // Now it answers: a colour code cut between two datagrams, the chat separator after a
        // name, drawn as nothing, and a terminal control sequence, which is shown, not obeyed.
        const Run answered = run({QStringLiteral("--send"), QStringLiteral("echo"), send.last(), QStringLiteral("--color=always")}, QStringLiteral("quiet pass"), [&] {
            QNetworkDatagram rcon;  // the engine query first
            while (!rcon.data().startsWith("\xff\xff\xff\xffrcon ") && (silent.hasPendingDatagrams() || silent.waitForReadyRead(5000)))
                rcon = silent.receiveDatagram();
            silent.writeDatagram(rcon.makeReply(QByteArray("\xff\xff\xff\xffprint\nA^")));
            silent.writeDatagram(rcon.makeReply(QByteArray("\xff\xff\xff\xffprint\n1red\x19\x1b[2J\n")));
        });
        QCOMPARE(answered.status, 0);
        QCOMPARE(answered.out, QStringLiteral("A\x1b[31mred?[2J\x1b[0m\n"));
    }

    void sendsToARealServer()
    {
        const QString password = QStringLiteral("cli-%1").arg(QRandomGenerator::global()->generate());
        OpenArenaServer server(password);
        QVERIFY2(server.start(), qPrintable(server.errorText()));
        server.rcon(QStringLiteral("addbot Sarge 2"));
        QVERIFY(server.waitForOutput(QStringLiteral("Sarge")));
        const QString target = QStringLiteral("127.0.0.1:%1").arg(server.port());
        const QString defaultLog = QCoreApplication::applicationDirPath() + QStringLiteral("/telmorax.log");
        const qint64 defaultLogSize = QFileInfo(defaultLog).size();

        QTemporaryDir files;
        const QString passwordFile = files.filePath(QStringLiteral("password"));
        QFile f(passwordFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(password.toLatin1() + "\nsecond line\n");
        f.close();
        const Run status = run({QStringLiteral("--send"), QStringLiteral("status"), QStringLiteral("--password-file"), passwordFile, target});
        QCOMPARE(status.status, 0);
        QVERIFY2(status.out.startsWith(QStringLiteral("map: oa_dm1\ncl score ping name")), qPrintable(status.out));
        // The player's row, the "^7" before its address removed: no terminal, no colours.
        QVERIFY2(status.out.contains(QRegularExpression(QStringLiteral("\n +\\d+ +-?\\d+ +\\d+ Sarge +bot +\\d+ *\n"))), qPrintable(status.out));

        // A long answer: every datagram, in order, as the server sends it to anyone.
        const QByteArray cvarlist = server.rcon(QStringLiteral("cvarlist"));
        QVERIFY(cvarlist.count('\n') > 100);
        const QString cvarLog = files.filePath(QStringLiteral("cvarlist.log"));
        const Run all = run({QStringLiteral("--send"), QStringLiteral("cvarlist"), QStringLiteral("--log"), cvarLog, target}, password);
        QCOMPARE(all.status, 0);
        QCOMPARE(all.out, ColourCodes::Strip(QString::fromLatin1(cvarlist)));
        m_seen.replace(all.out.toUtf8(), QByteArray());  // the server's list names its rconpassword
        // The log, its owner's alone, has the list with the password's value masked.
        QVERIFY(all.out.contains(QStringLiteral(" rconpassword \"%1\"\n").arg(password)));
        QCOMPARE(QString::fromLatin1(ReadFile(cvarLog)).section(QStringLiteral("\r\n"), 1),
            QString::fromLatin1(cvarlist).replace(QLatin1Char('\n'), QStringLiteral("\r\n")).replace(password, QStringLiteral("********")) + QStringLiteral("\r\n"));
        QCOMPARE(FileMode(cvarLog), 0600);

        // Two commands in order, in the terminal's colours, and logged as the window logs.
        const QString log = files.filePath(QStringLiteral("rcon.log"));
        const Run said = run({QStringLiteral("--send"), QStringLiteral("say ^1first"), QStringLiteral("--send"), QStringLiteral("say ^2second ^7x"),
            QStringLiteral("--color=always"), QStringLiteral("--log"), log, target}, password);
        QCOMPARE(said.status, 0);
        QCOMPARE(said.out, QStringLiteral("console: \x1b[31mfirst\x1b[0m\nconsole: \x1b[32msecond \x1b[39mx\x1b[0m\n"));
        const QString logged = QString::fromLatin1(ReadFile(log));
        QVERIFY2(QRegularExpression(QStringLiteral("^[^\r\n]+ : say \\^1first\r\nconsole: \\^1first\r\n\r\n"
                                                   "[^\r\n]+ : say \\^2second \\^7x\r\nconsole: \\^2second \\^7x\r\n\r\n$"))
                     .match(logged).hasMatch(), qPrintable(logged));

        const Run refused = run({QStringLiteral("--send"), QStringLiteral("status"), target}, QStringLiteral("not it"));
        QCOMPARE(refused.status, 3);
        QCOMPARE(refused.out, QStringLiteral("Bad rconpassword.\n"));
        const Run nobody = run({QStringLiteral("--send"), QStringLiteral("status"), QStringLiteral("127.0.0.1:%1").arg(FreeUdpPort())}, password);
        QCOMPARE(nobody.status, 5);
        QVERIFY2(nobody.err.contains(QStringLiteral("Connection refused")), qPrintable(nobody.err));

        // The password: in no output, no argument list, no file written; no settings, history or
        // log of the program's own touched: only the memory of what was seen and sent is kept,
        // without the password.
        QVERIFY(!m_seen.contains(password.toLatin1()));
        QVERIFY(!logged.contains(password));
        QCOMPARE(QDir(m_home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{QStringLiteral("data")});
        const QDir memory(m_home.filePath(QStringLiteral("data/Quillhaven/telmorax")));
        QCOMPARE(memory.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{QStringLiteral("memory.sqlite")});
        const QByteArray kept = ReadFile(memory.filePath(QStringLiteral("memory.sqlite")));
        QVERIFY(kept.contains("say ^2second ^7x") && kept.contains("Sarge") == false && !kept.contains(password.toLatin1()));
        QCOMPARE(QFileInfo(defaultLog).size(), defaultLogSize);
    }

    // More commands than the server takes at once: paced by its request limit, none lost.
    // Where the memory lives: --database over TELMORAX_DATABASE over the setting, "local" for
    // the file. Each team database here refuses the connection: said, with status 2.
    void chosenDatabase()
    {
        auto refusing = [] {
            QTcpServer s;
            s.listen(QHostAddress::LocalHost);
            return s.serverPort();
        };
        const int option = refusing(), variable = refusing(), setting = refusing();
        auto url = [](int port) { return QStringLiteral("postgresql://alice@127.0.0.1:%1/team").arg(port); };
        {
            QSettings file(m_home.filePath(QStringLiteral("config/Quillhaven/Quillhaven.ini")), QSettings::IniFormat);
            file.setValue(QStringLiteral("telmorax/Settings/TeamDatabase"), url(setting));
        }
        const QStringList lookup = {QStringLiteral("--lookup"), QStringLiteral("Sarge")};
        auto refusedAt = [&](const QStringList& arguments, int port) {
            const Run r = run(arguments);
            const QString said = QStringLiteral("The team database alice@127.0.0.1:%1/team cannot be reached (").arg(port);
            return r.status == 2 && r.err.contains(said) && r.err.contains(QStringLiteral("refused")) && r.out.isEmpty() ? QString() : r.err;
        };
        QCOMPARE(refusedAt(lookup, setting), QString());
        m_env.insert(QStringLiteral("TELMORAX_DATABASE"), QString());  // empty: as if not set
        QCOMPARE(refusedAt({QStringLiteral("--journal")}, setting), QString());
        m_env.insert(QStringLiteral("TELMORAX_DATABASE"), url(variable));
        QCOMPARE(refusedAt(lookup, variable), QString());
        QCOMPARE(refusedAt(QStringList{QStringLiteral("--journal"), QStringLiteral("--database"), url(option)}, option), QString());
        // The local file, whatever the others say.
        for (const QStringList& local : {lookup + QStringList{QStringLiteral("--database"), QStringLiteral("local")},
                 lookup + QStringList{QStringLiteral("--database=")}}) {
            const Run r = run(local);
            QVERIFY2(r.status == 0 && r.out.startsWith(QStringLiteral("name\t")), qPrintable(r.err));
        }
        m_env.insert(QStringLiteral("TELMORAX_DATABASE"), QStringLiteral("local"));
        QCOMPARE(run(lookup).status, 0);
        // A URL with a password in the variable: refused, the password repeated nowhere.
        m_env.insert(QStringLiteral("TELMORAX_DATABASE"), QStringLiteral("postgresql://alice:db-secret-7@127.0.0.1/team"));
        const Run withPassword = run(lookup);
        QCOMPARE(withPassword.status, 2);
        QVERIFY2(withPassword.err.startsWith(QStringLiteral("telmorax: TELMORAX_DATABASE: The database URL holds a password")), qPrintable(withPassword.err));
        QVERIFY(!m_seen.contains("db-secret-7"));
        m_env.clear();
        QSettings(m_home.filePath(QStringLiteral("config/Quillhaven/Quillhaven.ini")), QSettings::IniFormat).remove(QStringLiteral("telmorax/Settings/TeamDatabase"));
    }

    void manyCommandsAllAnswered()
    {
        OpenArenaServer server(QStringLiteral("many-pw"));
        QVERIFY2(server.start(), qPrintable(server.errorText()));
        QStringList arguments = {QStringLiteral("--wait"), QStringLiteral("0.2"), QStringLiteral("127.0.0.1:%1").arg(server.port())};
        QString answers;
        for (int i = 1; i <= 15; ++i) {
            arguments << QStringLiteral("--send") << QStringLiteral("echo n%1").arg(i);
            answers += QStringLiteral("n%1\n").arg(i);
        }
        const Run r = run(arguments, server.password());
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, answers);
        QVERIFY(server.waitForOutput(QStringLiteral("echo n15\n")));
        QCOMPARE(server.output().count(QStringLiteral("Rcon from 127.0.0.1: echo n")), 15);
    }

    // A bad line between the program and a real server whose status comes in two datagrams:
    // a read is asked again and printed whole and in order, or said to be incomplete; a
    // command with an effect is never sent twice, and its lost answer is told as such.
    void readsAskedAgainWritesNeverOverABadLine()
    {
        OpenArenaServer server(QStringLiteral("lossy-pw"));
        server.set(QStringLiteral("sv_maxclients"), QStringLiteral("16"));
        QVERIFY2(server.start(), qPrintable(server.errorText()));
        QVERIFY(server.addBots(14));
        const auto whole = [](const QString& out) { return OpenArenaServer::IsWholeStatus(out, 14); };
        const auto through = [&](LossyRelay& relay, const QString& command, const QStringList& more = {}) {
            [&] { QVERIFY(relay.start()); }();
            return run(QStringList{QStringLiteral("--send"), command, QStringLiteral("127.0.0.1:%1").arg(relay.port())} + more, server.password());
        };
        const auto ran = [&](const QString& command) {
            QTest::qWait(500);  // what the server printed is read meanwhile
            return server.output().count(QStringLiteral("Rcon from 127.0.0.1: %1\n").arg(command));
        };

        LossyRelay lostRequest(server.port(), 1);  // the status request lost once: asked again
        lostRequest.toServer.dropFirstMatching = "rcon lossy-pw status";
        Run r = through(lostRequest, QStringLiteral("status"));
        QCOMPARE(r.status, 0);
        QVERIFY2(whole(r.out) && r.err.isEmpty(), qPrintable(r.out + r.err));
        QCOMPARE(lostRequest.lostToServer(), 1);

        LossyRelay swapped(server.port(), 2);  // the second datagram first: printed in order
        swapped.toClient.swapFirstTwo = true;
        r = through(swapped, QStringLiteral("status"));
        QCOMPARE(r.status, 0);
        QVERIFY2(whole(r.out) && r.err.isEmpty(), qPrintable(r.out + r.err));

        LossyRelay slow(server.port(), 3);  // 300 ± 250 ms each way, the default --wait: whole
        slow.toServer.delayMs = slow.toClient.delayMs = 300;
        slow.toServer.jitterMs = slow.toClient.jitterMs = 250;
        for (int i = 0; i < 3; ++i) {
            r = through(slow, QStringLiteral("status"));
            QCOMPARE(r.status, 0);
            QVERIFY2(whole(r.out), qPrintable(r.out + r.err));
            slow.stop();
        }
        // The quiet time follows the line: the datagrams of one answer up to 600 ms apart, a
        // round trip of at least 500 ms, and a --wait of 0.1 s: still whole.
        LossyRelay far(server.port(), 6);
        far.toServer.delayMs = 400;
        far.toClient.delayMs = 400;
        far.toClient.jitterMs = 300;
        for (int i = 0; i < 2; ++i) {
            r = through(far, QStringLiteral("status"), {QStringLiteral("--wait"), QStringLiteral("0.1")});
            QCOMPARE(r.status, 0);
            QVERIFY2(whole(r.out), qPrintable(r.out + r.err));
            far.stop();
        }

        LossyRelay secondLost(server.port(), 4);  // the second datagram lost on every try
        secondLost.toClient.dropNthOfAnswer = 2;
        const int statusRuns = ran(QStringLiteral("status"));
        r = through(secondLost, QStringLiteral("status"));
        QCOMPARE(r.status, 6);
        QVERIFY2(r.out.startsWith(QStringLiteral("map: oa_dm1\n")) && !whole(r.out), qPrintable(r.out));
        QCOMPARE(r.err, QStringLiteral("telmorax: the answer came incomplete: a datagram was lost on the way\n"));
        QCOMPARE(ran(QStringLiteral("status")), statusRuns + 2);  // asked once more, then told

        LossyRelay deaf(server.port(), 5);  // every answer lost: a read is asked three times...
        deaf.toClient.dropShare = 1;
        r = through(deaf, QStringLiteral("status"));
        QCOMPARE(r.status, 4);
        QCOMPARE(r.err, QStringLiteral("telmorax: no answer from 127.0.0.1:%1 to `status` after 3 tries\n").arg(deaf.port()));
        QCOMPARE(ran(QStringLiteral("status")), statusRuns + 5);
        deaf.stop();
        // ...and a command with an effect ran once, though nothing said so.
        r = through(deaf, QStringLiteral("say lossy once"));
        QCOMPARE(r.status, 4);
        QCOMPARE(r.err, QStringLiteral("telmorax: no answer from 127.0.0.1:%1 to `say lossy once`: it may or may not have run\n").arg(deaf.port()));
        QCOMPARE(ran(QStringLiteral("say lossy once")), 1);
    }
};

QTEST_GUILESS_MAIN(CliTest)
#include "tst_cli.moc"
