#include "shell/tallyoption.h"

#include "diary/diary.h"
#include "shell/datafolder.h"
#include "store/diarybook.h"
#include "tally/lessons.h"
#include "tally/standard.h"
#include "tally/table.h"
#include "tally/tallywindow.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include <cstdio>
#include <cstring>

namespace corvelle::shell {

namespace {

const QCommandLineOption kTally(QStringLiteral("tally"),
                                QStringLiteral("Print the lesson hours (授業時数) of each subject per month, with the "
                                               "standard hours and the difference, for data.xls; no window."));
const QCommandLineOption kSchool(QStringLiteral("school"), QStringLiteral("With --tally: 小学校 or 中学校."),
                                 QStringLiteral("TYPE"));
const QCommandLineOption kGrade(QStringLiteral("grade"), QStringLiteral("With --tally: the grade (1-6, 1-3)."),
                                QStringLiteral("N"));
const QCommandLineOption kCsv(QStringLiteral("csv"),
                              QStringLiteral("With --tally: write CSV (UTF-8 with BOM) to OUT, or - for standard output."),
                              QStringLiteral("OUT"));
const QCommandLineOption kDataDirForTally(QStringList{QStringLiteral("d"), QStringLiteral("data-dir")},
                                          QStringLiteral("Folder of data.xls."), QStringLiteral("DIR"));

void write(std::FILE* stream, const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

int fail(const QString& text, int status)
{
    write(stderr, (text + QLatin1Char('\n')).toUtf8());
    return status;
}

bool sameFile(const QString& a, const QString& b)
{
    const QFileInfo x(a), y(b);
    if (x.exists() && y.exists())
        return x.canonicalFilePath() == y.canonicalFilePath();
    return QDir::cleanPath(x.absoluteFilePath()) == QDir::cleanPath(y.absoluteFilePath());
}

int run(QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.addOption(kDataDirForTally);
    parser.addOptions(tallyOptions());
    if (!parser.parse(app.arguments()))
        return fail(QStringLiteral("授業時数を数えられません。オプションが正しくありません（%1）。").arg(parser.errorText()), 2);

    const std::unique_ptr<QSettings> settings = tally::openSettings();
    tally::SchoolType school = tally::schoolTypeOfName(settings->value(QStringLiteral("tally/school")).toString())
                                   .value_or(tally::SchoolType::Elementary);
    if (parser.isSet(kSchool)) {
        const std::optional<tally::SchoolType> given = tally::schoolTypeOfName(parser.value(kSchool).trimmed());
        if (!given)
            return fail(QStringLiteral("学校の種類「%1」はわかりません。--school には 小学校 か 中学校 を指定してください。")
                            .arg(parser.value(kSchool)),
                        2);
        school = *given;
    }
    int grade = std::clamp(settings->value(QStringLiteral("tally/grade"), 1).toInt(), 1, tally::gradeCount(school));
    if (parser.isSet(kGrade)) {
        bool ok = false;
        grade = parser.value(kGrade).trimmed().toInt(&ok);
        if (!ok || grade < 1 || grade > tally::gradeCount(school))
            return fail(QStringLiteral("学年「%1」は%2にありません。--grade には %3 から %4 までの数を指定してください。")
                            .arg(parser.value(kGrade), tally::schoolTypeName(school))
                            .arg(1)
                            .arg(tally::gradeCount(school)),
                        2);
    }

    const QString folder = chooseDataFolder(parser.isSet(kDataDirForTally) ? std::optional(parser.value(kDataDirForTally))
                                                                           : std::nullopt,
                                            QCoreApplication::applicationDirPath(),
                                            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    const store::DiaryStore store(folder);
    if (folder.isEmpty() || !store.exists())
        return fail(QStringLiteral("日記（data.xls）が見つかりません（%1）。\n"
                                   "--data-dir で data.xls のあるフォルダーを指定してください。")
                        .arg(QDir::toNativeSeparators(folder.isEmpty() ? QStringLiteral("data.xls") : store.path())),
                    1);
    const bool toFile = parser.isSet(kCsv) && parser.value(kCsv) != QStringLiteral("-");
    if (toFile && sameFile(parser.value(kCsv), store.path()))
        return fail(QStringLiteral("CSV の書き込み先に日記（data.xls）そのものが指定されています。別のファイル名を指定してください。"), 2);

    std::pair<diary::SchoolYear, QList<diary::DaySubjects>> read{diary::SchoolYear::legacy(), {}};
    try {
        read = diary::Diary::readStoredYearSubjects(store);
    } catch (const store::StoreError& error) {
        return fail(QStringLiteral("授業時数を数えられませんでした。\n\n") + error.message(), 1);
    }
    const auto& [year, days] = read;
    const tally::LessonCount count =
        tally::countLessons(year, days, tally::AliasTable::load(*settings), QDate::currentDate());
    const tally::StandardChoice standard = tally::standardFor(school, grade, year.startYear());
    const tally::TallyTable table = tally::makeTable(count, standard);

    write(stderr, QStringLiteral("%1 %2 %3年: %4%5\n")
                      .arg(year.caption(), tally::schoolTypeName(school))
                      .arg(grade)
                      .arg(tally::doneLineCaption(count), standard.standard ? QString() : QStringLiteral("\n") + standard.reason)
                      .toUtf8());

    if (!parser.isSet(kCsv)) {
        QString text = tally::columnCaptions().join(QLatin1Char('\t')) + QLatin1Char('\n');
        for (const tally::TallyRow& row : table.rows) {
            QStringList fields = tally::rowTexts(row);
            fields.front() = fields.front().simplified(); // a line break or tab in a name stays in its field
            text += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
        }
        write(stdout, text.toUtf8());
        return 0;
    }
    const QByteArray csv = tally::toCsv(table);
    if (!toFile) {
        write(stdout, csv);
        return 0;
    }
    QSaveFile file(parser.value(kCsv));
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit())
        return fail(QStringLiteral("CSV ファイル「%1」を書けませんでした（%2）。書き込み先と許可を確かめてください。")
                        .arg(QDir::toNativeSeparators(parser.value(kCsv)), file.errorString()),
                    1);
    return 0;
}

} // namespace

QList<QCommandLineOption> tallyOptions() { return {kTally, kSchool, kGrade, kCsv}; }

std::optional<int> runTallyOption(int argc, char* argv[])
{
    bool asked = false;
    for (int i = 1; i < argc; ++i)
        asked = asked || std::strcmp(argv[i], "--tally") == 0;
    if (!asked)
        return std::nullopt;
    QCoreApplication app(argc, argv);
    return run(app);
}

} // namespace corvelle::shell
