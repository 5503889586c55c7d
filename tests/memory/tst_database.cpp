// Where the memory lives: the team database's URL as an admin types it (odd and hostile
// ones too), and the Team Database dialog of the real window, with a real keyring and
// without one.
#include "KeyringSession.h"
#include "MainWindowControls.h"
#include "PostgresServer.h"
#include "TestEnv.h"

#include "memory/DatabaseTarget.h"
#include "memory/MemoryDatabase.h"
#include "memory/frmDatabase.h"
#include "settings/SettingsStore.h"
#include "ui/frmMain.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QtTest>

#include <functional>

namespace {
// A TCP port on 127.0.0.1 that nothing listens on: a connection there is refused at once.
int refusingPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return s.serverPort();
}

// The files under the test's settings and data folders that hold `text`.
QStringList filesHolding(const TestEnv& env, const QString& text)
{
    QStringList found;
    for (const QString& folder : {env.configHome(), qEnvironmentVariable("XDG_DATA_HOME")}) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text.toUtf8()))
                found << f.fileName();
        }
    }
    return found;
}

// Opens the Team Database dialog from the window's menu and lets `fill` work in it, while it
// is shown; false when no dialog came.
bool inDialog(frmMain& w, const std::function<void(frmDatabase*)>& fill)
{
    bool shown = false;
    QTimer::singleShot(0, &w, [&] {
        auto* dialog = qobject_cast<frmDatabase*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown = true;
        fill(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    w.findChild<QAction*>(QStringLiteral("mnuFileTeamDatabase"))->trigger();
    return shown;
}
}

class DatabaseTest : public QObject {
    Q_OBJECT
private slots:
    void readsUrlsOddAndHostile()
    {
        struct Good {
            QString url;
            QString user, host;
            int port;
            QString database;
            bool tlsOff, loopback;
            QString again;  // its own URL
        };
        const QList<Good> good = {
            {QStringLiteral("postgresql://alice@db.example.org:5433/team"), QStringLiteral("alice"), QStringLiteral("db.example.org"), 5433,
                QStringLiteral("team"), false, false, QStringLiteral("postgresql://alice@db.example.org:5433/team")},
            // No port: PostgreSQL's; a host name in lower case, as the keyring entry keys it.
            {QStringLiteral("  POSTGRES://Alice@DB.Example.ORG/team  "), QStringLiteral("Alice"), QStringLiteral("db.example.org"), 5432,
                QStringLiteral("team"), false, false, QStringLiteral("postgresql://Alice@db.example.org:5432/team")},
            {QStringLiteral("postgresql://bob@[2001:DB8:0::5]:6000/clan?sslmode=disable"), QStringLiteral("bob"), QStringLiteral("2001:db8::5"),
                6000, QStringLiteral("clan"), true, false, QStringLiteral("postgresql://bob@[2001:db8::5]:6000/clan?sslmode=disable")},
            {QStringLiteral("postgresql://x@[::1]/d?sslmode=require"), QStringLiteral("x"), QStringLiteral("::1"), 5432, QStringLiteral("d"), false,
                true, QStringLiteral("postgresql://x@[::1]:5432/d")},
            // Escapes: a space, a socket folder, a letter beyond ASCII, a slash in the name.
            {QStringLiteral("postgresql://ad%20min@%2Frun%2Fpg%3A1/t%C3%A9am%2Fx"), QStringLiteral("ad min"), QStringLiteral("/run/pg:1"),
                5432, QStringLiteral("t\u00e9am/x"), false, true, QStringLiteral("postgresql://ad%20min@%2Frun%2Fpg%3A1:5432/t%C3%A9am%2Fx")},
            // Quotes and semicolons are carried, each value quoted by the driver on its way to libpq.
            {QStringLiteral("postgresql://o'neil%3B@127.0.0.1/d%22b;drop%20table%20x"), QStringLiteral("o'neil;"), QStringLiteral("127.0.0.1"),
                5432, QStringLiteral("d\"b;drop table x"), false, true, QStringLiteral("postgresql://o%27neil%3B@127.0.0.1:5432/d%22b%3Bdrop%20table%20x")},
        };
        for (const Good& g : good) {
            QString problem;
            const std::optional<Memory::DatabaseTarget> t = Memory::ReadDatabaseUrl(g.url, &problem);
            QVERIFY2(t && t->team, qPrintable(g.url + QStringLiteral(": ") + problem));
            QCOMPARE(t->user, g.user);
            QCOMPARE(t->host, g.host);
            QCOMPARE(t->port, g.port);
            QCOMPARE(t->database, g.database);
            QCOMPARE(t->tlsOff, g.tlsOff);
            QCOMPARE(t->loopback(), g.loopback);
            QCOMPARE(t->tlsRequired(), !g.loopback && !g.tlsOff);
            QCOMPARE(t->url(), g.again);
            QCOMPARE(Memory::ReadDatabaseUrl(t->url(), &problem)->keyringKey(), t->keyringKey());
        }
        QCOMPARE(Memory::ReadDatabaseUrl(good.first().url, nullptr)->keyringKey(), QStringLiteral("database alice@db.example.org:5433/team"));
        for (const QString& local : {QString(), QStringLiteral("local"), QStringLiteral(" LOCAL ")}) {
            const std::optional<Memory::DatabaseTarget> t = Memory::ReadDatabaseUrl(local, nullptr);
            QVERIFY(t && !t->team && t->url().isEmpty());
        }

        // Refused, each with a line that says why; a password never repeated.
        const QString password = QStringLiteral("hunter2-db");
        const QList<std::pair<QString, QString>> bad = {
            {QStringLiteral("postgresql://alice:hunter2-db@db.example.org/team"), QStringLiteral("holds a password")},
            {QStringLiteral("postgresql://alice:hunter2-db@@db/team"), QStringLiteral("holds a password")},
            {QStringLiteral("postgresql://alice@db/team?password=hunter2-db"), QStringLiteral("holds a password")},
            {QStringLiteral("postgresql://alice@db/team?sslmode=verify-full"), QStringLiteral("PGSSLMODE=verify-full")},
            {QStringLiteral("postgresql://alice@db/team?sslmode=disable&sslmode=require"), QStringLiteral("once")},
            {QStringLiteral("postgresql://alice@db/team?host=evil.example"), QStringLiteral("option 'host' is not read")},
            {QStringLiteral("postgresql://alice@db/te\nam"), QStringLiteral("control character")},
            {QStringLiteral("postgresql://alice@db/te") + QChar(0) + QStringLiteral("am"), QStringLiteral("control character")},
            {QStringLiteral("postgresql://alice@db/te%00am"), QStringLiteral("The database in the database URL has a broken")},
            {QStringLiteral("postgresql://alice@db/te%0Aam"), QStringLiteral("The database in the database URL has a broken")},
            {QStringLiteral("postgresql://al%zzice@db/team"), QStringLiteral("The user in the database URL has a broken")},
            {QStringLiteral("postgresql://al%C3@db/team"), QStringLiteral("The user in the database URL has a broken")},
            {QStringLiteral("postgresql://al ice@db/team"), QStringLiteral("a space")},
            {QStringLiteral("postgresql://alice@db/team#x"), QStringLiteral("#")},
            {QStringLiteral("postgresql://alice@db:0/team"), QStringLiteral("1 to 65535")},
            {QStringLiteral("postgresql://alice@db:65536/team"), QStringLiteral("1 to 65535")},
            {QStringLiteral("postgresql://alice@db:/team"), QStringLiteral("1 to 65535")},
            {QStringLiteral("postgresql://alice@[::1]:/team"), QStringLiteral("1 to 65535")},
            {QStringLiteral("postgresql://alice@db:+54/team"), QStringLiteral("1 to 65535")},
            {QStringLiteral("postgresql://alice@2001:db8::5/team"), QStringLiteral("in brackets")},
            {QStringLiteral("postgresql://alice@[db.example.org]/team"), QStringLiteral("no IPv6 address")},
            {QStringLiteral("postgresql://alice@[::1/team"), QStringLiteral("no IPv6 address")},
            {QStringLiteral("postgresql://alice@db,evil.example/team"), QStringLiteral("no host name")},
            {QStringLiteral("postgresql://alice@db%27%3B/team"), QStringLiteral("no host name")},
            {QStringLiteral("postgresql://alice@%2Frun,%2Ftmp/team"), QStringLiteral("holds a comma")},
            {QStringLiteral("postgresql://@db/team"), QStringLiteral("names no user")},
            {QStringLiteral("postgresql://db/team"), QStringLiteral("names no user")},
            {QStringLiteral("postgresql://alice@/team"), QStringLiteral("names no host")},
            {QStringLiteral("postgresql://alice@db"), QStringLiteral("names no database")},
            {QStringLiteral("postgresql://alice@db/"), QStringLiteral("names no database")},
            {QStringLiteral("postgresql://alice@db/") + QString(64, QLatin1Char('d')), QStringLiteral("longer than 63 bytes")},
            {QStringLiteral("postgresql://") + QString(32, QChar(0x00e9)) + QStringLiteral("@db/team"), QStringLiteral("longer than 63 bytes")},
            {QStringLiteral("postgresql://alice@%2F") + QString(92, QLatin1Char('s')) + QStringLiteral("/team"), QStringLiteral("longer than 92 bytes")},
            {QStringLiteral("postgresql://alice@db/") + QString(10240, QLatin1Char('d')), QStringLiteral("longer than 2048 characters")},
            {QStringLiteral("mysql://alice@db/team"), QStringLiteral("such as postgresql://USER@HOST:PORT/DATABASE")},
            {QStringLiteral("db.example.org"), QStringLiteral("such as postgresql://USER@HOST:PORT/DATABASE")},
        };
        for (const auto& [url, why] : bad) {
            QString problem;
            QVERIFY2(!Memory::ReadDatabaseUrl(url, &problem), qPrintable(url.left(80)));
            QVERIFY2(problem.contains(why) && !problem.contains(QLatin1Char('\n')), qPrintable(url.left(80) + QStringLiteral(": ") + problem));
            QVERIFY(!problem.contains(password));
        }
    }

    // The dialog of the real window: the URL in the settings, its password in the keyring (or,
    // without one, kept for the run), in no file either way; the memory switched to it.
    void dialogKeepsTheChoice()
    {
        TestEnv env;
        const bool withKeyring = InKeyringSession();
        const int port = refusingPort();
        const QString url = QStringLiteral("postgresql://alice@127.0.0.1:%1/team").arg(port);
        const QString key = QStringLiteral("database alice@127.0.0.1:%1/team").arg(port);
        const QString password = QStringLiteral("s3cret-team-pw");
        frmMain w;
        w.show();
        QStringList seen;
        QVERIFY(inDialog(w, [&](frmDatabase* d) {
            // The local file at first; the URL and password only for a team database.
            QVERIFY(d->optLocal->isChecked() && !d->txtUrl->isEnabled() && !d->txtPassword->isEnabled());
            QCOMPARE(d->txtPassword->echoMode(), QLineEdit::Password);
            d->optTeam->click();
            QVERIFY(d->txtUrl->isEnabled() && d->txtPassword->isEnabled());
            // A host that is not this computer: TLS, or off knowingly with a plain warning.
            QTest::keyClicks(d->txtUrl, QStringLiteral("postgresql://alice@db.example.org/team"));
            QVERIFY(d->lblTls->isVisibleTo(d) && d->chkTlsOff->isVisibleTo(d) && !d->chkTlsOff->isChecked());
            QCOMPARE(d->lblTls->text(), QStringLiteral("The connection to db.example.org is encrypted (TLS), as for every host that is not this computer: the server must offer TLS."));
            d->chkTlsOff->click();
            QVERIFY(d->lblTls->text().startsWith(QStringLiteral("Without TLS, anyone on the network between this computer and db.example.org can read")));
            // A URL with a password stays in the dialog, unrepeated.
            d->txtUrl->setText(QStringLiteral("postgresql://alice:%1@127.0.0.1/team").arg(password));
            d->accept();
            QVERIFY(d->isVisible() && d->lblProblem->text().contains(QStringLiteral("holds a password")) && !d->lblProblem->text().contains(password));
            // Loopback: no TLS line. The test reaches a port that refuses, and says so.
            d->txtUrl->setText(url + QStringLiteral("?sslmode=disable"));
            QVERIFY(!d->lblTls->isVisibleTo(d) && !d->chkTlsOff->isVisibleTo(d));
            QTest::keyClicks(d->txtPassword, password);
            d->cmdTest->click();
            QTRY_VERIFY_WITH_TIMEOUT(d->lblProblem->text().contains(QStringLiteral("refused")), 10000);
            seen << d->lblProblem->text();
            d->accept();
            QVERIFY(!d->isVisible());
        }));
        QVERIFY2(!seen.isEmpty() && !seen.first().contains(password), qPrintable(seen.join(QLatin1Char('|'))));
        QCOMPARE(GetProgramSetting(Key::TeamDatabase), url + QStringLiteral("?sslmode=disable"));
        QTRY_COMPARE_WITH_TIMEOUT(KeyringSecret(QStringLiteral("telmorax ") + key, key), withKeyring ? password : QString(), 10000);
        QVERIFY(Memory::IsTeam() && Memory::Target().url() == url + QStringLiteral("?sslmode=disable"));
        FlushSettings();
        QCOMPARE(filesHolding(env, password), QStringList());
        QCOMPARE(filesHolding(env, url), QStringList{env.settingsFile()});

        // Again: as kept, the password box empty. Back to the local file; the keyring keeps
        // the password for the next time.
        QVERIFY(inDialog(w, [&](frmDatabase* d) {
            QVERIFY(d->optTeam->isChecked());
            QCOMPARE(d->txtUrl->text(), url);
            QCOMPARE(d->txtPassword->text(), QString());
            d->optLocal->click();
            d->accept();
        }));
        QCOMPARE(GetProgramSetting(Key::TeamDatabase), QString());
        QVERIFY(!Memory::IsTeam() && Memory::IsOpen());
        QCOMPARE(KeyringSecret(QStringLiteral("telmorax ") + key, key), withKeyring ? password : QString());
        FlushSettings();
        QCOMPARE(filesHolding(env, password), QStringList());
    }

    // A real PostgreSQL: the dialog's Test Connection tells a wrong password from the right one,
    // and OK records into it. The program run from the command line then logs in with the
    // keyring's password, and where there is no keyring with libpq's own (PGPASSWORD).
    void realServerFromDialogAndCommandLine()
    {
        PostgresServer pg;
        QVERIFY2(pg.start(), qPrintable(pg.errorText()));
        TestEnv env;
        const QString url = pg.target().url();
        const QString key = pg.target().keyringKey();
        {
            frmMain w;
            QStringList answers;
            QVERIFY(inDialog(w, [&](frmDatabase* d) {
                d->optTeam->click();
                d->txtUrl->setText(url);
                for (const QString& password : {QStringLiteral("wrong-pw"), pg.password()}) {
                    d->txtPassword->setText(password);
                    d->cmdTest->click();
                    answers << d->lblProblem->text();
                }
                d->accept();
            }));
            QCOMPARE(answers.size(), 2);
            QVERIFY2(answers.first().contains(QStringLiteral("password authentication failed")), qPrintable(answers.first()));
            QCOMPARE(answers.last(), QStringLiteral("The team database let the program in."));
            QVERIFY(Memory::IsTeam() && Memory::Reachable());
            QTRY_COMPARE_WITH_TIMEOUT(KeyringSecret(QStringLiteral("telmorax ") + key, key), InKeyringSession() ? pg.password() : QString(), 10000);
        }
        {
            // A window started afterwards opens it from the setting, with the keyring's password
            // (or, where there is none, the one kept for the run).
            Memory::Forget();
            frmMain again;
            QTRY_VERIFY_WITH_TIMEOUT(Memory::IsTeam() && Memory::Reachable(), 10000);
        }

        auto lookup = [&](const QString& pgPassword) {
            QProcess p;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.remove(QStringLiteral("PGPASSWORD"));
            if (!pgPassword.isEmpty())
                environment.insert(QStringLiteral("PGPASSWORD"), pgPassword);
            p.setProcessEnvironment(environment);
            p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/telmorax"),
                {QStringLiteral("--lookup"), QStringLiteral("Sarge"), QStringLiteral("--database"), url});
            p.waitForFinished(60000);
            return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardError()));
        };
        const auto [status, said] = lookup(QString());
        if (InKeyringSession()) {
            QVERIFY2(status == 0, qPrintable(said));
        } else {
            QVERIFY2(status == 2 && said.contains(QStringLiteral("no password supplied")), qPrintable(said));
            QVERIFY2(lookup(pg.password()).first == 0, qPrintable(lookup(pg.password()).second));
        }
    }
};

int main(int argc, char** argv)
{
    DatabaseTest test;
    return RunWithoutAndWithKeyring(test, argc, argv);
}

#include "tst_database.moc"
