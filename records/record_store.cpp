#include "records/record_store.h"
#include "records/sql_values.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QSysInfo>
#include <QDir>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>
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
    // 3: the job's own id, so that a record delivered from a station's journal twice, or
    // its start after its end, stays one row with its latest state; and in the journal,
    // the line database a record is held for and how far it was delivered there
    {
        "ALTER TABLE board_jobs ADD COLUMN job_uuid TEXT",
        "ALTER TABLE board_jobs ADD COLUMN revision INTEGER NOT NULL DEFAULT 1",
        "ALTER TABLE board_jobs ADD COLUMN line_db TEXT",
        "ALTER TABLE board_jobs ADD COLUMN delivered INTEGER NOT NULL DEFAULT 0",
        "CREATE UNIQUE INDEX board_jobs_uuid ON board_jobs (job_uuid)",
        "CREATE INDEX board_jobs_held ON board_jobs (line_db) WHERE delivered < revision",
    },
    // 4: a line's recipe and what it set, and the serial numbers the records hand out:
    // each one once, kept as handed out even when it never reached a board
    {
        "ALTER TABLE board_jobs ADD COLUMN recipe TEXT",
        "ALTER TABLE board_jobs ADD COLUMN recipe_sha256 TEXT",
        "ALTER TABLE board_jobs ADD COLUMN serial_source TEXT",
        "ALTER TABLE board_jobs ADD COLUMN readback TEXT",
        "CREATE TABLE serial_reservations (serial TEXT PRIMARY KEY, recipe TEXT, station TEXT NOT NULL, "
        "port TEXT NOT NULL, reserved TEXT NOT NULL, state TEXT NOT NULL)",
    },
    // 5: the report's filters and its summary. Each filter's column first with the start
    // after it, so that a filtered report is read in its order. The summary counts by
    // station and the hour of the start, in the order of an index of just that, with the
    // result and the start along, so that it reads that index alone and sorts nothing.
    {
        "CREATE INDEX board_jobs_station ON board_jobs (station, started, result)",
        "CREATE INDEX board_jobs_hour ON board_jobs (station, substr(started, 1, 13), result, started)",
        "CREATE INDEX board_jobs_job ON board_jobs (job, started)",
        "CREATE INDEX board_jobs_result ON board_jobs (result, started)",
        "CREATE INDEX board_jobs_port ON board_jobs (port, started)",
    },
    // 6: the labels a passed board is given, from queued to printed, so that none is
    // lost when the printer is away and none printed twice unasked
    {
        "CREATE TABLE labels (id %ID%, bring_up TEXT, serial TEXT NOT NULL, data TEXT NOT NULL, recipe TEXT, "
        "printer TEXT NOT NULL, state TEXT NOT NULL, job_id INTEGER NOT NULL DEFAULT 0, reason TEXT, "
        "unsure INTEGER NOT NULL DEFAULT 0, attempts INTEGER NOT NULL DEFAULT 0, reprint_reason TEXT, "
        "queued TEXT NOT NULL, handed TEXT, finished TEXT)",
        "CREATE INDEX labels_serial ON labels (serial, id)",
        "CREATE INDEX labels_state ON labels (state, id)",
    },
    // 7: who ran each job, for which work order, and why an exception was asked for; the
    // order is work_order, as ORDER is SQL's own word. Filtered like the station.
    {
        "ALTER TABLE board_jobs ADD COLUMN operator TEXT",
        "ALTER TABLE board_jobs ADD COLUMN work_order TEXT",
        "ALTER TABLE board_jobs ADD COLUMN reason TEXT",
        "CREATE INDEX board_jobs_operator ON board_jobs (operator, started)",
        "CREATE INDEX board_jobs_work_order ON board_jobs (work_order, started)",
    },
    // 8: serial leases. In the line's database, a number leased to a station is a
    // reservation of that station in the state "leased". In a station's journal, the
    // numbers leased to it, each with its state, delivered to the line's database as the
    // records are (a revision and how far it was delivered).
    {
        "CREATE TABLE serial_leases (line_db TEXT NOT NULL, serial TEXT NOT NULL, recipe TEXT, station TEXT NOT NULL, "
        "port TEXT NOT NULL DEFAULT '', taken TEXT, state TEXT NOT NULL, revision INTEGER NOT NULL DEFAULT 1, "
        "delivered INTEGER NOT NULL DEFAULT 1, PRIMARY KEY (line_db, serial))",
        "CREATE INDEX serial_reservations_station ON serial_reservations (station, state, serial)",
    },
    // 9: every store's own identity, made when it is: a journal's is what holds a lease,
    // whatever its station is called. In the line's database, the journal each number is
    // leased to, and the one that wrote it to a board, which must be that one; the
    // journals that delivered there under each station name; the leases given back for a
    // journal that is gone, with why. In a journal, a number's state the line refused, and
    // when it joined the lease.
    {
        "CREATE TABLE store_identity (id TEXT NOT NULL, created TEXT NOT NULL)",
        "INSERT INTO store_identity (id, created) VALUES ('%UUID%', '%NOW%')",
        "ALTER TABLE board_jobs ADD COLUMN journal TEXT",
        "ALTER TABLE serial_reservations ADD COLUMN journal TEXT",
        "ALTER TABLE serial_reservations ADD COLUMN written_by TEXT CONSTRAINT serial_written_by_its_journal "
        "CHECK (state <> 'written' OR written_by IS NULL OR written_by = COALESCE(journal, ''))",
        "CREATE INDEX serial_reservations_journal ON serial_reservations (journal, state, serial)",
        // What no journal holds yet is looked for at every delivery: found at once, as a
        // rule nothing.
        "CREATE INDEX serial_reservations_unclaimed ON serial_reservations (station) WHERE journal IS NULL",
        "CREATE TABLE journals (journal TEXT NOT NULL, station TEXT NOT NULL, host TEXT NOT NULL, "
        "first_seen TEXT NOT NULL, last_delivered TEXT, PRIMARY KEY (journal, station))",
        "CREATE TABLE lease_releases (released TEXT NOT NULL, journal TEXT NOT NULL, serials INTEGER NOT NULL, "
        "reason TEXT NOT NULL, station TEXT NOT NULL, host TEXT NOT NULL)",
        "ALTER TABLE serial_leases ADD COLUMN refused TEXT",
        "ALTER TABLE serial_leases ADD COLUMN leased TEXT",
        // A board takes the lowest number of its station's lease, and a delivery sends the
        // states not yet delivered: each read through an index of just that, a lease of a
        // thousand numbers included.
        "CREATE INDEX serial_leases_lease ON serial_leases (line_db, station, state, serial)",
        "CREATE INDEX serial_leases_held ON serial_leases (line_db, serial) WHERE delivered < revision",
        // Whether a serial passed is asked of every board that arrives, and boards fresh
        // from the maker all carry one serial: the passed records alone are looked at.
        "CREATE INDEX board_jobs_serial_passed ON board_jobs (serial, job, result)",
        "DROP INDEX IF EXISTS board_jobs_serial", // the one above serves its reads, and a write is one index fewer
    },
};

QString text(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

std::optional<double> number(const QVariant& v)
{
    return v.isNull() ? std::optional<double>() : v.toDouble();
}

// The columns of a record, each with how it is written and read: the one list every
// statement is made from.
struct Column {
    const char* name;
    QVariant (*get)(const JobRecord&);
    void (*set)(JobRecord&, const QVariant&);
};

#define TEXT_COLUMN(column, member)                                                                                   \
    Column                                                                                                            \
    {                                                                                                                 \
        column, [](const JobRecord& r) { return orNull(r.member); },                                                  \
            [](JobRecord& r, const QVariant& v) { r.member = text(v); }                                               \
    }
// A download file's columns: the path says whether there is one, so it comes first.
#define FILE_COLUMN(prefix, suffix, member, get, set)                                                                 \
    Column                                                                                                            \
    {                                                                                                                 \
        prefix suffix, [](const JobRecord& r) { return r.member ? QVariant(get) : QVariant(); },                       \
            [](JobRecord& r, const QVariant& v) {                                                                     \
                if (r.member)                                                                                         \
                    set;                                                                                              \
            }                                                                                                         \
    }
#define FILE_PATH_COLUMN(prefix, member)                                                                              \
    Column{prefix "_file", [](const JobRecord& r) { return r.member ? QVariant(r.member->path) : QVariant(); },        \
           [](JobRecord& r, const QVariant& v) {                                                                      \
               r.member.reset();                                                                                      \
               if (!v.isNull())                                                                                       \
                   r.member.emplace().path = text(v);                                                                 \
           }}

// The columns a report's table shows come first: a table of a hundred thousand records
// reads those alone.
const Column kColumns[] = {
    TEXT_COLUMN("started", started),
    TEXT_COLUMN("finished", finished),
    TEXT_COLUMN("station", station),
    TEXT_COLUMN("journal", journal), // shown beside the station where two journals share its name
    TEXT_COLUMN("port", port),
    TEXT_COLUMN("job", job),
    TEXT_COLUMN("result", result),
    TEXT_COLUMN("caption", caption),
    TEXT_COLUMN("serial", serial),
    TEXT_COLUMN("hardware", hardware),
    TEXT_COLUMN("mcusw", mcusw),
    TEXT_COLUMN("dspsw", dspsw),
    TEXT_COLUMN("code", code),
    TEXT_COLUMN("manufacture", manufacture),
    FILE_PATH_COLUMN("disk", disk),
    FILE_COLUMN("disk", "_sha256", disk, r.disk->sha256, r.disk->sha256 = text(v)),
    FILE_COLUMN("disk", "_blocks", disk, orNull(r.disk->blocks), if (!v.isNull()) r.disk->blocks = v.toInt()),
    FILE_PATH_COLUMN("data", data),
    FILE_COLUMN("data", "_sha256", data, r.data->sha256, r.data->sha256 = text(v)),
    FILE_COLUMN("data", "_blocks", data, orNull(r.data->blocks), if (!v.isNull()) r.data->blocks = v.toInt()),
    Column{"seconds", [](const JobRecord& r) { return orNull(r.seconds); },
           [](JobRecord& r, const QVariant& v) { r.seconds = number(v); }},
    // The table ends here.
    TEXT_COLUMN("device", device),
    TEXT_COLUMN("message", message),
    Column{"defaults_used", [](const JobRecord& r) { return QVariant(r.defaultsUsed ? 1 : 0); },
           [](JobRecord& r, const QVariant& v) { r.defaultsUsed = v.toInt() != 0; }},
    FILE_COLUMN("disk", "_size", disk, r.disk->size, r.disk->size = v.toLongLong()),
    FILE_COLUMN("disk", "_seconds", disk, orNull(r.disk->seconds), r.disk->seconds = number(v)),
    FILE_COLUMN("data", "_size", data, r.data->size, r.data->size = v.toLongLong()),
    FILE_COLUMN("data", "_seconds", data, orNull(r.data->seconds), r.data->seconds = number(v)),
    Column{"format_wait_seconds", [](const JobRecord& r) { return orNull(r.formatWaitSeconds); },
           [](JobRecord& r, const QVariant& v) { r.formatWaitSeconds = number(v); }},
    TEXT_COLUMN("tool_version", toolVersion),
    Column{"pid", [](const JobRecord& r) { return QVariant(r.pid); },
           [](JobRecord& r, const QVariant& v) { r.pid = v.toLongLong(); }},
    TEXT_COLUMN("job_uuid", uuid),
    Column{"revision", [](const JobRecord& r) { return QVariant(r.revision); },
           [](JobRecord& r, const QVariant& v) { r.revision = v.toInt(); }},
    TEXT_COLUMN("line_db", lineDb),
    TEXT_COLUMN("recipe", recipe),
    TEXT_COLUMN("recipe_sha256", recipeSha256),
    TEXT_COLUMN("serial_source", serialSource),
    TEXT_COLUMN("readback", readBack),
    TEXT_COLUMN("operator", operatorId),
    TEXT_COLUMN("work_order", order),
    TEXT_COLUMN("reason", reason),
};
constexpr std::size_t kTableColumns = 21;

#undef TEXT_COLUMN
#undef FILE_COLUMN
#undef FILE_PATH_COLUMN

QString columnList(std::size_t count = std::size(kColumns))
{
    QStringList names;
    for (std::size_t i = 0; i < count; ++i)
        names << kColumns[i].name;
    return names.join(", ");
}

// "id, started, ...": what a read selects, in the order readRecord takes it.
QString selectList(std::size_t count = std::size(kColumns))
{
    return "id, " + columnList(count);
}

void readRecord(const QSqlQuery& q, JobRecord& r, std::size_t count = std::size(kColumns))
{
    r.id = q.value(0).toLongLong();
    for (std::size_t i = 0; i < count; ++i)
        kColumns[i].set(r, q.value(static_cast<int>(i + 1)));
}

// A new record, or a later state of one already there; never an earlier state over a
// later one.
QString upsertStatement()
{
    QStringList values, updates;
    for (const Column& c : kColumns) {
        values << "?";
        updates << QStringLiteral("%1 = excluded.%1").arg(c.name);
    }
    return QStringLiteral("INSERT INTO board_jobs (%1) VALUES (%2) ON CONFLICT (job_uuid) DO UPDATE SET %3 "
                          "WHERE board_jobs.revision <= excluded.revision")
        .arg(columnList(), values.join(", "), updates.join(", "));
}

} // namespace

QString recordTime(const Clock& clock)
{
    return clock.wallTime().toString(Qt::ISODateWithMs);
}

RecordStore::RecordStore() : station_(stationName({}))
{
    static std::atomic<int> stores{0};
    connection_ = QStringLiteral("auxpad-records-%1").arg(stores++);
}

RecordStore::~RecordStore()
{
    statements_.clear();
    if (db_.isValid()) {
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection_);
    }
}

const QString RecordStore::kOptionHelp =
    QStringLiteral("The line's database, fed from this station's journal: sqlite:PATH or "
                   "postgresql://user@host[:port]/dbname (default: $AUXPAD_FLASH_DB; a password comes from "
                   "$PGPASSWORD or ~/.pgpass).");

QString RecordStore::journalUrl()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty())
        data = QDir::homePath() + "/.local/share";
    return "sqlite:" + data + "/auxpad-flash/records.sqlite";
}

QString RecordStore::lineUrl(const QString& option)
{
    QString url = option.isEmpty() ? qEnvironmentVariable("AUXPAD_FLASH_DB") : option;
    if (!url.isEmpty() && shownUrl(url) == shownUrl(journalUrl()))
        return {}; // the journal is nobody's line database
    return url;
}

QString RecordStore::stationName(const QString& option)
{
    QString name = option.isEmpty() ? qEnvironmentVariable("AUXPAD_FLASH_STATION") : option;
    return name.isEmpty() ? QSysInfo::machineHostName() : name;
}

QString RecordStore::chooseUrl(const QString& option)
{
    const QString line = lineUrl(option);
    return line.isEmpty() ? journalUrl() : line;
}

QString RecordStore::shownUrl(const QString& url)
{
    if (url.startsWith("sqlite:"))
        return "sqlite:" + QFileInfo(url.mid(7)).absoluteFilePath();
    const QUrl parsed(url);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return QStringLiteral("a database URL that does not parse");
    return QStringLiteral("%1://%2@%3:%4%5")
        .arg(parsed.scheme(), parsed.userName(), parsed.host())
        .arg(parsed.port(5432))
        .arg(parsed.path());
}

Expected<void, QString> RecordStore::checkUrl(const QString& url)
{
    if (url.startsWith("sqlite:")) {
        if (url.size() > 7)
            return {};
        return unexpected(QStringLiteral("sqlite: needs the path of the file"));
    }
    if (url.startsWith("postgresql://") || url.startsWith("postgres://")) {
        const QUrl parsed(url);
        if (!parsed.isValid() || parsed.host().isEmpty() || parsed.path().size() < 2)
            return unexpected(
                QStringLiteral("%1 is not postgresql://user[:password]@host[:port]/dbname").arg(shownUrl(url)));
        return {};
    }
    return unexpected(
        QStringLiteral("a database URL is either sqlite:PATH or postgresql://user[:password]@host[:port]/dbname"));
}

Unexpected<QString> RecordStore::fail(const QString& what, const QString& why) const
{
    return unexpected(QStringLiteral("the records at %1 cannot be %2: %3").arg(shownUrl(url_), what, why));
}

Expected<void, QString> RecordStore::open(const QString& url, Opening how)
{
    url_ = url;
    identity_.clear();
    statements_.clear();
    const bool mayCreate = how == Opening::MayCreate;
    if (auto checked = checkUrl(url); !checked)
        return checked;
    postgres_ = !url.startsWith("sqlite:");
    if (db_.isValid()) { // opened before, and closed: its connection goes first
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection_);
    }
    db_ = QSqlDatabase::addDatabase(postgres_ ? "QPSQL" : "QSQLITE", connection_);
    if (!db_.isValid())
        return unexpected(QStringLiteral("Qt has no %1 driver; install %2")
                              .arg(postgres_ ? "PostgreSQL" : "SQLite", postgres_ ? "libqt6sql6-psql" : "libqt6sql6-sqlite"));
    if (postgres_) {
        const QUrl parsed(url);
        db_.setHostName(parsed.host());
        db_.setPort(parsed.port(5432));
        db_.setUserName(parsed.userName());
        db_.setPassword(parsed.password()); // none: libpq takes $PGPASSWORD or ~/.pgpass
        db_.setDatabaseName(parsed.path().mid(1));
        db_.setConnectOptions("connect_timeout=3");
    } else {
        const QString path = url.mid(7);
        if (!mayCreate && !QFileInfo(path).isFile())
            return fail("opened", "there is no such file");
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return fail("created", "the folder " + QFileInfo(path).absolutePath() + " cannot be made");
        db_.setDatabaseName(path);
        // Another station process may be writing; it is waited for, up to a point.
        db_.setConnectOptions(how == Opening::ReadOnly ? "QSQLITE_BUSY_TIMEOUT=5000;QSQLITE_OPEN_READONLY"
                                                       : "QSQLITE_BUSY_TIMEOUT=5000");
    }
    if (!db_.open()) {
        auto failure = fail("opened", db_.lastError().text());
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection_);
        return failure;
    }
    const QStringList tables = !mayCreate ? db_.tables() : QStringList();
    // PostgreSQL names a table of a schema other than public with the schema before it.
    if (!mayCreate
        && std::none_of(tables.cbegin(), tables.cend(), [](const QString& t) { return t.section('.', -1) == "board_jobs"; })) {
        db_.close();
        return fail("read", "the database holds no records of board jobs");
    }
    if (postgres_) {
        // The server's notices (a table that is there already) are nobody's business.
        QSqlQuery(db_).exec("SET client_min_messages TO WARNING");
        if (how == Opening::ReadOnly)
            QSqlQuery(db_).exec("SET default_transaction_read_only = on");
    } else if (how != Opening::ReadOnly) {
        // A write-ahead log lets the window and a command, or two commands, write at once;
        // a process killed in the middle leaves the file readable.
        QSqlQuery pragma(db_);
        pragma.exec("PRAGMA journal_mode=WAL");
        pragma.exec("PRAGMA synchronous=NORMAL");
    }
    if (auto migrated = migrate(); !migrated) {
        db_.close();
        return migrated;
    }
    return {};
}

void RecordStore::close()
{
    identity_.clear();
    statements_.clear();
    if (db_.isOpen())
        db_.close();
}

Expected<void, QString> RecordStore::migrate()
{
    QSqlQuery q(db_);
    // A store already up to date is not written to: a report may read one that takes no
    // writes.
    if (q.exec("SELECT version FROM schema_version") && q.next() && q.value(0).toInt() == kSchemaVersion)
        return {};
    // One process at a time brings the schema up to date.
    if (!q.exec(postgres_ ? "BEGIN" : "BEGIN IMMEDIATE"))
        return fail("written", q.lastError().text());
    auto rollback = [&](const QString& why) -> Expected<void, QString> {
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
            statement.replace("%UUID%", QUuid::createUuid().toString(QUuid::WithoutBraces));
            statement.replace("%NOW%", recordTime(*clock_));
            if (!q.exec(statement))
                return rollback(q.lastError().text());
        }
    }
    const QString setVersion = hasRow ? "UPDATE schema_version SET version = %1" : "INSERT INTO schema_version VALUES (%1)";
    if (!q.exec(setVersion.arg(kSchemaVersion)) || !q.exec("COMMIT"))
        return rollback(q.lastError().text());
    return {};
}

QSqlQuery& RecordStore::prepared(const QString& sql)
{
    auto it = statements_.find(sql);
    if (it == statements_.end()) {
        QSqlQuery q(db_);
        q.setForwardOnly(true);
        q.prepare(sql); // a statement that does not prepare says why when it runs
        it = statements_.emplace(sql, std::move(q)).first;
    }
    return it->second;
}

Expected<QSqlQuery*, QString> RecordStore::execute(const QString& sql, const QVariantList& values, const char* what)
{
    if (!isOpen())
        return fail(QLatin1String(what), "they are not open");
    QSqlQuery& q = prepared(sql);
    for (const QVariant& value : values)
        q.addBindValue(value);
    if (!q.exec()) {
        const QString why = q.lastError().text();
        q.finish();
        return fail(QLatin1String(what), why);
    }
    return &q;
}

Expected<std::vector<QVariantList>, QString> RecordStore::rows(const QString& sql, const QVariantList& values)
{
    if (!isOpen())
        return fail("read", "they are not open");
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant& value : values)
        q.addBindValue(value);
    if (!q.exec())
        return fail("read", q.lastError().text());
    std::vector<QVariantList> out;
    const int columns = q.record().count();
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < columns; ++i)
            row << q.value(i);
        out.push_back(std::move(row));
    }
    return out;
}

Expected<QString, QString> RecordStore::identity()
{
    if (!identity_.isEmpty())
        return identity_;
    if (!isOpen())
        return fail("read", "they are not open");
    QSqlQuery q(db_);
    if (!q.exec("SELECT id FROM store_identity") || !q.next())
        return fail("read", q.lastError().isValid() ? q.lastError().text() : QStringLiteral("they have no identity"));
    identity_ = q.value(0).toString();
    return identity_;
}

Expected<void, QString> RecordStore::save(const JobRecord& record)
{
    return saveAll({record});
}

const QString RecordStore::kRecordsChannel = QStringLiteral("auxpad_records");

Expected<void, QString> RecordStore::saveAll(const std::vector<JobRecord>& records, const QString& announce)
{
    if (!isOpen())
        return fail("written", "they are not open");
    if (!db_.transaction())
        return fail("written", db_.lastError().text());
    static const QString upsert = upsertStatement();
    QSqlQuery& q = prepared(upsert);
    for (const JobRecord& record : records) {
        for (const Column& c : kColumns)
            q.addBindValue(c.get(record));
        if (!q.exec()) {
            const QString why = q.lastError().text();
            db_.rollback();
            return fail("written", why);
        }
    }
    // Told to the listeners when the transaction commits, and only then.
    if (postgres_ && !announce.isEmpty()) {
        QSqlQuery notify(db_);
        notify.prepare("SELECT pg_notify(?, '')");
        notify.addBindValue(announce);
        if (!notify.exec()) {
            const QString why = notify.lastError().text();
            db_.rollback();
            return fail("written", why);
        }
    }
    if (!db_.commit()) {
        const QString why = db_.lastError().text();
        db_.rollback();
        return fail("written", why);
    }
    return {};
}

Expected<QSqlDriver*, QString> RecordStore::subscribe(const QString& channel)
{
    if (!isOpen())
        return fail("read", "they are not open");
    if (!postgres_)
        return fail("listened to", "a SQLite file has no channels");
    if (!db_.driver()->subscribeToNotification(channel))
        return fail("listened to", db_.driver()->lastError().text());
    return db_.driver();
}

Expected<qint64, QString> RecordStore::changeMark()
{
    if (!isOpen())
        return fail("read", "they are not open");
    QSqlQuery q(db_);
    if (!q.exec(postgres_ ? "SELECT 0" : "PRAGMA data_version") || !q.next())
        return fail("read", q.lastError().text());
    return q.value(0).toLongLong();
}

Expected<int, QString> RecordStore::heldCount(const QString& lineDb)
{
    auto q = execute("SELECT COUNT(*) FROM board_jobs WHERE line_db = ? AND delivered < revision", {lineDb}, "read");
    if (!q)
        return unexpected(q.error());
    const int count = (*q)->next() ? (*q)->value(0).toInt() : 0;
    (*q)->finish();
    return count;
}

Expected<std::vector<JobRecord>, QString> RecordStore::held(const QString& lineDb, int most)
{
    if (!isOpen())
        return fail("read", "they are not open");
    auto q = execute(QStringLiteral("SELECT %1 FROM board_jobs WHERE line_db = ? AND delivered < revision ORDER BY id "
                                    "LIMIT %2")
                         .arg(selectList())
                         .arg(most),
                     {lineDb}, "read");
    if (!q)
        return unexpected(q.error());
    std::vector<JobRecord> out;
    while ((*q)->next()) {
        out.emplace_back();
        readRecord(**q, out.back());
    }
    (*q)->finish();
    return out;
}

Expected<void, QString> RecordStore::markDelivered(const std::vector<JobRecord>& records)
{
    if (!isOpen())
        return fail("written", "they are not open");
    if (!db_.transaction())
        return fail("written", db_.lastError().text());
    QSqlQuery& q = prepared("UPDATE board_jobs SET delivered = ? WHERE job_uuid = ? AND delivered < ?");
    for (const JobRecord& r : records) {
        q.addBindValue(r.revision);
        q.addBindValue(r.uuid);
        q.addBindValue(r.revision);
        if (!q.exec()) {
            const QString why = q.lastError().text();
            db_.rollback();
            return fail("written", why);
        }
    }
    if (!db_.commit())
        return fail("written", db_.lastError().text());
    return {};
}

Expected<QString, QString> RecordStore::reserveSerial(const SerialRange& range, const QString& recipe,
                                                     const QString& port)
{
    if (!isOpen())
        return fail("written", "they are not open");
    QSqlQuery q(db_);
    // One allocation at a time on the whole store: another station or command waits.
    if (!q.exec(postgres_ ? "BEGIN" : "BEGIN IMMEDIATE"))
        return fail("written", q.lastError().text());
    auto rollback = [&](const QString& why) -> Expected<QString, QString> {
        QSqlQuery(db_).exec("ROLLBACK");
        return fail("written", why);
    };
    if (postgres_ && !q.exec("SELECT pg_advisory_xact_lock(5523002)"))
        return rollback(q.lastError().text());
    auto taken = takenNumbers(range);
    if (!taken)
        return rollback(taken.error());
    const auto free = range.lowestFree(std::move(*taken));
    if (!free)
        return rollback(QStringLiteral("every serial number of %1 to %2 is taken").arg(range.first(), range.last()));
    QSqlQuery insert(db_);
    insert.prepare("INSERT INTO serial_reservations (serial, recipe, station, port, reserved, state) "
                   "VALUES (?, ?, ?, ?, ?, 'reserved')");
    insert.addBindValue(*free);
    insert.addBindValue(recipe);
    insert.addBindValue(station_);
    insert.addBindValue(port);
    insert.addBindValue(recordTime(*clock_));
    if (!insert.exec())
        return rollback(insert.lastError().text());
    if (!q.exec("COMMIT"))
        return rollback(q.lastError().text());
    return *free;
}

Expected<std::vector<qint64>, QString> RecordStore::takenNumbers(const SerialRange& range)
{
    QSqlQuery q(db_);
    // Every serial of the range any record or reservation holds; the ends share their
    // width and prefix, so their text orders as their numbers do.
    q.prepare("SELECT serial FROM serial_reservations WHERE serial BETWEEN ? AND ? UNION "
              "SELECT serial FROM board_jobs WHERE serial BETWEEN ? AND ?");
    for (int i = 0; i < 2; ++i) {
        q.addBindValue(range.first());
        q.addBindValue(range.last());
    }
    if (!q.exec())
        return unexpected(q.lastError().text());
    std::vector<qint64> taken;
    while (q.next()) {
        if (const auto number = range.numberOf(q.value(0).toString()))
            taken.push_back(*number);
    }
    return taken;
}

Expected<void, QString> RecordStore::markSerial(const QString& serial, const QString& state)
{
    if (!isOpen())
        return fail("written", "they are not open");
    QSqlQuery q(db_);
    q.prepare("UPDATE serial_reservations SET state = ? WHERE serial = ?");
    q.addBindValue(state);
    q.addBindValue(serial);
    if (!q.exec())
        return fail("written", q.lastError().text());
    return {};
}

Expected<bool, QString> RecordStore::serialPassed(const QString& serial, const QString& job, const QString& recipe,
                                                  const QString& heldFor)
{
    QString sql = "SELECT COUNT(*) FROM board_jobs WHERE serial = ? AND result = 'passed'";
    QVariantList values{serial};
    if (!heldFor.isEmpty()) {
        sql += " AND line_db = ? AND delivered < revision";
        values << heldFor;
    }
    if (!job.isEmpty()) {
        sql += " AND job = ?";
        values << job;
    }
    if (!recipe.isEmpty()) {
        sql += " AND recipe = ?";
        values << recipe;
    }
    auto q = execute(sql, values, "read");
    if (!q)
        return unexpected(q.error());
    const bool passed = (*q)->next() && (*q)->value(0).toInt() > 0;
    (*q)->finish();
    return passed;
}

bool RecordStore::processAlive(qint64 pid)
{
    return pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

Expected<int, QString> RecordStore::closeLeftovers(const std::function<bool(qint64)>& alive)
{
    if (!isOpen())
        return 0;
    QSqlQuery running(db_);
    running.prepare("SELECT id, pid FROM board_jobs WHERE result = 'running' AND station = :station");
    running.bindValue(":station", station_);
    if (!running.exec())
        return fail("read", running.lastError().text());
    std::vector<qlonglong> gone;
    while (running.next()) {
        if (!alive(running.value(1).toLongLong()))
            gone.push_back(running.value(0).toLongLong());
    }
    int closed = 0;
    for (const qlonglong id : gone) {
        QSqlQuery q(db_);
        q.prepare("UPDATE board_jobs SET result = 'interrupted', finished = :now, message = :why, "
                  "revision = revision + 1 WHERE id = :id AND result = 'running'");
        q.bindValue(":now", recordTime(*clock_));
        q.bindValue(":why", QStringLiteral("the process that ran the job ended before the job did"));
        q.bindValue(":id", id);
        if (!q.exec())
            return fail("written", q.lastError().text());
        closed += q.numRowsAffected() > 0;
    }
    return closed;
}

namespace {

constexpr const char* kTextColumns[] = {"started", "finished", "station", "port", "job", "result", "caption", "serial",
                                        "hardware", "mcusw", "dspsw", "code", "manufacture", "disk_file", "disk_sha256",
                                        "data_file", "data_sha256"};
constexpr const char* kNumberColumns[] = {"disk_blocks", "data_blocks", "seconds"};

} // namespace

Expected<std::map<QString, double>, QString> RecordStore::longest(const RecordFilter& filter)
{
    std::map<QString, double> out;
    if (!isOpen())
        return fail("read", "they are not open");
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
    if (!q.exec() || !q.next())
        return fail("read", q.lastError().text());
    int i = 0;
    for (const char* c : kTextColumns)
        out[c] = q.value(i++).toDouble();
    for (const char* c : kNumberColumns)
        out[c] = q.value(i++).toDouble();
    return out;
}

Expected<void, QString> RecordStore::visit(const RecordFilter& filter, const std::function<void(const JobRecord&)>& each,
                                           Reading reading)
{
    if (!isOpen())
        return fail("read", "they are not open");
    const std::size_t columns = reading == Reading::TableColumns ? kTableColumns : std::size(kColumns);
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1 FROM board_jobs").arg(selectList(columns)) + whereOf(filter)
              + " ORDER BY started, id");
    bindFilter(q, filter);
    if (!q.exec())
        return fail("read", q.lastError().text());
    JobRecord record;
    while (q.next()) {
        readRecord(q, record, columns);
        each(record);
    }
    return {};
}

Expected<std::vector<JobRecord>, QString> RecordStore::find(const RecordFilter& filter)
{
    std::vector<JobRecord> out;
    if (auto read = visit(filter, [&](const JobRecord& r) { out.push_back(r); }); !read)
        return unexpected(read.error());
    return out;
}

} // namespace auxpad
