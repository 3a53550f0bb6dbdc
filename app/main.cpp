#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

#include "cli/report.h"
#include "cli/run_jobs.h"
#include "ui/station_start.h"

namespace {

const QStringList kJobCommands = {"flash", "prodinfo", "selftest"};

} // namespace

int main(int argc, char** argv)
{
    const QString command = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (kJobCommands.contains(command) || command == QLatin1String("report")) {
        // The commands need no display.
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("auxpad-flash"));
        QCoreApplication::setApplicationVersion(QStringLiteral(AUXPAD_VERSION));
        if (command == QLatin1String("report"))
            return cli::runReport(QCoreApplication::arguments());
        return cli::runJobCommand(QCoreApplication::arguments());
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("auxpad-flash"));
    QApplication::setApplicationVersion(QStringLiteral(AUXPAD_VERSION));
    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral(
        "Flashes the AUXPAD board's DSP and writes its product information over one serial line.\n"
        "Without a command it opens the station window, which takes everything from flash.ini in the working\n"
        "directory; the COM port number maps to a device through ports.conf in $XDG_CONFIG_HOME/auxpad-flash\n"
        "(lines COMn=/dev/...), else COMn is /dev/ttyS<n-1>.\n"
        "\n"
        "Commands, for many boards at once and without a display (see auxpad-flash COMMAND --help):\n"
        "  flash     flash the DSP of each board\n"
        "  prodinfo  write each board's product information\n"
        "  selftest  run each board's self-test\n"
        "  report    list the records of board jobs"));
    options.addHelpOption();
    options.addVersionOption();
    const QCommandLineOption db(QStringLiteral("db"),
                                QStringLiteral("Where the records go: sqlite:PATH or postgresql://user[:password]@host[:port]/"
                                               "dbname (default: $AUXPAD_FLASH_DB, else the station's own SQLite file)."),
                                QStringLiteral("URL"));
    options.addOption(db);
    options.addPositionalArgument(QStringLiteral("command"),
                                  QStringLiteral("flash, prodinfo, selftest or report; none for the window"),
                                  QStringLiteral("[command]"));
    options.process(app);
    if (!options.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "auxpad-flash: unknown command %s; see auxpad-flash --help\n",
                     options.positionalArguments().first().toLocal8Bit().constData());
        return 2;
    }
    return ui::runStation(options.value(db));
}
