#include "TestSupport.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/FieldValues.h"
#include "db/ServerChoice.h"
#include "db/SqliteStatement.h"
#include "store/SqliteSchema.h"
#include "store/SurveyStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace pelmor;
using pelmor::db::Connection;
using pelmor::db::DbError;
using pelmor::test::row;

class TstDatabase : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { m_folder = std::make_unique<test::TempProgramFolder>(); }
    void unusableFilesAreNamed_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::addColumn<bool>("directory");
        QTest::addColumn<QString>("reason");
        row("missing", QByteArray(), false, "was not found");
        row("not a database", QByteArray("This is a text file, not a database.\n").repeated(100), false,
            "cannot be read: file is not a database");
        row("a folder", QByteArray(), true, "cannot be read");
    }
    void unusableFilesAreNamed()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, directory);
        QFETCH(QString, reason);
        const QString path = m_folder->filePath("other.mdb");
        QVERIFY(!directory || QDir().mkdir(path));
        QVERIFY(content.isEmpty() || test::writeFile(path, content));
        const QString told =
            test::dbErrorOf([&] { Connection({path}).scalar("select count(*) as n from Header", "n"); });
        QVERIFY2(told.contains(QDir::toNativeSeparators(path)) && told.contains(reason), qPrintable(told));
    }
    // A URI typed into the host box, password and all, is neither shown
    // nor written to the setting file.
    void serverChoiceKeepsNoPassword()
    {
        db::ServerChoice choice;
        choice.useServer = true;
        choice.host = QStringLiteral("postgresql://officer1:s3cret@db.example.org/traffic");
        choice.user = QStringLiteral("officer1");
        QCOMPARE(db::serverName(choice),
                 "postgresql://officer1:****@db.example.org/traffic/(your user's database) as officer1");
        db::rememberServerChoice(choice);
        const QByteArray written = test::fileBytes(QSettings().fileName());
        QVERIFY2(written.contains("db.example.org") && !written.contains("s3cret"), written.constData());
    }
    // Every statement runs in the one SQLite library the program is linked
    // with: the engine that answers a query is that library's own build, the
    // handle is that library's, and no other copy of SQLite nor Qt's
    // database module is in the process.
    void oneSqliteLibrary()
    {
        Connection connection(m_folder->database());
        QCOMPARE(connection.scalar("select sqlite_source_id() as Build", "build").toString(),
                 QString::fromLatin1(sqlite3_sourceid()));
        QCOMPARE(QFileInfo(QString::fromUtf8(sqlite3_db_filename(connection.sqliteHandle(), "main")))
                     .canonicalFilePath(),
                 QFileInfo(m_folder->databasePath()).canonicalFilePath());
        QCOMPARE(test::librariesDefining("sqlite3_prepare_v2").size(), 1);
        QVERIFY(!test::loadedLibraries("sqlite").isEmpty());
        QCOMPARE(test::loadedLibraries("Qt6Sql"), QStringList());
        QCOMPARE(test::loadedLibraries("qsqlite"), QStringList());
    }

    // Values read back keep the type SQLite stores them in, through a
    // single value and through the rows of a query alike.
    void valuesKeepTheirStoredTypes_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text"); // as text; a null reads empty
        row("whole number", "40 + 2", int(QMetaType::LongLong), "42");
        row("beyond 32 bits", "5000000000", int(QMetaType::LongLong), "5000000000");
        row("real", "1.5 * 3", int(QMetaType::Double), "4.5");
        row("text with an apostrophe", "'O''Brien'", int(QMetaType::QString), "O'Brien");
        row("non-ASCII text", "'Stra\u00dfe'", int(QMetaType::QString), "Stra\u00dfe");
        row("null", "NULL", int(QMetaType::QString), "");
        row("bytes", "x'4142'", int(QMetaType::QByteArray), "AB");
    }
    void valuesKeepTheirStoredTypes()
    {
        QFETCH(QString, expression);
        QFETCH(int, type);
        QFETCH(QString, text);
        Connection connection(m_folder->database());
        const QString statement = QStringLiteral("select %1 as Value").arg(expression);
        db::SqliteStatement query(connection, statement);
        QVERIFY(query.nextRow());
        QCOMPARE(query.columnIndex("VALUE"), 0);
        for (const QVariant& value : {connection.scalar(statement, "VALUE"), query.valueAt(0)}) {
            QCOMPARE(value.typeId(), type);
            QCOMPARE(value.toString(), text);
            QCOMPARE(value.isNull(), expression == QLatin1String("NULL"));
        }
    }

    // A statement the engine refuses names the database file and says what
    // SQLite found wrong, whichever way it was issued.
    void refusalsNameTheFile_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("reason");
        row("no such table", "select * from Nowhere", "no such table: Nowhere");
        row("syntax", "selec 1", "near \"selec\": syntax error");
        row("no such column", "update Header set Elsewhere = 1", "no such column: Elsewhere");
    }
    void refusalsNameTheFile()
    {
        QFETCH(QString, statement);
        QFETCH(QString, reason);
        Connection connection(m_folder->database());
        const std::vector<std::function<void()>> ways = {
            [&] { connection.execute(statement); },
            [&] { connection.scalar(statement, "x"); },
            [&] { db::SqliteStatement(connection, statement).run(); },
        };
        for (const auto& way : ways) {
            try {
                way();
                QFAIL("a refused statement passed");
            } catch (const DbError& error) {
                QVERIFY2(error.message().contains(QDir::toNativeSeparators(m_folder->databasePath())) &&
                             error.message().contains(reason),
                         qPrintable(error.message()));
                QVERIFY(error.engineCode() != 0);
            }
        }
    }

    void writesConvert_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("stored"); // invalid: refused
        row("speed with blanks", "Speed", " 35 ", QVariant(35LL));
        row("offset with decimals, ties to even", "Offset", "34.5", QVariant(34LL));
        row("empty speed", "Speed", "", QVariant());
        row("word as speed", "Speed", "fast", QVariant());
        row("12-hour time", "Time", "01:05 PM", QVariant("13:05:00"));
        row("impossible time", "Time", "25:00", QVariant());
        row("date", "Date", "01/05/03", QVariant("2003-01-05"));
        row("impossible date", "Date", "13/45/2002", QVariant());
        row("text as typed", "Veh_Direction", " ? ", QVariant(" ? "));
    }
    void writesConvert()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QVariant, stored);
        const store::TableInfo& vehicles =
            *std::find_if(store::tables().begin(), store::tables().end(),
                          [](const store::TableInfo& t) { return t.name == "Veh_Data"; });
        const db::FieldInfo& info = vehicles.fields.at(size_t(vehicles.fieldIndex(field)));
        try {
            const QVariant converted = db::toStored(info, text);
            QVERIFY2(stored.isValid(), "a value that does not convert was taken");
            QCOMPARE(converted, stored);
        } catch (const DbError& error) {
            QVERIFY2(!stored.isValid() && error.message().contains(field), qPrintable(error.message()));
        }
    }
    // A connection opened before a backup, restore or repair put another
    // file in the database's place writes to the new file, never to the old
    // one that bears no name any more: a transaction begins on the file at
    // the path.
    void writesFollowAReplacedFile()
    {
        const QString path = m_folder->databasePath();
        Connection connection({path});
        // The new file, written beside and renamed over the database.
        const QString replacement = m_folder->filePath("replacement.mdb");
        QVERIFY(QFile::copy(path, replacement));
        Connection(db::Database{replacement}).execute("insert into Agency (Admin_Agency) values ('New')");
        QVERIFY(!connection.fileReplaced());
        QVERIFY(QFile::remove(path) && QFile::rename(replacement, path));
        QVERIFY(connection.fileReplaced());

        {
            db::Transaction transaction(connection);
            QVERIFY(!connection.fileReplaced());
            connection.execute("insert into Agency (Admin_Agency) values ('Town Police')");
            transaction.commit();
        }
        QCOMPARE(test::rowTexts(path, "select * from Agency"), (QStringList{"New", "Town Police"}));
    }

    // A file of the older layout is brought up to date on its first opening,
    // all at once, keeping every row; one that holds a batch number twice,
    // or one that cannot be written, is left byte for byte as it was.
    void olderFilesAreBroughtUpToDate_data()
    {
        QTest::addColumn<QStringList>("batches"); // Header rows, in order
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QStringList>("duplicated");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("from"); // the version of the file before
        row("empty", QStringList(), false, QStringList(), store::kSchemaVersion, 0);
        row("distinct batch numbers", QStringList{"050302-A", "050302-B"}, false, QStringList(),
            store::kSchemaVersion, 0);
        row("keys but no sites", QStringList{"050302-A", "050302-B"}, false, QStringList(),
            store::kSchemaVersion, 1);
        row("no vehicle counts", QStringList{"050302-A", "050302-B"}, false, QStringList(),
            store::kSchemaVersion, store::kDownloadsVersion);
        row("no lengths", QStringList{"050302-A", "050302-B"}, false, QStringList(), store::kSchemaVersion,
            store::kVehicleCountsVersion);
        row("no lengths, read-only folder", QStringList{"050302-A"}, true, QStringList(),
            store::kVehicleCountsVersion, store::kVehicleCountsVersion);
        row("one number twice", QStringList{"050302-A", "050302-A", "050303-A"}, false,
            QStringList{"050302-A"}, 0, 0);
        row("two numbers twice", QStringList{"060302-B", "050302-A", "060302-B", "050302-A"}, false,
            QStringList{"050302-A", "060302-B"}, 0, 0);
        row("read-only folder", QStringList{"050302-A"}, true, QStringList(), 0, 0);
    }
    void olderFilesAreBroughtUpToDate()
    {
        QFETCH(QStringList, batches);
        QFETCH(bool, readOnly);
        QFETCH(QStringList, duplicated);
        QFETCH(int, version);
        QFETCH(int, from);
        const QString folder = m_folder->filePath("older");
        QVERIFY(QDir().mkdir(folder));
        const QString path = folder + "/pelmor.mdb";
        test::writeOlderDatabase(path, batches, 2, from);
        QCOMPARE(test::schemaVersionOf(path), from);
        const QByteArray before = test::fileBytes(path);
        std::unique_ptr<test::ReadOnlyFolder> locked;
        if (readOnly) {
            locked = std::make_unique<test::ReadOnlyFolder>(folder);
            if (!locked->isReadOnly())
                QSKIP("this machine cannot make a folder read-only");
        }
        {
            QCOMPARE(store::openStore({path})->duplicatedBatches(), duplicated);
            if (!duplicated.isEmpty()) {
                const QString message = store::duplicatedBatchesMessage(path, duplicated);
                for (const QString& batch : duplicated)
                    QVERIFY2(message.contains(batch), qPrintable(message));
                QVERIFY2(message.contains("Delete") && message.contains("Repair"), qPrintable(message));
            }
        }
        QCOMPARE(test::schemaVersionOf(path), version);
        if (version == from)
            QCOMPARE(test::fileBytes(path), before);
        else { // the sites' tables, empty; the surveys' downloads, all of the same vehicles here, as
               // copies; their vehicle counts; no length and no source
            QCOMPARE(test::rowTexts(path, "select count(*) as n from Site_Survey", {"n"}), QStringList{"0"});
            QCOMPARE(test::rowTexts(path,
                                    "select count(Length) + (select count(*) from Survey_Source) as n "
                                    "from Veh_Data",
                                    {"n"}),
                     QStringList{"0"});
            QStringList copies, counts;
            for (int copy = 0; copy < batches.size(); ++copy) {
                copies << QStringLiteral("%1|%2").arg(batches[copy]).arg(copy);
                counts << batches[copy] + "|2";
            }
            QCOMPARE(test::rowTexts(path, "select * from Survey_Vehicles order by 1"), counts);
            QCOMPARE(
                test::rowTexts(path, "select * from Survey_Download order by Copy", {"Batch_Number", "Copy"}),
                copies);
        }
        locked.reset();
        QCOMPARE(test::rowTexts(path, "select * from Header", {"Batch_Number"}), batches);
        QCOMPARE(test::rowTexts(path, "select count(*) as n from Veh_Data", {"n"}),
                 QStringList{QString::number(2 * batches.size())});
    }

    // A file of the current layout keeps one Header row per batch number and
    // takes no statistics row without its Header row, whatever program
    // writes to it; deleting stays free.
    void identityIsKeptByTheFile_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("accepted");
        row("second header of a batch", "insert into Header (Batch_Number) values ('050302-A')", false);
        row("header of a new batch", "insert into Header (Batch_Number) values ('050302-B')", true);
        row("vehicle of a stored batch",
            "insert into Veh_Data (Batch_Number, Offset, Speed) values ('050302-A', 1, 30)", true);
        row("statistics without a header", "insert into Summary (Batch_Number) values ('050302-Z')", false);
        row("header renamed onto another", "update Header set Batch_Number = '050303-A'", false);
        row("header deleted", "delete from Header where Batch_Number = '050302-A'", true);
    }
    void identityIsKeptByTheFile()
    {
        QFETCH(QString, statement);
        QFETCH(bool, accepted);
        const QString path = m_folder->databasePath();
        {
            Connection connection({path});
            connection.executeUnlogged("insert into Header (Batch_Number) values ('050302-A')");
            connection.executeUnlogged("insert into Header (Batch_Number) values ('050303-A')");
        }
        const QStringList before = test::rowTexts(path, "select count(*) as n from Header", {"n"});
        try {
            Connection({path}).executeUnlogged(statement);
            QVERIFY2(accepted, "the file took a row that breaks identity");
        } catch (const DbError& error) {
            QVERIFY2(!accepted, qPrintable(error.message()));
            QCOMPARE(test::rowTexts(path, "select count(*) as n from Header", {"n"}), before);
        }
    }

private:
    std::unique_ptr<test::TempProgramFolder> m_folder;
};
QTEST_GUILESS_MAIN(TstDatabase)
#include "tst_database.moc"
