#include "SpecialFiles.h"
#include "TestSupport.h"
#include "db/Connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using pelmor::test::row;

using Run = pelmor::test::ProgramRun;

class TstCli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        // The tool's per-user settings, of this test alone.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_folder->filePath("settings")));
        QCOMPARE(cli({QStringLiteral("init")}).exitCode, 0);
    }
    void importCommand_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message"); // on the output for a success, else on the error stream
        const QStringList complete = {"--location", "Elm Street", "--direction", "North",
                                      "--zone",     "School",     "--unit",      "MPH"};
        row("complete header", complete, 0, "2,947 records added");
        row("no location", QStringList{"--direction", "North", "--zone", "School"}, 1,
            "You must input a valid location!");
        row("trailer not a letter", complete + QStringList{"--trailer", "1"}, 1,
            "The trailer ID must be one capital letter A to Z, not \"1\".");
        row("zone not on the list",
            QStringList{"--location", "Elm", "--direction", "North", "--zone", "Park"}, 1,
            "The zone must be one of:");
        // Speeds around 38 against a limit of 20 mph look like km/h: the
        // window asks, the tool wants --yes.
        row("speeds that do not fit the unit", complete + QStringList{"--posted", "020"}, 1,
            "The speeds look like km/h (median 38 against a posted limit of 20). Store this survey in MPH "
            "anyway?\nNothing was changed: add --yes to go ahead.");
        row("speeds that do not fit the unit, confirmed", complete + QStringList{"--posted", "020", "--yes"},
            0, "2,947 records added");
        // The sample states MPH: storing it in KPH wants --yes, and both are named.
        row("other unit than the download states", QStringList(complete).replaceInStrings("MPH", "KPH"), 1,
            "The download states its speeds in MPH, but the survey is to be stored in KPH: every speed of it "
            "would be read as KPH. Store this survey in KPH anyway?\nNothing was changed: add --yes to go "
            "ahead.");
        row("start date that is no date", complete + QStringList{"--start-date", "13/45/2026"}, 1,
            "The start date \"13/45/2026\" is not a date. Type it as mm/dd/yyyy, for example 05/03/2026.");
    }
    void importCommand()
    {
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const Run run = cli(QStringList{"import", PELMOR_SAMPLES "/elm-street-2days.rsx"} + options);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2((exitCode == 0 ? run.out : run.err).startsWith(message),
                 qPrintable(run.out + " / " + run.err));
        // Only a success leaves a survey behind.
        QCOMPARE(cli({QStringLiteral("surveys")}).out,
                 exitCode == 0 ? QStringLiteral("050326-A") : QString());
    }
    // Without --unit the unit the download states is taken, else the unit
    // of this user's last import (MPH before the first); when that cannot
    // be read the import is refused, never stored in a guessed unit.
    void lastUnitIsTheUsers_data()
    {
        QTest::addColumn<QByteArray>("setting");  // the setting file's content; empty: no file
        QTest::addColumn<QByteArray>("unitLine"); // in place of the sample's; empty: none
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("unit"); // stored, or the start of the refusal
        const QByteArray kph("[General]\nImportUnit=KPH\n"), mph("[General]\nImportUnit=MPH\n");
        row("first import", QByteArray(), QByteArray(), 0, "MPH");
        row("last import in km/h", kph, QByteArray(), 0, "KPH");
        row("edited by hand", QByteArray("[General]\nImportUnit=knots\n"), QByteArray(), 1,
            "The unit of the last import cannot be read: the setting ImportUnit in ");
        row("km/h download, last import in mph", mph, QByteArray("Speed Units: km/h\r\n"), 0, "KPH");
        row("mph download, last import in km/h", kph, QByteArray("Speed Units: MPH\r\n"), 0, "MPH");
    }
    void lastUnitIsTheUsers()
    {
        QFETCH(QByteArray, setting);
        QFETCH(QByteArray, unitLine);
        QFETCH(int, exitCode);
        QFETCH(QString, unit);
        if (!setting.isEmpty()) {
            QVERIFY(QDir().mkpath(m_folder->filePath("settings/Pelmor")));
            QVERIFY(pelmor::test::writeFile(m_folder->filePath("settings/Pelmor/Pelmor.conf"), setting));
        }
        const QString download = m_folder->filePath("unit.rsx");
        QVERIFY(
            pelmor::test::writeFile(download, pelmor::test::fileBytes(PELMOR_SAMPLES "/elm-street-2days.rsx")
                                                  .replace("Speed Units: MPH\r\n", unitLine)));
        const QStringList header{"--location", "Elm", "--direction", "North", "--zone", "School", "--yes"};
        const Run run = cli(QStringList{"import", download} + header);
        QCOMPARE(run.exitCode, exitCode);
        if (exitCode != 0) {
            QVERIFY2(run.err.startsWith(unit) && run.err.contains(QStringLiteral("--unit MPH or --unit KPH")),
                     qPrintable(run.err));
            QCOMPARE(cli({QStringLiteral("surveys")}).out, QString());
            return;
        }
        QCOMPARE(
            pelmor::test::rowTexts(m_folder->filePath("pelmor.mdb"), "select * from Header", {"Radar_Mode"}),
            QStringList{unit});
        // An import in the other unit is remembered for the one after, where
        // the download states no unit.
        const QString other = unit == "MPH" ? "KPH" : "MPH";
        QCOMPARE(cli(QStringList{"delete", "050326-A"}).exitCode, 0);
        QCOMPARE(cli(QStringList{"import", download, "--unit", other} + header).exitCode, 0);
        QCOMPARE(cli(QStringList{"delete", "050326-A"}).exitCode, 0);
        QCOMPARE(cli(QStringList{"import", download} + header).exitCode, 0);
        QCOMPARE(
            pelmor::test::rowTexts(m_folder->filePath("pelmor.mdb"), "select * from Header", {"Radar_Mode"}),
            QStringList{unitLine.isEmpty() ? other : unit});
    }
    void surveysAndSummary()
    {
        const QString sample = QStringLiteral(PELMOR_SAMPLES "/elm-street-2days.rsx");
        const QStringList header = {"--location", "O'Brien Road", "--direction", "South", "--zone", "Church"};
        QCOMPARE(cli(QStringList{"import", sample, "--unit", "KPH", "--yes"} + header).exitCode, 0);
        // The same download again is refused, under any letter, also with
        // the sign's clock corrected; another download is another survey.
        for (const QStringList& changes : {QStringList{"--trailer", "A"}, QStringList{"--trailer", "B"},
                                           QStringList{"--trailer", "B", "--start-time", "9:15"}}) {
            const Run again = cli(QStringList{"import", sample} + changes + header);
            QCOMPARE(again.exitCode, 1);
            QCOMPARE(again.err, QStringLiteral("This download is already stored as survey 050326-A."));
        }
        const QString other = m_folder->filePath("other.rsx");
        QVERIFY(
            pelmor::test::writeFile(other, pelmor::test::fileBytes(sample).replace("14,+,40,", "14,+,41,")));
        const QStringList corrected = {"import",   other, "--trailer",    "B",   "--batch", "X1",
                                       "--posted", "040", "--start-time", "9:15"};
        QCOMPARE(cli(corrected + header).exitCode, 0);
        QCOMPARE(cli({QStringLiteral("surveys")}).out, QStringLiteral("050326-A\nX1"));

        const Run summary = cli({QStringLiteral("summary"), QStringLiteral("X1"), QStringLiteral("--json")});
        QCOMPARE(summary.exitCode, 0);
        const QJsonObject row = QJsonDocument::fromJson(summary.out.toUtf8()).object();
        QCOMPARE(row.size(), 28);
        QCOMPARE(row.value(QStringLiteral("Posted_Limit")).toString(), QStringLiteral("040"));
        QCOMPARE(row.value(QStringLiteral("Total_Vehicles")).toString(), QStringLiteral("2947"));
        QCOMPARE(row.value(QStringLiteral("Start_Time")).toString(), QStringLiteral("09:15 AM"));
        // Without --unit the unit the download states, not the last one used:
        // an MPH pace.
        const double paceWidth = row.value(QStringLiteral("Pace_High")).toString().toDouble() -
                                 row.value(QStringLiteral("Pace_Low")).toString().toDouble();
        QCOMPARE(paceWidth, 10.0);
        const Run text = cli({QStringLiteral("summary"), QStringLiteral("050326-A")});
        QVERIFY(text.out.startsWith(QStringLiteral("Batch_Number: 050326-A\nPosted_Limit: 035\n")));
        QCOMPARE(cli({QStringLiteral("summary"), QStringLiteral("nope")}).exitCode, 1);
    }

    // What is no download, or holds a value no message can quote whole, is
    // refused with a message of a few lines: a file too large before it is
    // read, a device that sends without end once it has sent more than a
    // download holds, a speed of fifty million digits and a location of
    // 130,000 characters cut short or told by their length.
    void refusesWhatNoSurveyHolds_data()
    {
        QTest::addColumn<QString>("file"); // "huge" and "digits" are made in the test's folder
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("told"); // %1 stands for the file
        const QString largest =
            "the 64.0 MB of the largest download the program takes (about 3,000,000 vehicles). "
            "Name a saved download (.rsx) of a survey.";
        row("2 GB that is no download", "huge", "Elm",
            "The file %1 cannot be read: it is 2.0 GB, more than " + largest);
        row("a device that sends without end", "/dev/zero", "Elm",
            "The file %1 cannot be read: it holds more than " + largest);
        row("a speed of fifty million digits", "digits", "Elm",
            "This data file has errors and cannot be processed - download another data file to process\nThe "
            "value \"" +
                QString(40, '7') +
                "\u2026\" (50,000,000 characters) cannot be stored in the field Speed: it is not a number.");
        row("a location of 130,000 characters", PELMOR_SAMPLES "/elm-street-2days.rsx", QString(130000, 'x'),
            "The survey location is 130,000 characters long, more than the 200 it may hold. Shorten it to at "
            "most 200 characters.");
    }
    void refusesWhatNoSurveyHolds()
    {
        QFETCH(QString, file);
        QFETCH(QString, location);
        QFETCH(QString, told);
        if (file == "huge") {
            file = m_folder->filePath("huge.rsx");
            QFile huge(file);
            QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(2) << 30)); // sparse: no disk taken
        } else if (file == "digits") {
            QByteArray log = pelmor::test::fileBytes(PELMOR_SAMPLES "/elm-street-2days.rsx");
            QVERIFY(log.contains(",+,40,"));
            log.replace(log.indexOf(",+,40,") + 3, 2, QByteArray(50000000, '7'));
            file = m_folder->filePath("digits.rsx");
            QVERIFY(pelmor::test::writeFile(file, log));
        }
        const Run run = cli({"import", file, "--location", location, "--direction", "North", "--zone",
                             "School", "--unit", "MPH", "--yes"});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, QString(told).replace("%1", file));
        QCOMPARE(cli({QStringLiteral("surveys")}).out, QString());
    }

    // A site is placed at coordinates as written, a western longitude too,
    // also with an option after them; coordinates off the globe are refused
    // naming which one.
    void placesSitesWhereverTheyAre_data()
    {
        QTest::addColumn<QString>("latitude");
        QTest::addColumn<QString>("longitude");
        QTest::addColumn<QString>("refusal"); // empty: placed
        row("western longitude", "42.36", "-71.06", "");
        row("southern latitude", "-33.87", "151.21", "");
        row("latitude beyond the pole", "-90.5", "-71.06",
            "The latitude \"-90.5\" is outside -90 to 90. Type the latitude in degrees from -90 to 90, such "
            "as "
            "42.3601.");
        row("longitude beyond the date line", "42.36", "-180.01",
            "The longitude \"-180.01\" is outside -180 to 180. Type the longitude in degrees from -180 to "
            "180, "
            "such as -71.0589.");
        row("no number", "north", "-71.06",
            "The latitude \"north\" is not a number. Type the latitude in degrees from -90 to 90, such as "
            "42.3601.");
    }
    void placesSitesWhereverTheyAre()
    {
        QFETCH(QString, latitude);
        QFETCH(QString, longitude);
        QFETCH(QString, refusal);
        QCOMPARE(cli({"import", PELMOR_SAMPLES "/elm-street-2days.rsx", "--location", "Elm", "--direction",
                      "North", "--zone", "School", "--unit", "MPH"})
                     .exitCode,
                 0);
        const Run run =
            pelmor::test::runProgram(QStringLiteral(PELMOR_CLI), {"site-change", "place", "1", latitude,
                                                                  longitude, "--db", m_folder->path()});
        QCOMPARE(run.err, refusal);
        QCOMPARE(run.exitCode, refusal.isEmpty() ? 0 : 1);
        const QJsonObject site = QJsonDocument::fromJson(cli({"site", "1", "--json"}).out.toUtf8()).object();
        QCOMPARE(site.value("latitude").toVariant().toString(), refusal.isEmpty() ? latitude : QString());
        QCOMPARE(site.value("longitude").toVariant().toString(), refusal.isEmpty() ? longitude : QString());
    }

    // A server URL or connection string so malformed that libpq quotes it,
    // whole or in pieces, is told without its password.
    void serverMessagesShowNoPassword_data()
    {
        QTest::addColumn<QString>("server");
        for (const char* server :
             {"postgresql://officer1:s3cret@host:badport/traffic",
              "postgresql://officer1:s3cret@[::1/traffic", "postgresql://officer1:s3cret@[::1]x/traffic",
              "postgresql://officer1:s3cr%zzet@host/traffic",
              "postgresql://officer1:s3cret@host/traffic?foo=bar",
              "postgresql://officer1:s3cret@host/traffic?sslmode=bogus",
              "postgres://officer1:s3cret@:99999/x", "postgresql://officer1:s3cret@host:1:2/traffic",
              "postgresql://officer1:s3cret", "postgresql://officer1:s3/cret@host/traffic",
              "postgresql://officer1:s3c@ret@host:x/traffic",
              "postgresql://officer1@host/traffic?password=s3cret&port=x",
              "postgresql://officer1@[::1/traffic?password=s3cret", "host=h password=s3cret port=bad",
              "host=h password = 's3 cret' port=x", "password='s3cret", "host=h password=s3cret bogus=1",
              "password=s3cret%zz sslmode=nope"})
            QTest::newRow(server) << QString::fromLatin1(server);
    }
    void serverMessagesShowNoPassword()
    {
        QFETCH(QString, server);
        const Run run = pelmor::test::runProgram(QStringLiteral(PELMOR_CLI), {"--server", server, "surveys"});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.startsWith("Cannot connect to the survey database ") && !run.err.contains("s3") &&
                     !run.err.contains("cret"),
                 qPrintable(run.err));
    }

    void failuresPrintNoCount_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("told"); // part of the message on the error stream
        row("in use by another program", "in use", "is in use by another program.");
        row("full file system", "full", "No space left on device");
    }
    void failuresPrintNoCount()
    {
        QFETCH(QString, fault);
        QFETCH(QString, told);
        const QString folder = m_folder->path();
        std::unique_ptr<pelmor::test::SmallFileSystem> small;
        std::unique_ptr<pelmor::test::OtherWriter> writer;
        if (fault == "full") {
            // The database and its template, and a few pages more: the
            // survey's rows fill it when they are committed.
            small = std::make_unique<pelmor::test::SmallFileSystem>(4 * 1024 * 1024);
            if (!small->isMounted())
                QSKIP("this machine does not let the test mount a small file system");
            QCOMPARE(runIn(small->path(), {"init"}).exitCode, 0);
            qint64 used = 0;
            for (const QFileInfo& file : QDir(small->path()).entryInfoList(QDir::Files))
                used += (file.size() + 4095) / 4096 * 4096;
            QVERIFY(small->resize(used + 8 * 4096));
        } else {
            writer = std::make_unique<pelmor::test::OtherWriter>(QDir(folder).filePath("pelmor.mdb"));
            QVERIFY(writer->holds());
        }
        const QString where = small ? small->path() : folder;
        const Run run = runIn(where, {"import", PELMOR_SAMPLES "/elm-street-2days.rsx", "--location", "Elm",
                                      "--direction", "North", "--zone", "School", "--unit", "MPH"});
        QCOMPARE(run.exitCode, 1);
        // The count is printed only for a survey that is stored.
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(told) && run.err.contains("Nothing was stored; the download is kept."),
                 qPrintable(run.err));
        writer.reset();
        QCOMPARE(runIn(where, {"surveys"}).out, QString());
    }

    // Every command that writes a file writes through what is not a plain
    // file: a named pipe gets the content, a link stays a link to the new
    // file, a device stays a device; a full one fails the command.
    void writesThroughWhatIsNoPlainFile_data()
    {
        QTest::addColumn<QStringList>("command"); // "TARGET" stands for the file
        QTest::addColumn<QByteArray>("start");    // of what is written
        QTest::addColumn<QString>("target");      // pipe, link, null or full
        const QList<std::tuple<const char*, QStringList, QByteArray>> commands = {
            {"csv", {"export", "vehicles", "050326-A", "-o", "TARGET"}, "Batch_Number,Date,Time"},
            {"png", {"graph", "volume", "050326-A", "--png", "TARGET"}, "\x89PNG"},
            {"pdf", {"report", "3", "050326-A", "--pdf", "TARGET"}, "%PDF-"}};
        for (const auto& [name, command, start] : commands) {
            for (const char* target : {"pipe", "link", "null", "full"})
                QTest::addRow("%s into %s", name, target) << command << start << QString::fromLatin1(target);
        }
    }
    void writesThroughWhatIsNoPlainFile()
    {
        QFETCH(QStringList, command);
        QFETCH(QByteArray, start);
        QFETCH(QString, target);
        QCOMPARE(cli(QStringList{"import", PELMOR_SAMPLES "/elm-street-2days.rsx", "--location", "Elm",
                                 "--direction", "North", "--zone", "School", "--unit", "MPH"})
                     .exitCode,
                 0);
        const QString real = QDir(m_folder->path()).filePath(QStringLiteral("real"));
        QString path = QDir(m_folder->path()).filePath(QStringLiteral("target"));
        std::unique_ptr<pelmor::test::PipeReader> reader;
        if (target == QLatin1String("pipe")) {
            reader = std::make_unique<pelmor::test::PipeReader>(path);
            QVERIFY(reader->made());
        } else if (target == QLatin1String("link")) {
            QVERIFY(pelmor::test::writeFile(real, "old"));
            QVERIFY(QFile::link(real, path));
        } else {
            path =
                pelmor::test::makeDevice(path, target == QLatin1String("null") ? pelmor::test::Device::Null
                                                                               : pelmor::test::Device::Full);
            if (path.isEmpty())
                QSKIP("no device node can be made safely here");
        }
        const QString kindBefore = pelmor::test::fileKind(path);
        command.replaceInStrings(QStringLiteral("TARGET"), path);
        const Run run = cli(command);
        QCOMPARE(pelmor::test::fileKind(path), kindBefore);
        if (target == QLatin1String("full")) {
            QCOMPARE(run.exitCode, 1);
            QVERIFY2(run.err.contains(QStringLiteral("No space left on device")), qPrintable(run.err));
            return;
        }
        QCOMPARE(run.exitCode, 0);
        if (target == QLatin1String("pipe"))
            QVERIFY(reader->received().startsWith(start));
        if (target == QLatin1String("link"))
            QVERIFY(pelmor::test::fileBytes(real).startsWith(start));
    }

private:
    Run runIn(const QString& folder, const QStringList& arguments) const
    {
        return pelmor::test::runProgram(QStringLiteral(PELMOR_CLI), QStringList{"--db", folder} + arguments);
    }
    Run cli(const QStringList& arguments) const
    {
        return pelmor::test::runProgram(QStringLiteral(PELMOR_CLI),
                                        QStringList{QStringLiteral("--db"), m_folder->path()} + arguments);
    }
    std::unique_ptr<QTemporaryDir> m_folder;
};
QTEST_GUILESS_MAIN(TstCli)
#include "tst_cli.moc"
