#include "shell/printcommands.h"

#include "diary/diary.h"
#include "diary/yearfiles.h"
#include "print/paper.h"
#include "print/plans.h"
#include "print/render.h"
#include "shell/datafolder.h"
#include "store/diarybook.h"

#include <QDir>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextDocument>

#include <cstdio>
#include <cstring>
#include <memory>

namespace corvelle::shell {

namespace {

const QString kWeekOption = QStringLiteral("--week-pdf");
const QString kMonthOption = QStringLiteral("--month-pdf");

void writeError(const QString& text)
{
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

QString usage()
{
    return QStringLiteral("使い方: corvelle --week-pdf 年-月-日 出力.pdf（例: --week-pdf 2026-04-06 週案.pdf）\n"
                          "　　　  corvelle --month-pdf 年-月 出力.pdf（例: --month-pdf 2026-12 12月.pdf）\n"
                          "日記のフォルダーは --data-dir で指定できます。");
}

QString yearSpan(const diary::SchoolYear& year)
{
    return QStringLiteral("%1（%2～%3）")
        .arg(year.caption(), year.first().toString(QStringLiteral("yyyy年M月d日")),
             year.last().toString(QStringLiteral("yyyy年M月d日")));
}

struct Request {
    bool week = true;
    QString when;
    QString output;
    std::optional<QString> dataDir;
};

// Parses the arguments after the program's name. An empty optional with a message on stderr
// when they cannot be used.
std::optional<Request> parse(const QStringList& arguments)
{
    Request request;
    bool asked = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == kWeekOption || arg == kMonthOption) {
            if (asked) {
                writeError(QStringLiteral("--week-pdf と --month-pdf は、一度にひとつだけ指定してください。\n") + usage());
                return std::nullopt;
            }
            if (i + 2 >= arguments.size()) {
                writeError(QStringLiteral("%1 の後に、日付と出力する PDF ファイルの名前を書いてください。\n").arg(arg) + usage());
                return std::nullopt;
            }
            asked = true;
            request.week = arg == kWeekOption;
            request.when = arguments[i + 1];
            request.output = arguments[i + 2];
            i += 2;
        } else if (arg == QStringLiteral("--data-dir") || arg == QStringLiteral("-d")) {
            if (i + 1 >= arguments.size()) {
                writeError(QStringLiteral("--data-dir の後に、日記（data.xls）のあるフォルダーを書いてください。"));
                return std::nullopt;
            }
            request.dataDir = arguments[++i];
        } else if (arg.startsWith(QStringLiteral("--data-dir="))) {
            request.dataDir = arg.mid(QStringLiteral("--data-dir=").size());
        } else {
            writeError(QStringLiteral("「%1」は、PDF の出力といっしょには使えません。\n").arg(arg) + usage());
            return std::nullopt;
        }
    }
    return request;
}

std::optional<QDate> parseDay(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDate date = QDate::fromString(text, Qt::ISODate);
    return date.isValid() ? std::optional(date) : std::nullopt;
}

std::optional<QDate> parseMonth(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{2}$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDate date = QDate::fromString(text + QStringLiteral("-01"), Qt::ISODate);
    return date.isValid() ? std::optional(date) : std::nullopt;
}

} // namespace

QList<QCommandLineOption> printOptions()
{
    return {
        QCommandLineOption(QStringLiteral("week-pdf"),
                           QStringLiteral("Write the week plan of the week that holds the date to a PDF file (arguments: "
                                          "YYYY-MM-DD OUT.pdf) and exit."),
                           QStringLiteral("YYYY-MM-DD")),
        QCommandLineOption(QStringLiteral("month-pdf"),
                           QStringLiteral("Write the month's schedules to a PDF file (arguments: YYYY-MM OUT.pdf) and exit."),
                           QStringLiteral("YYYY-MM")),
    };
}

int printCommand(const QStringList& arguments, const QString& programFolder, const QString& documentsFolder)
{
    const std::optional<Request> request = parse(arguments);
    if (!request)
        return 2;
    const std::optional<QDate> when = request->week ? parseDay(request->when) : parseMonth(request->when);
    if (!when) {
        writeError(request->week
                       ? QStringLiteral("「%1」は日付として読めません。--week-pdf の後には、日付を 2026-04-06 の形で書いてください。").arg(request->when)
                       : QStringLiteral("「%1」は月として読めません。--month-pdf の後には、月を 2026-12 の形で書いてください。").arg(request->when));
        return 2;
    }
    if (request->output.isEmpty()) {
        writeError(QStringLiteral("出力する PDF ファイルの名前を書いてください。\n") + usage());
        return 2;
    }

    const QString folder = chooseDataFolder(request->dataDir, programFolder, documentsFolder);
    const store::DiaryStore store(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (folder.isEmpty() || !store.exists()) {
        writeError(QStringLiteral("日記（data.xls）が見つかりません: %1\n"
                                  "日記のあるフォルダーを --data-dir で指定してください。")
                       .arg(QDir::toNativeSeparators(store.path())));
        return 1;
    }
    try {
        const diary::SchoolYear year = diary::readYear(store);
        const diary::Diary diary(store, year);
        if (request->week) {
            if (!year.contains(*when)) {
                writeError(QStringLiteral("%1 は、この日記の年度 %2 の日ではありません。年度の中の日付を指定してください。")
                               .arg(when->toString(Qt::ISODate), yearSpan(year)));
                return 1;
            }
            auto plan = std::make_shared<const print::WeekPlan>(print::readWeekPlan(diary, *when));
            print::writePdf([plan](double dpi) { return print::weekDocument(*plan, dpi); }, request->output,
                            print::PaperChoice{}, print::weekTitle(*plan));
        } else {
            if (!diary.monthInYear(*when)) {
                writeError(QStringLiteral("%1年%2月は、この日記の年度 %3 の月ではありません。年度の中の月を指定してください。")
                               .arg(when->year())
                               .arg(when->month())
                               .arg(yearSpan(year)));
                return 1;
            }
            auto plan = std::make_shared<const print::MonthPlan>(print::readMonthPlan(diary, *when));
            print::writePdf([plan](double dpi) { return print::monthDocument(*plan, dpi); }, request->output,
                            print::PaperChoice{}, print::monthTitle(*plan));
        }
    } catch (const store::StoreError& error) {
        writeError(QStringLiteral("日記を読めなかったので、PDF を作れませんでした。\n") + error.message());
        return 1;
    } catch (const print::PrintError& error) {
        writeError(error.message());
        return 1;
    }
    return 0;
}

std::optional<int> runPrintOptions(int argc, char* argv[])
{
    QStringList arguments;
    bool asked = false;
    for (int i = 1; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
        asked = asked || std::strcmp(argv[i], "--week-pdf") == 0 || std::strcmp(argv[i], "--month-pdf") == 0;
    }
    if (!asked)
        return std::nullopt;
    // Fonts and PDF pages need a GUI application, but never a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Standard error is the teacher's messages only; Qt's own notes about the session (no
    // runtime folder, say) are no failure of the command.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            writeError(text);
    });
    int appArgc = 1;
    char* appArgv[] = {argv[0], nullptr};
    QGuiApplication app(appArgc, appArgv);
    return printCommand(arguments, QCoreApplication::applicationDirPath(),
                        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

} // namespace corvelle::shell
