/*
 * Reads and checks what the lesson-hour commands count. readTallyInput first checks --school,
 * --grade and --school-year, refusing them with exit 2. It then picks data.xls or the year's own
 * file, runs the caller's check, and opens the book once for the year, its subjects, the kept
 * class and the plan. Finally it settles school and grade from the command line, the diary's class
 * or the settings. Every failure writes its message through fail and comes back as the exit status
 * in the variant.
 */
#include "cli/tallyinput.h"

#include "core/diary/datafolder.h"
#include "core/diary/yearfiles.h"
#include "core/plan/sheets.h"
#include "core/tally/outlook.h"
#include "core/tally/settings.h"

#include <QDir>

#include <algorithm>

namespace corvelle::cli {

namespace {
// Shared by schoolAndGradeOptions and readTallyInput, so that the declared options and the lookups
// use the same names.
const QString kSchool = QStringLiteral("school");
const QString kGrade = QStringLiteral("grade");
} // namespace

QList<QCommandLineOption> schoolAndGradeOptions()
{
    return {
        QCommandLineOption(kSchool, QStringLiteral("With --tally or --tally-pdf: 小学校 or 中学校."), QStringLiteral("TYPE")),
        QCommandLineOption(kGrade, QStringLiteral("With --tally or --tally-pdf: the grade (1-6, 1-3)."), QStringLiteral("N")),
    };
}

std::variant<TallyInput, int> readTallyInput(const Invocation& invocation,
                                             const std::function<int(const store::DiaryStore&)>& beforeReading)
{
    // Opened first because the last choice of school and grade, and the aliases, are read from it
    // at the end.
    const std::unique_ptr<QSettings> settings = tally::openSettings();
    std::optional<tally::SchoolType> givenSchool;
    if (invocation.isSet(kSchool)) {
        // Surrounding spaces are trimmed before the name is matched, but the refusal quotes the
        // value as it was given.
        givenSchool = tally::schoolTypeOfName(invocation.value(kSchool).trimmed());
        if (!givenSchool)
            return fail(QStringLiteral("学校の種類「%1」はわかりません。--school には 小学校 か 中学校 を指定してください。")
                            .arg(invocation.value(kSchool)),
                        2);
    }
    // Builds the refusal for the range 1 to gradeCount(school); it is used once before the diary
    // is read and once after the school is settled.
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
        // A value that is not a number leaves ok false and is refused the same way as one out of
        // range.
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
            // When data.xls holds another year, the store moves to that year's own file; reading
            // data.xls's year can throw, which exits 1.
            if (diary::readYear(store).startYear() != *wantedYear)
                store = store::DiaryStore(folder, diary::yearFileName(*wantedYear));
        } catch (const store::StoreError& error) {
            return fail(QStringLiteral("授業時数を数えられませんでした。\n\n") + error.message(), 1);
        }
    } else if (wantedYear && !folder.isEmpty()) {
        // With data.xls missing but a folder known, the year's own file is looked for directly.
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
    // Runs only after the diary file is known to exist and before it is opened, so a refused
    // output file costs no reading.
    if (beforeReading) {
        if (const int refused = beforeReading(store))
            return refused;
    }

    // Placeholders, all overwritten below before the input is returned.
    TallyInput input{store, diary::SchoolYear::legacy(), {}, {}, tally::SchoolType::Elementary, 1, {}};
    std::optional<tally::GradeChoice> yearGrade;
    try {
        store::DiaryBook book = store::open_diary_book(store);
        input.year = diary::yearOf(book);
        // The subjects are read with the row layout of the year just read from the same book.
        input.days = diary::readYearSubjects(book, diary::RowLayout(input.year));
        yearGrade = tally::readYearGrade(book);
        // The year's plan, for 見込み and 授業日数; sheets that do not read leave them out.
        try {
            input.plan = tally::readPlan(book);
        } catch (const plan::TableError& error) {
            writeError(QStringLiteral("時間割か行事予定のシートを読めないので、見込みと授業日数は出しません。\n") + error.message());
        }
        // Closed once everything is read; a StoreError thrown before this goes to the catch below
        // instead.
        book.close_diary_book();
    } catch (const store::StoreError& error) {
        return fail(QStringLiteral("授業時数を数えられませんでした。\n\n") + error.message(), 1);
    }
    // A year file may hold another year, e.g. --school-year 2025 with data-2025.xls holding 2026
    // exits 1 and names both.
    if (wantedYear && input.year.startYear() != *wantedYear)
        return fail(QStringLiteral("%1 は %2年度の日記ではありません（%3 の日記です）。ファイルの名前と中身を確かめてください。")
                        .arg(store.fileName())
                        .arg(*wantedYear)
                        .arg(input.year.caption()),
                    1);
    // The school and grade: the command line's, else the year's class kept in the diary, else the
    // teacher's last choice; a grade given alone is of the school those name.
    const tally::GradeChoice known = tally::gradeToCount(yearGrade, *settings);
    input.school = givenSchool.value_or(known.school);
    // A grade given alone passed the Elementary check above, but is refused with exit 2 when the
    // settled school has fewer grades.
    if (givenGrade && *givenGrade > tally::gradeCount(input.school))
        return gradeRefusal(input.school);
    // A kept grade is clamped to the settled school: if gradeCount(school) is 3, a kept 5 becomes
    // 3, and a kept 0 becomes 1.
    input.grade = givenGrade.value_or(std::clamp(known.grade, 1, tally::gradeCount(input.school)));
    // The warning is written unless the diary holds a class or both school and grade were given on
    // the command line.
    if (!yearGrade && !(givenSchool && givenGrade))
        writeError(QStringLiteral("この年度の日記には学級（学校と学年）がまだ入っていないので、前に選んだものを使いました。"
                                  "学級は授業時数の画面で選べます。"));
    input.aliases = tally::AliasTable::load(*settings);
    return input;
}

} // namespace corvelle::cli
