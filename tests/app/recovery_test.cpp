// The recovery journal at start, with the question and the notices answered by the test: a
// journal with lines that cannot be read is kept whole in backup/ and the teacher is told where,
// also when nothing in it can be read; the question shows what each text changes; a text of
// another school year is named as such.

#include "core/diary/journal.h"
#include "core/diary/yearfiles.h"
#include "app/recovery.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

using namespace corvelle;
using diary::JournalEntry;
using diary::SchoolYear;
using shell::RecoveryChoice;

namespace {

const QDate kDay(2002, 6, 12);
const JournalEntry kSchedule{kDay, diary::column::kSchedule, QStringLiteral("遠足の準備"), QString()};
const JournalEntry kImpressions{kDay, diary::column::kImpressions, QStringLiteral("よく晴れた"), QString()};

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class Recovery : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        diary::createDiaryIfMissing(store, year);
    }

    // The journal a killed run leaves with these texts noted.
    QByteArray leave(const QList<JournalEntry>& entries)
    {
        {
            diary::Journal left(journal);
            for (const JournalEntry& entry : entries)
                left.note(entry);
        }
        return contentsOf(journal);
    }

    // Starts as the program does, answering the question with `answer`.
    void start(RecoveryChoice answer)
    {
        diary::Diary diary(store, year);
        shell::startRecoveryJournal(
            diary,
            [&](const QString& question) {
                questions << question;
                return answer;
            },
            [&](const QString& text) { notices << text; });
    }

    QStringList kept(const QString& pattern) const
    {
        QStringList paths;
        const QDir backup(dir.filePath(QStringLiteral("backup")));
        for (const QString& name : backup.entryList({pattern}, QDir::Files))
            paths << backup.filePath(name);
        return paths;
    }

    diary::DayEntry day() const { return diary::Diary(store, year).readDay(kDay); }

    QTemporaryDir dir;
    store::DiaryStore store{dir.path()};
    SchoolYear year = SchoolYear::starting(2002);
    QString journal = dir.filePath(QStringLiteral(".data.xls.recovery"));
    QStringList questions;
    QStringList notices;
};

// A record of the two (one per line) flipped at `at` bytes from its start, or from its end when
// `at` is negative.
QByteArray flipped(const QByteArray& bytes, int line, qsizetype at)
{
    QList<QByteArray> lines = bytes.split('\n');
    QByteArray& record = lines[line];
    const qsizetype i = at < 0 ? record.size() + at : at;
    record[i] = char(record[i] ^ 0x01);
    return lines.join('\n');
}

struct Damage {
    const char* what;
    std::function<QByteArray(const QByteArray&)> damage;
    RecoveryChoice answer;
    QList<JournalEntry> offered; // read whole, and offered in the question
    int damagedLines;
};

void PrintTo(const Damage& d, std::ostream* out) { *out << d.what; }

class DamagedJournal : public Recovery, public testing::WithParamInterface<Damage> {};

TEST_P(DamagedJournal, IsKeptWholeAndTheTeacherToldWhere)
{
    const Damage& d = GetParam();
    const QByteArray bytes = d.damage(leave({kSchedule, kImpressions}));
    writeFile(journal, bytes);

    start(d.answer);

    const QStringList copies = kept(QStringLiteral("recovery-*.journal"));
    ASSERT_EQ(copies.size(), 1) << "the journal is kept whole in backup/";
    EXPECT_EQ(contentsOf(copies[0]), bytes);
    EXPECT_FALSE(QFile::exists(journal)) << "dealt with: this run's journal starts anew";
    // Asked when something can be offered, else told; either way with where the copy is.
    ASSERT_EQ(questions.size(), d.offered.isEmpty() ? 0 : 1);
    const QString said = d.offered.isEmpty() ? notices.value(0) : questions[0];
    EXPECT_TRUE(said.contains(QStringLiteral("%1 行").arg(d.damagedLines)) && said.contains(QStringLiteral("壊れて"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QDir::toNativeSeparators(copies[0]))) << said.toStdString();
    for (const JournalEntry& entry : {kSchedule, kImpressions})
        EXPECT_EQ(said.contains(entry.text), d.offered.contains(entry)) << entry.text.toStdString();

    const diary::DayEntry now = day();
    const bool restored = d.answer == RecoveryChoice::Restore;
    EXPECT_EQ(now.schedule, restored && d.offered.contains(kSchedule) ? kSchedule.text : QString());
    EXPECT_EQ(now.impressions, restored && d.offered.contains(kImpressions) ? kImpressions.text : QString());
    EXPECT_EQ(kept(QStringLiteral("recovery-*.txt")).size(), restored || d.offered.isEmpty() ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedJournal,
    testing::Values(
        Damage{"a flipped bit in a text", [](const QByteArray& b) { return flipped(b, 1, -2); }, RecoveryChoice::Restore, {kSchedule}, 1},
        Damage{"a flipped bit in a checksum", [](const QByteArray& b) { return flipped(b, 0, 3); }, RecoveryChoice::Restore, {kImpressions}, 1},
        Damage{"a last line cut by a crash", [](const QByteArray& b) { return b.first(b.size() - 5); }, RecoveryChoice::Discard, {kSchedule}, 1},
        Damage{"every record damaged", [](const QByteArray& b) { return flipped(flipped(b, 0, 12), 1, 12); }, RecoveryChoice::Restore, {}, 2}),
    [](const testing::TestParamInfo<Damage>& param) { return std::to_string(param.index); });

// A text typed on at the end of a long one: the question shows the addition, not the start the
// two have in common.
TEST_F(Recovery, TheQuestionShowsWhatDiffersFromTheStoredText)
{
    const QString stored = QStringLiteral("朝から雨だったが、昼には晴れて、子どもたちは運動場で元気に遊んだ");
    diary::DayEntry before;
    before.impressions = stored;
    diary::Diary(store, year).writeDay(kDay, before);
    leave({{kDay, diary::column::kImpressions, stored + QStringLiteral("。明日は遠足"), stored}});

    start(RecoveryChoice::Restore);

    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("感想：…運動場で元気に遊んだ【追加：。明日は遠足】"))) << questions[0].toStdString();
    EXPECT_FALSE(questions[0].contains(QStringLiteral("壊れて")));
    EXPECT_EQ(day().impressions, stored + QStringLiteral("。明日は遠足"));
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_TRUE(kept(QStringLiteral("recovery-*")).isEmpty()) << "a journal read whole is not kept";
}

// A text of another school year is named with its year, in the question and in what follows 復元,
// apart from the fields that changed meanwhile.
TEST_F(Recovery, AnotherYearsTextIsNamedAsSuch)
{
    diary::DayEntry before;
    before.contents[0] = QStringLiteral("someone else's");
    diary::Diary(store, year).writeDay(kDay, before);
    const JournalEntry nextYear{QDate(2003, 4, 30), diary::column::kSchedule, QStringLiteral("来年度の遠足"), QString()};
    const JournalEntry changed{kDay, diary::column::period_content(1), QStringLiteral("かけ算"), QString()};
    leave({kSchedule, nextYear, changed});

    start(RecoveryChoice::Restore);

    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("・2003年度 4月30日（水） 今日の予定：来年度の遠足"))) << questions[0].toStdString();
    EXPECT_TRUE(questions[0].contains(QStringLiteral("この日記（2002年度）のものではない"))) << questions[0].toStdString();
    ASSERT_EQ(notices.size(), 1);
    const QString& notice = notices[0];
    const qsizetype changedAt = notice.indexOf(QStringLiteral("変わっていた"));
    const qsizetype otherYearAt = notice.indexOf(QStringLiteral("ほかの年度の日付"));
    ASSERT_GE(changedAt, 0) << notice.toStdString();
    ASSERT_GT(otherYearAt, changedAt) << notice.toStdString();
    const QString changedPart = notice.mid(changedAt, otherYearAt - changedAt);
    EXPECT_TRUE(changedPart.contains(QStringLiteral("内容1"))) << notice.toStdString();
    EXPECT_FALSE(changedPart.contains(QStringLiteral("4月30日"))) << "another year's text is no field that changed";
    EXPECT_TRUE(notice.mid(otherYearAt).contains(QStringLiteral("2003年度 4月30日（水） 今日の予定"))) << notice.toStdString();
    const QStringList copies = kept(QStringLiteral("recovery-*.txt"));
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(QString::fromUtf8(contentsOf(copies[0])).contains(nextYear.text));
    EXPECT_EQ(day().schedule, kSchedule.text);
}

} // namespace
