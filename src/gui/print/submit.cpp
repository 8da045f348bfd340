/*
 * Hands a week plan in as a PDF. submitWeek gets the year's class through tally::yearGradeOrAsk,
 * then the teacher's name and the folder from the program's settings, asking for either when it is
 * missing or refused, and builds the file's name with submissionFileName. The path is checked by
 * store::checkOutputFile, and an existing file is replaced only after askReplace. The plan is then
 * read from the diary inside look::attempt and written by writePdf. Every question goes first to
 * the SubmitQuestions held by questions(), and any empty member falls back to a Qt dialog.
 */
#include "gui/print/submit.h"

#include "core/diary/failure.h"
#include "core/diary/schoolyear.h"
#include "gui/look/problems.h"
#include "core/print/paper.h"
#include "core/print/plans.h"
#include "core/print/render.h"
#include "gui/print/preview.h"
#include "core/store/outputfile.h"
#include "gui/tally/gradedialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QSettings>
#include <QTextDocument>

#include <memory>
#include <optional>

namespace corvelle::print {

namespace {

// Settings key for the chosen folder; submitWeek stores it only after folderProblem has accepted
// the folder.
const QString kFolderKey = QStringLiteral("submit/folder");
// Settings key for the teacher's name, stored with its spaces already removed.
const QString kTeacherKey = QStringLiteral("submit/teacher");
// The limit is checked on the name with its spaces removed, counted in QString units.
constexpr int kLongestName = 40;

// Each call builds a new QSettings for the same organization and application, so submitFolder and
// submitTeacherName read what submitWeek stored.
QSettings programSettings() { return QSettings(QStringLiteral("Corvelle"), QStringLiteral("Corvelle")); }

// A function-local static, so one SubmitQuestions lives for the whole program from its first use;
// setSubmitQuestions overwrites it.
SubmitQuestions& questions()
{
    static SubmitQuestions held;
    return held;
}

QString withoutSpaces(const QString& name)
{
    QString out;
    for (const QChar c : name)
        if (!c.isSpace())
            out += c;
    return out;
}

// A prompt that starts with the reason the last name was refused, when there is one. Cancelling
// and an empty entry both give an empty string, which submitWeek takes as giving up.
QString askTeacherName(QWidget* parent, const QString& problem)
{
    if (questions().teacherName)
        return questions().teacherName(parent, problem);
    bool ok = false;
    const QString text = QInputDialog::getText(
        parent, QStringLiteral("提出"),
        (problem.isEmpty() ? QString() : problem + QStringLiteral("\n\n"))
            + QStringLiteral("提出するファイルの名前に入れる、先生の名前を入れてください（一度入れれば、次からは聞きません）。"),
        QLineEdit::Normal, QString(), &ok);
    return ok ? text : QString();
}

// Opens the chooser at `current`, or at the home folder when `current` is empty; cancelling gives
// an empty string.
QString askFolder(QWidget* parent, const QString& current)
{
    if (questions().folder)
        return questions().folder(parent, current);
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("週案を提出するフォルダーを選んでください"),
                                             current.isEmpty() ? QDir::homePath() : current);
}

// No is the default button, so pressing Enter keeps the file already handed in.
bool askReplace(QWidget* parent, const QString& path)
{
    if (questions().replace)
        return questions().replace(parent, path);
    return QMessageBox::question(parent, QStringLiteral("提出"),
                                 QStringLiteral("「%1」はもう提出してあります。新しい内容で置き換えますか？")
                                     .arg(QDir::toNativeSeparators(path)),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

// Why the folder cannot take the file, or empty.
QString folderProblem(const QString& folder)
{
    const QFileInfo info(folder);
    // A path that names a file rather than a folder gets the same "not found" message as a missing
    // one.
    if (!info.exists() || !info.isDir())
        return QStringLiteral("提出先のフォルダー「%1」が見つかりません。").arg(QDir::toNativeSeparators(folder));
    if (!info.isWritable())
        return QStringLiteral("提出先のフォルダー「%1」に書き込めません。").arg(QDir::toNativeSeparators(folder));
    return {};
}

} // namespace

// The checks run in this order and the first that fails gives the message. For example, " .abc"
// becomes ".abc": it passes the empty, length and character checks and is refused for its leading
// dot.
QString teacherNameProblem(const QString& name)
{
    const QString bare = withoutSpaces(name);
    if (bare.isEmpty())
        return QStringLiteral("先生の名前が入っていません。");
    if (bare.size() > kLongestName)
        return QStringLiteral("先生の名前が長すぎます（%1 文字まで）。").arg(kLongestName);
    // These are the characters Windows does not allow in file names; control and format characters
    // are refused as well.
    static const QString kForbidden = QStringLiteral("/\\:*?\"<>|");
    for (const QChar c : bare) {
        if (kForbidden.contains(c) || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return QStringLiteral("先生の名前に、ファイルの名前に使えない文字（/ \\ : * ? \" < > | など）が入っています。");
    }
    if (bare.startsWith(QLatin1Char('.')))
        return QStringLiteral("先生の名前を「.」で始めることはできません。");
    return {};
}

// Gives an empty string for a refused name, so no half-made name is ever built. Example: startYear
// 2026 and Wednesday 2026-12-16 give Monday 12-14, and so "週案_2026_1214_山田花子.pdf".
QString submissionFileName(const diary::SchoolYear& year, QDate anyDay, const QString& teacherName)
{
    if (!teacherNameProblem(teacherName).isEmpty())
        return {};
    const QDate monday = diary::monday_of(anyDay);
    return QStringLiteral("週案_%1_%2_%3.pdf").arg(year.startYear()).arg(monday.toString(QStringLiteral("MMdd")), withoutSpaces(teacherName));
}

// Replaces all four members at once; a member left empty goes back to its dialog.
void setSubmitQuestions(SubmitQuestions held) { questions() = std::move(held); }

// Both give an empty string while nothing has been stored under the key.
QString submitFolder() { return programSettings().value(kFolderKey).toString(); }
QString submitTeacherName() { return programSettings().value(kTeacherKey).toString(); }

bool submitWeek(QWidget* parent, const diary::Diary& diary, QDate anyDay)
{
    // The 時数 table is of the year's class, asked once when the workbook has none.
    const std::optional<tally::GradeChoice> grade = tally::yearGradeOrAsk(parent, diary);
    // No class: the teacher cancelled, or yearGradeOrAsk has already reported why the workbook
    // could not be read.
    if (!grade)
        return false;
    QSettings settings = programSettings();
    // The teacher's name, once.
    QString teacher = settings.value(kTeacherKey).toString();
    // A kept name is checked again; if it is refused now, the teacher is asked again with the
    // reason shown.
    QString problem = teacher.isEmpty() ? QString() : teacherNameProblem(teacher);
    // Repeats until a name passes or the teacher cancels, showing each refusal's reason in the
    // next question.
    while (teacher.isEmpty() || !problem.isEmpty()) {
        teacher = askTeacherName(parent, problem);
        if (teacher.isEmpty())
            return false;
        problem = teacherNameProblem(teacher);
    }
    // Storing the name without spaces changes nothing in the file's name, because
    // submissionFileName strips spaces anyway.
    settings.setValue(kTeacherKey, withoutSpaces(teacher));

    // The folder, once; a missing or read-only one is told, and another may be chosen.
    QString folder = settings.value(kFolderKey).toString();
    // The first time, the chooser opens at the home folder.
    if (folder.isEmpty()) {
        folder = askFolder(parent, QString());
        if (folder.isEmpty())
            return false;
    }
    // A kept or newly chosen folder that fails gets one more chance, with the chooser opened at
    // the failing folder; a second failure ends the submission.
    if (const QString why = folderProblem(folder); !why.isEmpty()) {
        look::reportProblem(parent, why + QStringLiteral("\n\n週案は日記に保存してあります。フォルダーをつないでから（共有フォルダーなら"
                                                         "ネットワークを確かめて）もう一度「提出」を押すか、次に出る画面で別のフォルダーを選んでください。"));
        folder = askFolder(parent, folder);
        if (folder.isEmpty())
            return false;
        if (const QString again = folderProblem(folder); !again.isEmpty()) {
            look::reportProblem(parent, again + QStringLiteral("\n\n週案は日記に保存してあります。書き込めるフォルダーを選んで、もう一度「提出」を押してください。"));
            return false;
        }
    }
    settings.setValue(kFolderKey, folder);

    // The name is never empty here, because `teacher` has already passed teacherNameProblem.
    const QString path = QDir(folder).filePath(submissionFileName(diary.year(), anyDay, teacher));
    // A link (someone's, in a shared folder), a FIFO or one of the diary's own files at the name
    // is told before anything is asked, and never written through.
    try {
        store::checkOutputFile(path, diary.store().folder());
    } catch (const store::OutputFileError& error) {
        look::reportProblem(parent, QStringLiteral("提出できませんでした。週案は日記に保存してあります。\n\n"
                                                   "「%1」に書き込めません。\n%2")
                                        .arg(QDir::toNativeSeparators(path), error.message()));
        return false;
    }
    // The question is asked only when a file already stands at the path.
    if (QFileInfo::exists(path) && !askReplace(parent, path))
        return false;

    // Holds the page maker and the title; it is filled as the last step of the Load attempt.
    std::optional<std::pair<DocumentMaker, QString>> printable;
    const bool read = look::attempt(
        diary::Action::Load,
        [&] {
            // The kept hours choice, but with the year's class, so the PDF counts against the
            // workbook's class rather than the last one kept in settings.
            HoursChoice choice = keptHoursChoice();
            choice.grade = *grade;
            // Shared, so that the maker lambda copied into DocumentMaker keeps the plan alive
            // after this lambda ends.
            auto plan = std::make_shared<const WeekPlan>(readWeekPlan(diary, anyDay, choice));
            const WeekOptions options = rememberedWeekOptions();
            printable.emplace([plan, options](const Sheet& sheet) { return weekDocument(*plan, sheet, options); }, weekTitle(*plan));
        },
        [&](const QString& text) {
            look::reportProblem(parent, QStringLiteral("提出する週案を日記から読めませんでした。\n\n") + text);
        });
    // The code takes a true result to mean the lambda ran to its end, so `printable` is set below.
    if (!read)
        return false;
    try {
        writePdf(printable->first, path, rememberedPaper(), printable->second, diary.store().folder());
    } catch (const PrintError& error) {
        look::reportProblem(parent, QStringLiteral("提出できませんでした。週案は日記に保存してあります。\n\n") + error.message());
        return false;
    }
    // A test hook, when one is set, replaces the standard notice about the written file.
    if (questions().written)
        questions().written(parent, path);
    else
        tellPdfWritten(parent, path, QStringLiteral("週案を提出しました。"));
    return true;
}

} // namespace corvelle::print
