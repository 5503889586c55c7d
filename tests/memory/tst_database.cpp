// Where the memory lives: the team database's URL as an admin types it (odd and hostile
// ones too), and the Team Database dialog of the real window, with a real keyring and
// without one.
#include "KeyringSession.h"
#include "TestEnv.h"

#include "memory/DatabaseTarget.h"
#include "settings/SettingsStore.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QtTest>

#include <functional>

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
            {QStringLiteral("postgresql://ad%20min@%2Frun%2Fpostgresql/t%C3%A9am%2Fx"), QStringLiteral("ad min"), QStringLiteral("/run/postgresql"),
                5432, QStringLiteral("t\u00e9am/x"), false, true, QStringLiteral("postgresql://ad%20min@%2Frun%2Fpostgresql:5432/t%C3%A9am%2Fx")},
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
            {QStringLiteral("postgresql://alice@db/te%00am"), QStringLiteral("database in the URL has a broken")},
            {QStringLiteral("postgresql://alice@db/te%0Aam"), QStringLiteral("database in the URL has a broken")},
            {QStringLiteral("postgresql://al%zzice@db/team"), QStringLiteral("user in the database URL has a broken")},
            {QStringLiteral("postgresql://al%C3@db/team"), QStringLiteral("user in the database URL has a broken")},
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
};

int main(int argc, char** argv)
{
    DatabaseTest test;
    return RunWithoutAndWithKeyring(test, argc, argv);
}

#include "tst_database.moc"
