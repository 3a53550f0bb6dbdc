// Every board on record, in a SQLite file and on a PostgreSQL server of its own.
#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>
#include <QJsonObject>

#include <set>

#include "records/journal.h"
#include "records/line_database.h"
#include "records/record_reader.h"
#include "records/serial_table.h"
#include "records/store_connection.h"
#include "records/transaction.h"
#include "tests/records/records_fixture.h"

namespace {

TEST_F(Records, AProcessKilledMidFlashLeavesItsRecordReadableAndOnlyADeadProcessesJobIsClosed)
{
    boards(2);
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(stores_[s].toStdString());
        auto tool = start(QStringList{"flash", "--disk", "disk.txt", "--data", "data.txt", "--json", "--db", stores_[s]}
                          + ports(s, 1));
        waitFor(*tool, "format wait");
        tool->kill();
        tool->waitForFinished(5000);

        auxpad::Journal store;
        ASSERT_TRUE(store.open(journal()));
        auxpad::RecordReader reader;
        ASSERT_TRUE(reader.open(journal()));
        const auto left = reader.find({}).value();
        ASSERT_FALSE(left.empty());
        EXPECT_EQ(left.back().result, "running");
        EXPECT_EQ(left.back().disk->sha256, fileSha256(dir_.filePath("station/disk.txt")));
        // A job of a process that still runs, looked at after the dead one's.
        auxpad::JobRecord alive = left.back();
        alive.pid = 1;
        alive.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        ASSERT_TRUE(store.records().save(alive));

        // The next start marks the dead process's job, and only that one.
        const auto rows = report(stores_[s]);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].at("result"), "interrupted");
        EXPECT_FALSE(rows[0].at("finished").isEmpty());
        EXPECT_EQ(rows[1].at("result"), "running") << "a live process's job is never closed";
    }
}

TEST_F(Records, AReaderInTheMiddleOfItsReadingHoldsNoStationUp)
{
    boards(2);
    ASSERT_EQ(run(QStringList{"selftest", "--db", stores_[0]} + ports(0, 1)).status, 0);
    // As a report paging through the records keeps its transaction open.
    QSqlDatabase reader = QSqlDatabase::addDatabase("QSQLITE", "reader");
    reader.setDatabaseName(stores_[0].mid(7));
    ASSERT_TRUE(reader.open() && reader.transaction() && QSqlQuery(reader).exec("SELECT COUNT(*) FROM board_jobs"));
    EXPECT_EQ(run(QStringList{"selftest", "--db", stores_[0]} + ports(1, 1)).status, 0);
    EXPECT_EQ(report(stores_[0]).size(), 2u) << "the second station's record went in";
}

// The first schema the records had, with one job in it.
void olderStore(QSqlDatabase& db, bool postgres)
{
    QSqlQuery q(db);
    for (const QString& statement :
         {QString("CREATE TABLE schema_version (version INTEGER NOT NULL)"), QString("INSERT INTO schema_version VALUES (1)"),
          QString("CREATE TABLE board_jobs (id %1, started TEXT NOT NULL, finished TEXT, station TEXT NOT NULL, "
                  "port TEXT NOT NULL, device TEXT NOT NULL, job TEXT NOT NULL, result TEXT NOT NULL, caption TEXT, "
                  "serial TEXT, hardware TEXT, mcusw TEXT, dspsw TEXT, code TEXT, manufacture TEXT, "
                  "defaults_used INTEGER NOT NULL DEFAULT 0, disk_file TEXT, disk_size BIGINT, disk_sha256 TEXT, "
                  "data_file TEXT, data_size BIGINT, data_sha256 TEXT, tool_version TEXT NOT NULL)")
              .arg(postgres ? "BIGSERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT"),
          QString("INSERT INTO board_jobs (started, finished, station, port, device, job, result, serial, tool_version) "
                  "VALUES ('2026-01-02T03:04:05.006Z', '2026-01-02T03:04:35.006Z', 'old', 'COM1', '/dev/ttyS0', "
                  "'prodinfo', 'passed', 'SN0000007', '1.9')")})
        EXPECT_TRUE(q.exec(statement)) << statement.toStdString();
}

TEST_F(Records, AnOlderStoreIsBroughtUpToDateAndKeepsItsRecords)
{
    for (const QString& url : stores_) {
        SCOPED_TRACE(url.toStdString());
        {
            const bool postgres = url.startsWith("postgresql");
            const QUrl parsed(url); // SQLite's driver takes no host, port nor user
            QSqlDatabase db = QSqlDatabase::addDatabase(postgres ? "QPSQL" : "QSQLITE", "older");
            db.setHostName(parsed.host());
            db.setPort(parsed.port());
            db.setUserName(parsed.userName());
            db.setDatabaseName(postgres ? parsed.path().mid(1) : url.mid(7));
            ASSERT_TRUE(db.open());
            olderStore(db, postgres);
            db.close();
        }
        QSqlDatabase::removeDatabase("older");

        auxpad::LineDatabase store;
        ASSERT_TRUE(store.open(url));
        auxpad::JobRecord job;
        job.started = auxpad::recordTime();
        job.station = "new";
        job.port = "COM2";
        job.device = "/dev/ttyS1";
        job.job = "selftest";
        job.result = "running";
        job.toolVersion = "2.0";
        job.pid = 1;
        job.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        ASSERT_TRUE(store.records().saveAll({job}));
        job.finished = auxpad::recordTime();
        job.result = "passed";
        job.revision = 2;
        job.message = "a column the older schema lacked";
        ASSERT_TRUE(store.records().saveAll({job}));
        job.result = "running";
        job.revision = 1;
        ASSERT_TRUE(store.records().saveAll({job})) << "an earlier state, late";
        auxpad::RecordReader reader;
        ASSERT_TRUE(reader.open(url));
        const auto all = reader.find({}).value();
        ASSERT_EQ(all.size(), 2u);
        EXPECT_EQ(all[0].serial, "SN0000007");
        EXPECT_EQ(all[0].toolVersion, "1.9");
        EXPECT_TRUE(all[0].message.isNull());
        EXPECT_EQ(all[1].message, "a column the older schema lacked");
        // A record kept before boards were known is a board of its own, counted as it was,
        // whose first try it was.
        const auto summed = reader.summarise({}, auxpad::Period::Week);
        ASSERT_TRUE(summed);
        ASSERT_EQ(summed->rows.size(), 1u);
        const auxpad::StationYield& old = summed->rows[0];
        EXPECT_EQ(QString("%1 %2 %3 %4").arg(old.group).arg(old.tried).arg(old.passed).arg(old.firstPass), "old 1 1 1");
    }
}

TEST_F(Records, ALineDatabaseAwayStopsNoBoardAndItsRecordsWaitInTheJournal)
{
    boards(1);
    {
        auxpad::StoreConnection store; // the schema, before the database takes no more writes
        ASSERT_TRUE(store.open(stores_[1]));
    }
    pgServer().makeReadOnly(stores_[1].section('/', -1));
    const QString unreachable = QString("postgresql://auxpad:s3cret@127.0.0.1:%1/records").arg(pgServer().port() + 1);
    for (const QString& line : {QString("sqlite:/proc/no-such-folder/records.sqlite"), stores_[1], unreachable}) {
        SCOPED_TRACE(line.toStdString());
        const Ran ran = run(QStringList{"selftest", "--json", "--db", line} + ports(0, 1));
        EXPECT_EQ(ran.status, 0) << ran.err.toStdString();
        EXPECT_EQ(JsonLines(ran.out).results["COM31"]["result"], "passed");
        EXPECT_EQ(JsonLines(ran.out).summary["held"].toInt(), 1) << ran.out.toStdString();
        EXPECT_TRUE(ran.err.contains("1 records are held for")) << ran.err.toStdString();

        const Ran sync = run({"records", "sync", "--db", line});
        EXPECT_EQ(sync.status, 1);
        const QString said = sync.err + QString::fromUtf8(sync.out);
        EXPECT_TRUE(said.contains("1 still held")) << said.toStdString();
        EXPECT_FALSE((ran.err + said).contains("s3cret")) << "no password in any message";
    }
    // The read-only database is read: the report says what it does not hold yet.
    const Ran report = run({"report", "--db", stores_[1]});
    EXPECT_EQ(report.status, 0) << report.err.toStdString();
    EXPECT_TRUE(report.err.contains("1 records of this station are held for postgresql://auxpad@127.0.0.1:"))
        << report.err.toStdString();
    const Ran reportOfNone = run({"report", "--db", unreachable});
    EXPECT_EQ(reportOfNone.status, 2);
    EXPECT_FALSE(reportOfNone.err.contains("s3cret")) << reportOfNone.err.toStdString();
}

TEST_F(Records, AJournalThatCannotBeCreatedStartsNoBoard)
{
    boards(1);
    write("afile", "not a folder");
    env_ = {"XDG_DATA_HOME=" + dir_.filePath("afile/data")};
    expectRefused(run(QStringList{"flash", "--disk", "disk.txt", "--data", "data.txt"} + ports(0, 1)), "afile");
    EXPECT_EQ(heard(0), 0);
}

TEST_F(Records, AServerStoppedMidRunLosesAndFalsifiesNothing)
{
    boards(4);
    const QStringList flash = {"flash", "--disk", "disk.txt", "--data", "data.txt", "--json", "--db", stores_[1]};
    const auto flashing = start(flash + ports(0, 3));
    QByteArray out;
    while (out.count("\"phase\":\"format wait\"") < 3 && flashing->waitForReadyRead(30000))
        out += flashing->readAllStandardOutput();
    ASSERT_TRUE(pgServer().stop());
    EXPECT_EQ(finish(*flashing), 0);
    out += flashing->readAllStandardOutput();
    const auto firstThree = JsonLines(out).results;
    ASSERT_EQ(firstThree.size(), 3u);
    for (const auto& [port, result] : firstThree)
        EXPECT_EQ(result["result"], "passed") << port.toStdString();
    EXPECT_EQ(JsonLines(out).summary["held"].toInt(), 3) << "the three ends wait in the journal, the starts went";

    EXPECT_EQ(run(QStringList{"selftest", "--db", stores_[1]} + ports(3, 1)).status, 0)
        << "a database that is down never fails a board";
    ASSERT_TRUE(pgServer().start());

    const auto rows = report(stores_[1]);
    ASSERT_EQ(rows.size(), 4u);
    std::set<QString> seen;
    for (const auto& row : rows) {
        EXPECT_EQ(row.at("result"), "passed");
        seen.insert(row.at("port"));
    }
    EXPECT_EQ(seen.size(), 4u) << "each board once";
    const Ran sync = run({"records", "sync", "--db", stores_[1]});
    EXPECT_EQ(sync.status, 0);
    EXPECT_TRUE(sync.out.startsWith("0 records delivered"));
    EXPECT_EQ(report(stores_[1]).size(), 4u);
    // The line's promises, checked on what a real server and the station's journal hold.
    const Ran audit = run({"records", "audit", "--db", stores_[1], "--journal", journal().mid(7)});
    EXPECT_EQ(audit.status, 0) << audit.err.toStdString() << audit.out.toStdString();
}

// On the line's database one hand-out of serial numbers runs at a time; the stations'
// other writes do not wait for one another, nor for a hand-out.
TEST_F(Records, OnlyTheHandOutOfNumbersWaitsForAnotherStationsHandOut)
{
    using auxpad::Transaction;
    auxpad::StoreConnection first, second;
    ASSERT_TRUE(first.open(stores_[1]));
    ASSERT_TRUE(second.open(stores_[1]));
    ASSERT_TRUE(QSqlQuery(second.database()).exec("SET lock_timeout = '1s'")); // waiting is failing
    {
        Transaction write(first, Transaction::Kind::Exclusive);
        ASSERT_TRUE(write.begun()) << write.begun().error().toStdString();
        Transaction another(second, Transaction::Kind::Exclusive);
        EXPECT_TRUE(another.begun()) << "two stations write at once";
    }
    Transaction handOut(first, Transaction::Kind::Exclusive, auxpad::SerialTable::kHandOutLock);
    ASSERT_TRUE(handOut.begun()) << handOut.begun().error().toStdString();
    {
        Transaction write(second, Transaction::Kind::Exclusive);
        EXPECT_TRUE(write.begun()) << "a write goes on beside a hand-out";
    }
    Transaction secondHandOut(second, Transaction::Kind::Exclusive, auxpad::SerialTable::kHandOutLock);
    EXPECT_FALSE(secondHandOut.begun()) << "a second hand-out waits for it";
}

TEST_F(Records, NoSerialTwiceAndOnlyTheApprovedFiles)
{
    boards(3, {"--quiet", "--record-out", dir_.filePath("written.bin")});
    // A download file that is not the recipe's.
    recipe();
    write("station/data.txt", downloadText(120) + "6C\r\n");
    expectRefused(run(QStringList{"run", "--recipe", "recipe.ini"} + ports(0, 3)), "is not the recipe's file");
    // One serial for two ports.
    write("station/values.csv", "port,hardware,mcusw,dspsw,serial,code,manufacture\n"
                                "COM31,0102,MCU02.00.01,DSP02.00.07,SN0000777,0671234,061226\n"
                                "COM32,0102,MCU02.00.01,DSP02.00.07,SN0000777,0671234,061226\n");
    expectRefused(run(QStringList{"prodinfo", "--values", "values.csv"} + ports(0, 2)), "SN0000777 is given to both COM31 and COM32");
    for (std::size_t board = 0; board < sims_.size(); ++board)
        EXPECT_EQ(heard(board), 0);

    // A serial a passed record holds is refused for that board alone; --allow-reuse writes it.
    write("station/values.csv", "port,hardware,mcusw,dspsw,serial,code,manufacture\n"
                                "COM31,0102,MCU02.00.01,DSP02.00.07,SN0000777,0671234,061226\n"
                                "COM32,0102,MCU02.00.01,DSP02.00.07,SN0000778,0671234,061226\n"
                                "COM33,0102,MCU02.00.01,DSP02.00.07,SN0000777,0671234,061226\n");
    EXPECT_EQ(run(QStringList{"prodinfo", "--values", "values.csv", "--db", stores_[1]} + ports(0, 1)).status, 0);
    const Ran reused = run(QStringList{"prodinfo", "--values", "values.csv", "--json", "--db", stores_[1]} + ports(1, 2));
    EXPECT_EQ(reused.status, 1);
    const auto results = JsonLines(reused.out).results;
    EXPECT_TRUE(results.at("COM32")["ok"].toBool());
    EXPECT_FALSE(results.at("COM33")["ok"].toBool());
    EXPECT_TRUE(results.at("COM33")["message"].toString().contains("SN0000777 is on a board that passed already"));
    EXPECT_EQ(sims_[2]->stats()["frames_rx_good"], 0) << "the board was not touched";
    EXPECT_EQ(run(QStringList{"prodinfo", "--values", "values.csv", "--allow-reuse", "--db", stores_[1]} + ports(2, 1)).status, 0);
}

// Every record in the journal for `line` is there once, in the same state.
void expectDeliveredAlike(const QString& journal, const QString& line)
{
    auxpad::RecordReader kept, fed;
    ASSERT_TRUE(kept.open(journal));
    ASSERT_TRUE(fed.open(line));
    std::map<QString, auxpad::JobRecord> there;
    for (const auxpad::JobRecord& r : fed.find({}).value())
        EXPECT_TRUE(there.emplace(r.uuid, r).second) << "a job twice";
    std::size_t held = 0;
    for (const auxpad::JobRecord& r : kept.find({}).value()) {
        if (r.lineDb != auxpad::StoreUrls::shownUrl(line))
            continue;
        ++held;
        ASSERT_TRUE(there.count(r.uuid)) << r.uuid.toStdString();
        EXPECT_EQ(there[r.uuid].result, r.result);
        EXPECT_EQ(there[r.uuid].revision, r.revision);
        EXPECT_NE(r.result, "running") << "a dead process's job is closed";
    }
    EXPECT_EQ(there.size(), held);
}

TEST_F(Records, KilledAtAnyMomentLosesAndDoublesNothing)
{
    boards(4);
    // Killed as it starts, once a board has started, with every board under way, once one
    // board and then every board has ended, and as it sums up.
    const std::pair<QByteArray, int> moments[] = {{"", 0}, {"\"event\":\"start\"", 1}, {"\"event\":\"phase\"", 4},
                                                  {"\"event\":\"result\"", 1}, {"\"event\":\"result\"", 4},
                                                  {"\"event\":\"summary\"", 1}};
    for (const auto& [event, count] : moments) {
        const auto tool = start(QStringList{"selftest", "--json", "--db", stores_[1]} + ports(0, 4));
        ASSERT_TRUE(tool->waitForStarted());
        waitFor(*tool, event, count);
        tool->kill();
        tool->waitForFinished(5000);
    }
    EXPECT_EQ(run({"records", "sync", "--db", stores_[1]}).status, 0);
    expectDeliveredAlike(journal(), stores_[1]);
}

} // namespace
