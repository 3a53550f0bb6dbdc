#include "records/store_urls.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QUrl>

namespace auxpad {

const QString StoreUrls::kOptionHelp =
    QStringLiteral("The line's database, fed from this station's journal: sqlite:PATH or "
                   "postgresql://user@host[:port]/dbname (default: $AUXPAD_FLASH_DB; a password comes from "
                   "$PGPASSWORD or ~/.pgpass).");

const QString StoreUrls::kRecordsChannel = QStringLiteral("auxpad_records");

QString StoreUrls::journalUrl()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty())
        data = QDir::homePath() + "/.local/share";
    return "sqlite:" + data + "/auxpad-flash/records.sqlite";
}

QString StoreUrls::lineUrl(const QString& option)
{
    QString url = option.isEmpty() ? qEnvironmentVariable("AUXPAD_FLASH_DB") : option;
    if (!url.isEmpty() && shownUrl(url) == shownUrl(journalUrl()))
        return {}; // the journal is nobody's line database
    return url;
}

QString StoreUrls::stationName(const QString& option)
{
    QString name = option.isEmpty() ? qEnvironmentVariable("AUXPAD_FLASH_STATION") : option;
    return name.isEmpty() ? QSysInfo::machineHostName() : name;
}

QString StoreUrls::chooseUrl(const QString& option)
{
    const QString line = lineUrl(option);
    return line.isEmpty() ? journalUrl() : line;
}

QString StoreUrls::shownUrl(const QString& url)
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

Expected<void, QString> StoreUrls::checkUrl(const QString& url)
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

QString StoreUrls::shownStation(const QString& station, const QString& journal, bool nameShared)
{
    return nameShared ? QStringLiteral("%1 [journal %2]").arg(station, journal.left(8)) : station;
}

} // namespace auxpad
