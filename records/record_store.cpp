#include "records/record_store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QSysInfo>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QUrl>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace auxpad {

namespace {

// Each migration brings the schema from its index to the next version. "%ID%" is the
// key column, which the two databases spell differently.
const std::vector<std::vector<QString>> kMigrations = {
    // 1: the board jobs
    {
        "CREATE TABLE board_jobs (id %ID%, started TEXT NOT NULL, finished TEXT, station TEXT NOT NULL, "
        "port TEXT NOT NULL, device TEXT NOT NULL, job TEXT NOT NULL, result TEXT NOT NULL, caption TEXT, "
        "serial TEXT, hardware TEXT, mcusw TEXT, dspsw TEXT, code TEXT, manufacture TEXT, "
        "defaults_used INTEGER NOT NULL DEFAULT 0, disk_file TEXT, disk_size BIGINT, disk_sha256 TEXT, "
        "data_file TEXT, data_size BIGINT, data_sha256 TEXT, tool_version TEXT NOT NULL)",
        "CREATE INDEX board_jobs_started ON board_jobs (started)",
        "CREATE INDEX board_jobs_serial ON board_jobs (serial)",
    },
    // 2: what each download took, the last message, and the process that wrote the record
    {
        "ALTER TABLE board_jobs ADD COLUMN message TEXT",
        "ALTER TABLE board_jobs ADD COLUMN disk_blocks INTEGER",
        "ALTER TABLE board_jobs ADD COLUMN disk_seconds DOUBLE PRECISION",
        "ALTER TABLE board_jobs ADD COLUMN data_blocks INTEGER",
        "ALTER TABLE board_jobs ADD COLUMN data_seconds DOUBLE PRECISION",
        "ALTER TABLE board_jobs ADD COLUMN format_wait_seconds DOUBLE PRECISION",
        "ALTER TABLE board_jobs ADD COLUMN seconds DOUBLE PRECISION",
        "ALTER TABLE board_jobs ADD COLUMN pid BIGINT NOT NULL DEFAULT 0",
        "CREATE INDEX board_jobs_running ON board_jobs (result, station)",
    },
    // 3: the report's filters and its summary. Each filter's column first with the start
    // after it, so that a filtered report is read in its order; station and result ride
    // along where the summary counts them, so that it reads the index alone.
    {
        "CREATE INDEX board_jobs_station ON board_jobs (station, started, result)",
        "CREATE INDEX board_jobs_period ON board_jobs (started, station, result)",
        "CREATE INDEX board_jobs_job ON board_jobs (job, started)",
        "CREATE INDEX board_jobs_result ON board_jobs (result, started)",
        "CREATE INDEX board_jobs_port ON board_jobs (port, started)",
    },
};

constexpr const char* kColumns = "id, started, finished, station, port, device, job, result, caption, message, serial, "
                                 "hardware, mcusw, dspsw, code, manufacture, defaults_used, disk_file, disk_size, "
                                 "disk_sha256, disk_blocks, disk_seconds, data_file, data_size, data_sha256, "
                                 "data_blocks, data_seconds, format_wait_seconds, tool_version, pid, seconds";

QVariant orNull(const QString& text)
{
    return text.isNull() ? QVariant() : QVariant(text);
}

template <typename T>
QVariant orNull(const std::optional<T>& value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

// The values every write of a record sets, by their placeholders.
void bindBody(QSqlQuery& q, const JobRecord& r)
{
    q.bindValue(":finished", orNull(r.finished));
    q.bindValue(":result", r.result);
    q.bindValue(":caption", orNull(r.caption));
    q.bindValue(":message", orNull(r.message));
    q.bindValue(":serial", orNull(r.serial));
    q.bindValue(":hardware", orNull(r.hardware));
    q.bindValue(":mcusw", orNull(r.mcusw));
    q.bindValue(":dspsw", orNull(r.dspsw));
    q.bindValue(":code", orNull(r.code));
    q.bindValue(":manufacture", orNull(r.manufacture));
    q.bindValue(":defaults_used", r.defaultsUsed ? 1 : 0);
    const JobRecord::File none;
    const JobRecord::File& disk = r.disk ? *r.disk : none;
    const JobRecord::File& data = r.data ? *r.data : none;
    q.bindValue(":disk_file", r.disk ? QVariant(disk.path) : QVariant());
    q.bindValue(":disk_size", r.disk ? QVariant(disk.size) : QVariant());
    q.bindValue(":disk_sha256", r.disk ? QVariant(disk.sha256) : QVariant());
    q.bindValue(":disk_blocks", orNull(disk.blocks));
    q.bindValue(":disk_seconds", orNull(disk.seconds));
    q.bindValue(":data_file", r.data ? QVariant(data.path) : QVariant());
    q.bindValue(":data_size", r.data ? QVariant(data.size) : QVariant());
    q.bindValue(":data_sha256", r.data ? QVariant(data.sha256) : QVariant());
    q.bindValue(":data_blocks", orNull(data.blocks));
    q.bindValue(":data_seconds", orNull(data.seconds));
    q.bindValue(":format_wait_seconds", orNull(r.formatWaitSeconds));
    q.bindValue(":seconds", orNull(r.seconds));
}

void readRecord(const QSqlQuery& q, JobRecord& r)
{
    // Each value read once: a report reads a hundred thousand records of thirty.
    auto text = [&](int i) {
        const QVariant v = q.value(i);
        return v.isNull() ? QString() : v.toString();
    };
    auto number = [&](int i) {
        const QVariant v = q.value(i);
        return v.isNull() ? std::optional<double>() : v.toDouble();
    };
    auto file = [&](int first) -> std::optional<JobRecord::File> {
        if (q.value(first).isNull())
            return std::nullopt;
        JobRecord::File f;
        f.path = text(first);
        f.size = q.value(first + 1).toLongLong();
        f.sha256 = text(first + 2);
        f.seconds = number(first + 4);
        if (const QVariant blocks = q.value(first + 3); !blocks.isNull())
            f.blocks = blocks.toInt();
        return f;
    };
    r.id = q.value(0).toLongLong();
    r.started = text(1);
    r.finished = text(2);
    r.station = text(3);
    r.port = text(4);
    r.device = text(5);
    r.job = text(6);
    r.result = text(7);
    r.caption = text(8);
    r.message = text(9);
    r.serial = text(10);
    r.hardware = text(11);
    r.mcusw = text(12);
    r.dspsw = text(13);
    r.code = text(14);
    r.manufacture = text(15);
    r.defaultsUsed = q.value(16).toInt() != 0;
    r.disk = file(17);
    r.data = file(22);
    r.formatWaitSeconds = number(27);
    r.toolVersion = text(28);
    r.pid = q.value(29).toLongLong();
    r.seconds = number(30);
}

} // namespace

void JobRecord::end(const QString& how)
{
    finished = recordTime();
    result = how;
    const QDateTime from = QDateTime::fromString(started, Qt::ISODateWithMs);
    const QDateTime to = QDateTime::fromString(finished, Qt::ISODateWithMs);
    if (from.isValid() && to.isValid())
        seconds = static_cast<double>(from.msecsTo(to)) / 1000;
}

QString recordTime()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

RecordStore::RecordStore()
{
    static std::atomic<int> stores{0};
    connection_ = QStringLiteral("auxpad-records-%1").arg(stores++);
}

RecordStore::~RecordStore()
{
    if (db_.isValid()) {
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection_);
    }
}

const QString RecordStore::kOptionHelp =
    QStringLiteral("Where the records are: sqlite:PATH or postgresql://user[:password]@host[:port]/dbname "
                   "(default: $AUXPAD_FLASH_DB, else the station's own SQLite file).");

QString RecordStore::chooseUrl(const QString& option)
{
    if (!option.isEmpty())
        return option;
    if (const QString env = qEnvironmentVariable("AUXPAD_FLASH_DB"); !env.isEmpty())
        return env;
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty())
        data = QDir::homePath() + "/.local/share";
    return "sqlite:" + data + "/auxpad-flash/records.sqlite";
}

QString RecordStore::checkUrl(const QString& url)
{
    if (url.startsWith("sqlite:"))
        return url.size() > 7 ? QString() : QStringLiteral("sqlite: needs the path of the file");
    if (url.startsWith("postgresql://") || url.startsWith("postgres://")) {
        const QUrl parsed(url);
        if (!parsed.isValid() || parsed.host().isEmpty() || parsed.path().size() < 2)
            return QStringLiteral("%1 is not postgresql://user[:password]@host[:port]/dbname").arg(url);
        return {};
    }
    return QStringLiteral("%1 is neither sqlite:PATH nor postgresql://user[:password]@host[:port]/dbname").arg(url);
}

bool RecordStore::fail(const QString& what, const QString& why)
{
    lastError_ = QStringLiteral("the records at %1 cannot be %2: %3").arg(url_, what, why);
    return false;
}

QString RecordStore::open(const QString& url, Opening how)
{
    url_ = url;
    if (QString why = checkUrl(url); !why.isEmpty())
        return lastError_ = why;
    postgres_ = !url.startsWith("sqlite:");
    db_ = QSqlDatabase::addDatabase(postgres_ ? "QPSQL" : "QSQLITE", connection_);
    if (!db_.isValid())
        return lastError_ = QStringLiteral("Qt has no %1 driver; install %2")
                                .arg(postgres_ ? "PostgreSQL" : "SQLite", postgres_ ? "libqt6sql6-psql" : "libqt6sql6-sqlite");
    if (postgres_) {
        const QUrl parsed(url);
        db_.setHostName(parsed.host());
        db_.setPort(parsed.port(5432));
        db_.setUserName(parsed.userName());
        db_.setPassword(parsed.password());
        db_.setDatabaseName(parsed.path().mid(1));
        db_.setConnectOptions("connect_timeout=3");
    } else {
        const QString path = url.mid(7);
        if (how == Opening::MustExist && !QFileInfo(path).isFile()) {
            fail("opened", "there is no such file");
            return lastError_;
        }
        QDir().mkpath(QFileInfo(path).absolutePath());
        db_.setDatabaseName(path);
        // Another station process may be writing; it is waited for, up to a point.
        db_.setConnectOptions("QSQLITE_BUSY_TIMEOUT=5000");
    }
    if (!db_.open()) {
        fail("opened", db_.lastError().text());
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection_);
        return lastError_;
    }
    const QStringList tables = how == Opening::MustExist ? db_.tables() : QStringList();
    // PostgreSQL names a table of a schema other than public with the schema before it.
    if (how == Opening::MustExist
        && std::none_of(tables.cbegin(), tables.cend(), [](const QString& t) { return t.section('.', -1) == "board_jobs"; })) {
        fail("read", "the database holds no records of board jobs");
        db_.close();
        return lastError_;
    }
    if (postgres_) {
        // The server's notices (a table that is there already) are nobody's business.
        QSqlQuery(db_).exec("SET client_min_messages TO WARNING");
    } else {
        // A write-ahead log lets the window and a command, or two commands, write at once;
        // a process killed in the middle leaves the file readable.
        QSqlQuery pragma(db_);
        pragma.exec("PRAGMA journal_mode=WAL");
        pragma.exec("PRAGMA synchronous=NORMAL");
    }
    if (!migrate()) {
        db_.close();
        return lastError_;
    }
    return {};
}

bool RecordStore::migrate()
{
    QSqlQuery q(db_);
    // One process at a time brings the schema up to date.
    if (!q.exec(postgres_ ? "BEGIN" : "BEGIN IMMEDIATE"))
        return fail("written", q.lastError().text());
    auto rollback = [&](const QString& why) {
        QSqlQuery(db_).exec("ROLLBACK");
        return fail("brought up to date", why);
    };
    if (postgres_ && !q.exec("SELECT pg_advisory_xact_lock(5523001)"))
        return rollback(q.lastError().text());
    if (!q.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)"))
        return rollback(q.lastError().text());
    if (!q.exec("SELECT version FROM schema_version"))
        return rollback(q.lastError().text());
    int version = 0;
    const bool hasRow = q.next();
    if (hasRow)
        version = q.value(0).toInt();
    if (version > kSchemaVersion)
        return rollback(QStringLiteral("they are of schema version %1, newer than this tool's %2").arg(version).arg(kSchemaVersion));
    for (int v = version; v < kSchemaVersion; ++v) {
        for (QString statement : kMigrations[static_cast<std::size_t>(v)]) {
            statement.replace("%ID%", postgres_ ? "BIGSERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT");
            if (!q.exec(statement))
                return rollback(q.lastError().text());
        }
    }
    const QString setVersion = hasRow ? "UPDATE schema_version SET version = %1" : "INSERT INTO schema_version VALUES (%1)";
    if (!q.exec(setVersion.arg(kSchemaVersion)) || !q.exec("COMMIT"))
        return rollback(q.lastError().text());
    return true;
}

bool RecordStore::begin(JobRecord& record)
{
    if (!isOpen())
        return fail("written", "they are not open");
    QSqlQuery q(db_);
    q.prepare("INSERT INTO board_jobs (started, finished, station, port, device, job, result, caption, message, serial, "
              "hardware, mcusw, dspsw, code, manufacture, defaults_used, disk_file, disk_size, disk_sha256, disk_blocks, "
              "disk_seconds, data_file, data_size, data_sha256, data_blocks, data_seconds, format_wait_seconds, "
              "seconds, tool_version, pid) VALUES (:started, :finished, :station, :port, :device, :job, :result, :caption, "
              ":message, :serial, :hardware, :mcusw, :dspsw, :code, :manufacture, :defaults_used, :disk_file, "
              ":disk_size, :disk_sha256, :disk_blocks, :disk_seconds, :data_file, :data_size, :data_sha256, "
              ":data_blocks, :data_seconds, :format_wait_seconds, :seconds, :tool_version, :pid) RETURNING id");
    q.bindValue(":started", record.started);
    q.bindValue(":station", record.station);
    q.bindValue(":port", record.port);
    q.bindValue(":device", record.device);
    q.bindValue(":job", record.job);
    q.bindValue(":tool_version", record.toolVersion);
    q.bindValue(":pid", record.pid);
    bindBody(q, record);
    if (!q.exec() || !q.next())
        return fail("written", q.lastError().text());
    record.id = q.value(0).toLongLong();
    return true;
}

bool RecordStore::finish(const JobRecord& record)
{
    if (!isOpen())
        return fail("written", "they are not open");
    QSqlQuery q(db_);
    q.prepare("UPDATE board_jobs SET finished = :finished, result = :result, caption = :caption, message = :message, "
              "serial = :serial, hardware = :hardware, mcusw = :mcusw, dspsw = :dspsw, code = :code, "
              "manufacture = :manufacture, defaults_used = :defaults_used, disk_file = :disk_file, "
              "disk_size = :disk_size, disk_sha256 = :disk_sha256, disk_blocks = :disk_blocks, "
              "disk_seconds = :disk_seconds, data_file = :data_file, data_size = :data_size, "
              "data_sha256 = :data_sha256, data_blocks = :data_blocks, data_seconds = :data_seconds, "
              "format_wait_seconds = :format_wait_seconds, seconds = :seconds WHERE id = :id");
    bindBody(q, record);
    q.bindValue(":id", static_cast<qlonglong>(record.id));
    if (!q.exec())
        return fail("written", q.lastError().text());
    return true;
}

int RecordStore::closeLeftovers()
{
    if (!isOpen())
        return 0;
    QSqlQuery running(db_);
    running.prepare("SELECT id, pid FROM board_jobs WHERE result = 'running' AND station = :station");
    running.bindValue(":station", QSysInfo::machineHostName());
    if (!running.exec())
        return 0;
    std::vector<qlonglong> gone;
    while (running.next()) {
        const auto pid = static_cast<pid_t>(running.value(1).toLongLong());
        if (pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH)
            gone.push_back(running.value(0).toLongLong());
    }
    int closed = 0;
    for (const qlonglong id : gone) {
        QSqlQuery q(db_);
        q.prepare("UPDATE board_jobs SET result = 'interrupted', finished = :now, message = :why "
                  "WHERE id = :id AND result = 'running'");
        q.bindValue(":now", recordTime());
        q.bindValue(":why", QStringLiteral("the process that ran the job ended before the job did"));
        q.bindValue(":id", id);
        closed += q.exec() && q.numRowsAffected() > 0;
    }
    return closed;
}

namespace {

constexpr const char* kTextColumns[] = {"started", "finished", "station", "port", "job", "result", "caption", "serial",
                                        "hardware", "mcusw", "dspsw", "code", "manufacture", "disk_file", "disk_sha256",
                                        "data_file", "data_sha256"};
constexpr const char* kNumberColumns[] = {"disk_blocks", "data_blocks", "seconds"};

} // namespace

std::map<QString, double> RecordStore::longest(const RecordFilter& filter)
{
    std::map<QString, double> out;
    if (!isOpen())
        return out;
    const QString lineFeed = postgres_ ? "chr(10)" : "char(10)";
    QStringList parts;
    for (const QString c : kTextColumns) {
        // Only the texts the station writes can hold a line break.
        const bool multiLine = c == "caption";
        parts << (multiLine ? QStringLiteral("MAX(LENGTH(REPLACE(%1, %2, '\\n')))").arg(c, lineFeed)
                            : QStringLiteral("MAX(LENGTH(%1))").arg(c));
    }
    for (const char* c : kNumberColumns)
        parts << QStringLiteral("MAX(%1)").arg(c);
    QSqlQuery q(db_);
    q.prepare("SELECT " + parts.join(", ") + " FROM board_jobs" + whereOf(filter));
    bindFilter(q, filter);
    if (!q.exec() || !q.next()) {
        fail("read", q.lastError().text());
        return out;
    }
    int i = 0;
    for (const char* c : kTextColumns)
        out[c] = q.value(i++).toDouble();
    for (const char* c : kNumberColumns)
        out[c] = q.value(i++).toDouble();
    return out;
}

bool RecordStore::visit(const RecordFilter& filter, const std::function<void(const JobRecord&)>& each)
{
    if (!isOpen())
        return fail("read", "they are not open");
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1 FROM board_jobs").arg(kColumns) + whereOf(filter) + " ORDER BY started, id");
    bindFilter(q, filter);
    if (!q.exec())
        return fail("read", q.lastError().text());
    JobRecord record;
    while (q.next()) {
        readRecord(q, record);
        each(record);
    }
    return true;
}

std::vector<JobRecord> RecordStore::find(const RecordFilter& filter)
{
    std::vector<JobRecord> out;
    visit(filter, [&](const JobRecord& r) { out.push_back(r); });
    return out;
}

} // namespace auxpad
