// `corvelle --tally [--school-year YYYY] [--school 小学校|中学校] [--grade N] [--csv OUT|-]`: the
// lesson-hour table of data.xls in the diary's folder (--data-dir, or the folder the program
// would use), or with --school-year of that year's diary (data.xls when it holds that year, else
// data-YYYY.xls beside it, without switching years), with no window and no display. The diary is read once and never written; the folder and data.xls are
// not made when missing, and the program's one-per-diary lock is not taken, so it runs beside
// an open Corvelle.
//
// Output: with --csv, the CSV file the window saves (UTF-8 with a byte-order mark), to OUT or,
// with "-", to standard output; without it, the same rows separated by tabs on standard output.
// The first line (and the CSV's first line) says which year, school and grade were counted, on
// which day, and where done ends. School and grade default to the year's class kept in the
// diary (core/tally/settings.h), else to the window's last choice. 休業日 holding typed subjects are
// listed after the table (beside a CSV, on standard error). When data.xls holds the year's plan (a
// timetable or a school calendar), the table looks ahead: 授業日数 per month, and 実施 and 見込み
// each with its difference to the standard (core/tally/table.h).

#include "cli/command.h"
#include "core/diary/datafolder.h"
#include "core/diary/diary.h"
#include "core/diary/yearfiles.h"
#include "core/plan/sheets.h"
#include "core/store/diarybook.h"
#include "core/tally/lessons.h"
#include "core/tally/settings.h"
#include "core/tally/standard.h"
#include "core/tally/table.h"

#include <QDir>

#include <algorithm>

namespace corvelle::cli {

namespace {

const QString kSchool = QStringLiteral("school");
const QString kGrade = QStringLiteral("grade");
const QString kCsv = QStringLiteral("csv");

int run(const Invocation& invocation)
{
    const std::unique_ptr<QSettings> settings = tally::openSettings();
    std::optional<tally::SchoolType> givenSchool;
    if (invocation.isSet(kSchool)) {
        givenSchool = tally::schoolTypeOfName(invocation.value(kSchool).trimmed());
        if (!givenSchool)
            return fail(QStringLiteral("学校の種類「%1」はわかりません。--school には 小学校 か 中学校 を指定してください。")
                            .arg(invocation.value(kSchool)),
                        2);
    }
    const auto gradeRefusal = [&invocation](tally::SchoolType school) {
        return fail(QStringLiteral("学年「%1」は%2にありません。--grade には %3 から %4 までの数を指定してください。")
                        .arg(invocation.value(kGrade), tally::schoolTypeName(school))
                        .arg(1)
                        .arg(tally::gradeCount(school)),
                    2);
    };
    std::optional<int> givenGrade;
    if (invocation.isSet(kGrade)) {
        bool ok = false;
        givenGrade = invocation.value(kGrade).trimmed().toInt(&ok);
        // Checked against the school here when it is known, else once the diary has said it.
        const tally::SchoolType widest = givenSchool.value_or(tally::SchoolType::Elementary);
        if (!ok || *givenGrade < 1 || *givenGrade > tally::gradeCount(widest))
            return gradeRefusal(widest);
    }

    std::optional<int> wantedYear;
    if (invocation.schoolYear) {
        wantedYear = schoolYearOf(invocation.schoolYear->trimmed());
        if (!wantedYear)
            return fail(schoolYearRefusal(), 2);
    }

    const QString folder = diary::chooseDataFolder(invocation.dataDir, invocation.programFolder, invocation.documentsFolder);
    // Another year than the one in use is counted from its own file, data-YYYY.xls; nothing is
    // switched or renamed.
    store::DiaryStore store(folder);
    if (wantedYear && !folder.isEmpty() && store.exists()) {
        try {
            if (diary::readYear(store).startYear() != *wantedYear)
                store = store::DiaryStore(folder, diary::yearFileName(*wantedYear));
        } catch (const store::StoreError& error) {
            return fail(QStringLiteral("授業時数を数えられませんでした。\n\n") + error.message(), 1);
        }
    } else if (wantedYear && !folder.isEmpty()) {
        store = store::DiaryStore(folder, diary::yearFileName(*wantedYear));
    }
    if (folder.isEmpty() || !store.exists())
        return fail((wantedYear ? QStringLiteral("%1年度の日記（data.xls または %2）が見つかりません（%3）。\n")
                                      .arg(*wantedYear)
                                      .arg(diary::yearFileName(*wantedYear), QDir::toNativeSeparators(folder))
                                : QStringLiteral("日記（data.xls）が見つかりません（%1）。\n")
                                      .arg(QDir::toNativeSeparators(folder.isEmpty() ? QStringLiteral("data.xls") : store.path())))
                        + QStringLiteral("--data-dir で data.xls のあるフォルダーを指定してください。"),
                    1);
    const bool toFile = invocation.isSet(kCsv) && invocation.value(kCsv) != QStringLiteral("-");
    if (toFile) {
        if (const int refused = checkOutput(QStringLiteral("CSV ファイル"), invocation.value(kCsv), store.folder()))
            return refused;
    }

    diary::SchoolYear year = diary::SchoolYear::legacy();
    QList<diary::DaySubjects> days;
    std::optional<plan::YearPlan> yearPlan;
    std::optional<tally::GradeChoice> yearGrade;
    try {
        store::DiaryBook book = store::open_diary_book(store);
        year = diary::yearOf(book);
        days = diary::readYearSubjects(book, diary::RowLayout(year));
        yearGrade = tally::readYearGrade(book);
        // The year's plan, for 見込み and 授業日数; sheets that do not read leave them out.
        try {
            yearPlan = tally::readPlan(book);
        } catch (const plan::TableError& error) {
            writeError(QStringLiteral("時間割か行事予定のシートを読めないので、見込みと授業日数は出しません。\n") + error.message());
        }
        book.close_diary_book();
    } catch (const store::StoreError& error) {
        return fail(QStringLiteral("授業時数を数えられませんでした。\n\n") + error.message(), 1);
    }
    if (wantedYear && year.startYear() != *wantedYear)
        return fail(QStringLiteral("%1 は %2年度の日記ではありません（%3 の日記です）。ファイルの名前と中身を確かめてください。")
                        .arg(store.fileName())
                        .arg(*wantedYear)
                        .arg(year.caption()),
                    1);
    // The school and grade: the command line's, else the year's class kept in the diary, else the
    // teacher's last choice; a grade given alone is of the school those name.
    const tally::GradeChoice known = tally::gradeToCount(yearGrade, *settings);
    const tally::SchoolType school = givenSchool.value_or(known.school);
    if (givenGrade && *givenGrade > tally::gradeCount(school))
        return gradeRefusal(school);
    const int grade = givenGrade.value_or(std::clamp(known.grade, 1, tally::gradeCount(school)));
    if (!yearGrade && !(givenSchool && givenGrade))
        writeError(QStringLiteral("この年度の日記には学級（学校と学年）がまだ入っていないので、前に選んだものを使いました。"
                                  "学級は授業時数の画面で選べます。"));

    const tally::AliasTable aliases = tally::AliasTable::load(*settings);
    const QDate today = QDate::currentDate();
    const tally::LessonCount count = tally::countLessons(year, days, aliases, today);
    const tally::StandardChoice standard = tally::standardFor(school, grade, year.startYear());
    tally::TallyTable table = yearPlan && tally::hasPlan(*yearPlan)
                                  ? tally::makeTable(count, standard, tally::makeOutlook(year, days, *yearPlan, aliases, today))
                                  : tally::makeTable(count, standard);
    table.heading = tally::tallyHeading(count, school, grade, today);
    if (!standard.standard)
        writeError(standard.reason);

    // The 休業日 holding typed subjects, for the teacher to clear: after the table, or beside the
    // CSV on standard error.
    QString closedDays;
    if (!table.closedDays.isEmpty()) {
        closedDays = QStringLiteral("休業日に教科が入っている日（実施にも見込みにも数えていません。日記から消してください）:\n");
        for (const tally::ClosedDay& day : std::as_const(table.closedDays))
            closedDays += tally::closedDayText(day) + QLatin1Char('\n');
    }

    if (!invocation.isSet(kCsv)) {
        QString text = table.heading + QLatin1Char('\n');
        text += tally::columnCaptions(table.looksAhead).join(QLatin1Char('\t')) + QLatin1Char('\n');
        for (const tally::TallyRow& row : table.rows) {
            QStringList fields = tally::rowTexts(row, table.looksAhead);
            fields.front() = fields.front().simplified(); // a line break or tab in a name stays in its field
            text += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
        }
        if (!closedDays.isEmpty())
            text += QLatin1Char('\n') + closedDays;
        return writeOut(text.toUtf8()) ? 0 : outputFailed();
    }
    if (!closedDays.isEmpty())
        writeError(closedDays.chopped(1));
    const QByteArray csv = tally::toCsv(table);
    if (!toFile)
        return writeOut(csv) ? 0 : outputFailed();
    return writeOutputFile(QStringLiteral("CSV ファイル"), invocation.value(kCsv), csv, store.folder());
}

QString refusal(const Command& command, const ParseFailure& failure)
{
    const QString option = failure.argument.section(QLatin1Char('='), 0, 0);
    QString reason;
    switch (failure.kind) {
    case ParseFailure::Kind::MissingOptionValue:
        reason = QStringLiteral("%1 の後に値がありません").arg(failure.argument);
        break;
    case ParseFailure::Kind::MissingValues:
    case ParseFailure::Kind::Repeated:
    case ParseFailure::Kind::Unknown:
        reason = failure.argument.startsWith(QLatin1Char('-'))
                     ? QStringLiteral("%1 という指定は --tally にはありません").arg(option)
                     : QStringLiteral("「%1」は何の値かわかりません").arg(failure.argument);
        break;
    }
    return QStringLiteral("授業時数を数えられません。オプションが正しくありません（%1）。\n使えるのは %2 です。")
        .arg(reason, optionsOf(command).join(QStringLiteral("、")));
}

} // namespace

Command tallyCommand()
{
    Command command;
    command.name = QStringLiteral("tally");
    command.summary = QStringLiteral("Print the lesson hours (授業時数) of each subject per month, with the "
                                     "standard hours and the difference, for data.xls; no window.");
    command.options = {
        QCommandLineOption(kSchool, QStringLiteral("With --tally: 小学校 or 中学校."), QStringLiteral("TYPE")),
        QCommandLineOption(kGrade, QStringLiteral("With --tally: the grade (1-6, 1-3)."), QStringLiteral("N")),
        QCommandLineOption(kCsv, QStringLiteral("With --tally: write CSV (UTF-8 with BOM) to OUT, or - for standard output."),
                           QStringLiteral("OUT")),
    };
    command.takesDataDir = true;
    command.takesSchoolYear = true;
    command.helpFirst = true;
    command.refusal = refusal;
    command.run = run;
    return command;
}

} // namespace corvelle::cli
