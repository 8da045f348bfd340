#include "core/diary/journal.h"

#include "core/diary/diary.h"
#include "core/diary/weekfields.h"
#include "core/platform/platform.h"
#include "core/store/atomicfile.h"
#include "core/store/diarybook.h"
#include "core/store/safefile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <optional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <cerrno>

namespace corvelle::diary {

namespace {

using Clock = std::chrono::steady_clock;
// How often the file is made durable at most.
constexpr auto kFlushEvery = std::chrono::seconds(1);
constexpr auto kSlice = std::chrono::milliseconds(20);
// A file this much larger than what it holds unsaved is written anew.
constexpr qint64 kCompactFrom = 256 * 1024;
// Reading gives up beyond this size (a journal holds a few fields of a cell each).
constexpr qint64 kReadLimit = 64 * 1024 * 1024;
// A damaged journal is copied whole up to this size (beyond it, no copy is made).
constexpr qsizetype kCopyLimit = 4 * kReadLimit;

struct Key {
    qint64 day;
    int column;
    friend bool operator<(const Key& a, const Key& b) { return a.day != b.day ? a.day < b.day : a.column < b.column; }
};
Key keyOf(QDate date, int column) { return {date.toJulianDay(), column}; }

// One change of the unsaved texts, as the writer appends it.
struct Change {
    bool stored = false; // a field stored (cleared), else a text noted
    JournalEntry entry;
};

QByteArray escaped(const QString& text)
{
    QByteArray out;
    const QByteArray utf8 = text.toUtf8();
    out.reserve(utf8.size() + 8);
    for (const char c : utf8) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out;
}

// The writer writes UTF-8 only: anything else is no text of ours, and would be read with
// replacement characters in it, a change nobody sees. A leading U+FEFF is the text's own.
std::optional<QString> utf8Text(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> unescaped(QByteArrayView field)
{
    if (!field.contains('\\'))
        return utf8Text(field); // most texts have nothing escaped
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        char c = field[i];
        if (c == '\\') {
            if (++i >= field.size())
                return std::nullopt;
            switch (field[i]) {
            case '\\': c = '\\'; break;
            case 'n': c = '\n'; break;
            case 'r': c = '\r'; break;
            case 't': c = '\t'; break;
            default: return std::nullopt;
            }
        }
        out += c;
    }
    return utf8Text(out);
}

quint32 checksum(QByteArrayView bytes)
{
    return static_cast<quint32>(::crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// The names of the week's fields in a record.
constexpr std::array<std::pair<int, const char*>, 3> kWeekFieldNames{{
    {weekfield::kAims, "aims"},
    {weekfield::kReflection, "reflection"},
    {weekfield::kNotes, "notes"},
}};

// A record: eight hex digits of the payload's CRC-32, a space, the payload, a line end.
// Payload of a cell of sheet1: N<TAB>date<TAB>column<TAB>text<TAB>loaded, or S<TAB>date<TAB>column.
// Of a week's field: WN<TAB>Monday<TAB>name<TAB>text<TAB>loaded, or WS<TAB>Monday<TAB>name, with
// the names above, which no reader of N and S records takes for a column.
QByteArray encode(const Change& change)
{
    const bool week = weekfield::isWeekField(change.entry.column);
    QByteArray payload = week ? (change.stored ? "WS\t" : "WN\t") : (change.stored ? "S\t" : "N\t");
    payload += change.entry.date.toString(Qt::ISODate).toLatin1();
    payload += '\t';
    if (week) {
        for (const auto& [field, name] : kWeekFieldNames)
            if (field == change.entry.column)
                payload += name;
    } else {
        payload += QByteArray::number(change.entry.column);
    }
    if (!change.stored) {
        payload += '\t';
        payload += escaped(change.entry.text);
        payload += '\t';
        payload += escaped(change.entry.loaded);
    }
    QByteArray record = QByteArray::number(checksum(payload), 16).rightJustified(8, '0');
    record += ' ';
    record += payload;
    record += '\n';
    return record;
}

std::optional<Change> decode(QByteArrayView line)
{
    if (line.size() < 10 || line[8] != ' ')
        return std::nullopt;
    bool ok = false;
    const quint32 sum = line.first(8).toByteArray().toUInt(&ok, 16);
    const QByteArrayView payload = line.sliced(9);
    if (!ok || sum != checksum(payload))
        return std::nullopt;
    const QList<QByteArray> fields = payload.toByteArray().split('\t');
    if (fields.isEmpty())
        return std::nullopt;
    const QByteArray& kind = fields[0];
    const bool week = kind == "WN" || kind == "WS";
    Change change;
    change.stored = kind == "S" || kind == "WS";
    if (!(week || kind == "N" || kind == "S") || fields.size() != (change.stored ? 3 : 5))
        return std::nullopt;
    change.entry.date = QDate::fromString(QString::fromLatin1(fields[1]), Qt::ISODate);
    if (week) {
        ok = false;
        for (const auto& [field, name] : kWeekFieldNames)
            if (fields[2] == name) {
                change.entry.column = field;
                ok = true;
            }
    } else {
        change.entry.column = fields[2].toInt(&ok);
        ok = ok && change.entry.column >= 1; // a column of sheet1, never a week's field
    }
    if (!change.entry.date.isValid() || !ok)
        return std::nullopt;
    if (!change.stored) {
        const std::optional<QString> text = unescaped(fields[3]);
        const std::optional<QString> loaded = unescaped(fields[4]);
        if (!text || !loaded)
            return std::nullopt;
        change.entry.text = *text;
        change.entry.loaded = *loaded;
    }
    return change;
}

// Visits the fields of a day, a week's kept days and a month as (date, column, shown, loaded).
template <typename Visit>
void eachDayField(QDate date, const DayEntry& shown, const DayEntry* loaded, Visit&& visit)
{
    static const QString none;
    visit(date, column::kSchedule, shown.schedule, loaded ? loaded->schedule : none);
    for (int period = 1; period <= column::kPeriods; ++period) {
        const auto at = static_cast<std::size_t>(period - 1);
        visit(date, column::period_subject(period), shown.subjects[at], loaded ? loaded->subjects[at] : none);
        visit(date, column::period_content(period), shown.contents[at], loaded ? loaded->contents[at] : none);
    }
    visit(date, column::kImpressions, shown.impressions, loaded ? loaded->impressions : none);
    visit(date, column::kAttendance, shown.attendance, loaded ? loaded->attendance : none);
}

template <typename Visit>
void eachWeekField(const WeekEntry& shown, const WeekEntry* loaded, Visit&& visit)
{
    static const QString none;
    if (loaded && loaded->sunday != shown.sunday)
        return;
    for (std::size_t day = 0; day < shown.days.size(); ++day) {
        const WeekEntry::Day& d = shown.days[day];
        const WeekEntry::Day* was = loaded ? &loaded->days[day] : nullptr;
        if (!d.kept)
            continue;
        visit(d.date, column::kSchedule, d.schedule, was ? was->schedule : none);
        if (day == 0)
            continue;
        for (int period = 1; period <= column::kPeriods; ++period) {
            const auto at = static_cast<std::size_t>(period - 1);
            visit(d.date, column::period_subject(period), d.subjects[at], was ? was->subjects[at] : none);
        }
    }
}

template <typename Visit>
void eachMonthField(const MonthEntry& shown, const MonthEntry* loaded, Visit&& visit)
{
    static const QString none;
    if (loaded && (loaded->first != shown.first || loaded->schedules.size() != shown.schedules.size()))
        return;
    for (qsizetype n = 0; n < shown.schedules.size(); ++n)
        visit(shown.first.addDays(n), column::kSchedule, shown.schedules[n], loaded ? loaded->schedules[n] : none);
}

template <typename Visit>
void eachWeekNote(QDate anyDay, const WeekNotes& shown, const WeekNotes* loaded, Visit&& visit)
{
    static const QString none;
    const QDate monday = weekKey(anyDay);
    visit(monday, weekfield::kAims, shown.aims, loaded ? loaded->aims : none);
    visit(monday, weekfield::kReflection, shown.reflection, loaded ? loaded->reflection : none);
    visit(monday, weekfield::kNotes, shown.notes, loaded ? loaded->notes : none);
}

QString& weekNote(WeekNotes& notes, int field)
{
    return field == weekfield::kAims ? notes.aims : field == weekfield::kReflection ? notes.reflection : notes.notes;
}

} // namespace

QString fieldName(int column)
{
    if (column == weekfield::kAims)
        return QStringLiteral("めあて");
    if (column == weekfield::kReflection)
        return QStringLiteral("反省");
    if (column == weekfield::kNotes)
        return QStringLiteral("所見・連絡");
    if (column == column::kSchedule)
        return QStringLiteral("今日の予定");
    if (column >= column::kFirstSubject && column < column::kFirstSubject + column::kPeriods)
        return QStringLiteral("時間%1").arg(column - column::kFirstSubject + 1);
    if (column >= column::kFirstContent && column < column::kFirstContent + column::kPeriods)
        return QStringLiteral("内容%1").arg(column - column::kFirstContent + 1);
    if (column == column::kImpressions)
        return QStringLiteral("感想");
    if (column == column::kAttendance)
        return QStringLiteral("出欠");
    return QStringLiteral("%1列").arg(column);
}

QString Journal::pathFor(const store::DiaryStore& store)
{
    return QDir(store.folder()).filePath(QStringLiteral(".%1.recovery").arg(store.fileName()));
}

// The unsaved texts and the writer thread that keeps the file in step with them.
struct Journal::Writer {
    Writer(QString file, store::OutputFaults compactionFaults)
        : path(std::move(file)), faults(std::move(compactionFaults)), thread([this] { run(); })
    {
    }

    // Under `lock`.
    std::map<Key, JournalEntry> unsaved;
    std::vector<Key> order; // the keys of `unsaved`, in the order they were noted

    void forget(std::map<Key, JournalEntry>::iterator it)
    {
        const Key key = it->first;
        unsaved.erase(it);
        std::erase_if(order, [&](const Key& k) { return !(k < key) && !(key < k); });
    }
    std::vector<Change> outbox;
    quint64 queued = 0;  // changes handed to the writer so far
    quint64 written = 0; // of them, in the file
    bool hurry = false;  // a flush waits: no pause
    bool stopping = false;
    bool removeAtStop = false;
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable done;

    // The writer's own.
    const QString path;
    const store::OutputFaults faults;
    platform::File journal;
    qint64 fileBytes = 0;
    bool complained = false;
    std::thread thread;

    void queue(Change change)
    {
        outbox.push_back(std::move(change));
        ++queued;
        wake.notify_one();
    }

    void run()
    {
        std::unique_lock held(lock);
        Clock::time_point lastWrite = Clock::now() - kFlushEvery;
        for (;;) {
            wake.wait(held, [&] { return stopping || !outbox.empty(); });
            if (stopping && (outbox.empty() || removeAtStop))
                break;
            // At most about once a second; what comes meanwhile joins this write. Slept in
            // slices rather than a timed wait, whose deadline a shifted clock (a test's faked
            // time) can put out of reach; a flush or the end cuts it short.
            const auto since = Clock::now() - lastWrite;
            const auto pause = since < Clock::duration::zero() || since >= kFlushEvery ? Clock::duration::zero() : kFlushEvery - since;
            for (auto slept = Clock::duration::zero(); slept < pause && !hurry && !stopping; slept += kSlice) {
                held.unlock();
                std::this_thread::sleep_for(kSlice);
                held.lock();
            }
            std::vector<Change> batch;
            batch.swap(outbox);
            const quint64 upTo = queued;
            const bool nothingUnsaved = unsaved.empty();
            std::vector<JournalEntry> whole;
            // A file that is no longer the one at the journal's name (replaced or removed by
            // someone) holds nothing anyone will read: everything goes into a new one.
            const bool lost = journal.isOpen() && !journal.isAt(path);
            if (!nothingUnsaved && (lost || fileBytes > kCompactFrom)) {
                qint64 bytes = 0;
                for (const auto& [key, entry] : unsaved)
                    bytes += (entry.text.size() + entry.loaded.size()) * 3 + 40;
                if (lost || fileBytes > 4 * bytes)
                    for (const Key& key : order)
                        whole.push_back(unsaved.at(key));
            }
            held.unlock();
            if (nothingUnsaved)
                removeFile();
            else if (whole.empty() || !rewrite(whole))
                append(batch); // a compaction that failed leaves the old journal, which this completes
            held.lock();
            lastWrite = Clock::now();
            written = upTo;
            hurry = false;
            done.notify_all();
        }
        held.unlock();
        if (removeAtStop)
            removeFile();
        else if (journal.isOpen())
            journal.close();
        held.lock();
        written = queued;
        done.notify_all();
    }

    void complain(const char* what, int error)
    {
        if (!complained)
            qWarning("recovery journal %s: %s failed: %s", qPrintable(path), what, qPrintable(platform::errorText(error)));
        complained = true;
    }

    // The journal never writes through a link: appending would put the diary's texts into the
    // file it points to, a compaction would replace that file. A link put at the journal's name
    // (there is no reason for one) is removed, and the journal made anew as a file of its own.
    void removeLinkAtItsName()
    {
        if (platform::status(path, platform::Follow::NotLinks).type != platform::FileStatus::Type::Link)
            return;
        if (const int error = platform::removeFile(path))
            complain("unlink (a link had its name)", error);
        else
            qWarning("recovery journal %s: a link had its name; the link was removed", qPrintable(path));
    }

    bool openFile()
    {
        if (journal.isOpen())
            return true;
        removeLinkAtItsName();
        const bool existed = platform::status(path, platform::Follow::NotLinks).exists();
        // Not blocking: a FIFO of that name would wait for a reader forever. Never through a
        // link, even one put there since.
        int error = 0;
        journal = platform::openForAppending(path, 0600, error);
        if (error != 0) {
            complain(error == EINVAL ? "open (not a regular file)" : "open", error);
            return false;
        }
        fileBytes = journal.status().size;
        if (!existed)
            platform::syncFolder(QFileInfo(path).absolutePath()); // the new file's name survives a power cut too
        else if (fileBytes > 0 && journal.writeAll("\n") == 0) // whatever was cut short ends here
            ++fileBytes;
        return true;
    }

    void append(const std::vector<Change>& batch)
    {
        if (!openFile())
            return;
        QByteArray bytes;
        for (const Change& change : batch)
            bytes += encode(change);
        if (const int error = journal.writeAll(bytes))
            complain("write", error);
        else if (const int synced = journal.syncData())
            complain("fdatasync", synced);
        fileBytes += bytes.size();
    }

    // Writes the unsaved texts as a new journal, beside the old one and renamed over it once
    // every byte is written and synced. False when that failed (a full disk): the old journal
    // is left as it was and still holds every text.
    bool rewrite(const std::vector<JournalEntry>& whole)
    {
        QByteArray bytes;
        for (const JournalEntry& entry : whole)
            bytes += encode({false, entry});
        removeLinkAtItsName();
        // Closed first: Windows renames over no open file where the file system lacks POSIX
        // renames (FAT on a USB stick). A compaction that fails opens the old one again.
        if (journal.isOpen())
            journal.close();
        try {
            store::writeOwnFile(path, bytes, 0600, faults);
        } catch (const store::OutputFileError& error) {
            complain("rewrite", error.error());
            return false;
        }
        openFile();
        return true;
    }

    void removeFile()
    {
        if (journal.isOpen())
            journal.close();
        fileBytes = 0;
        if (const int error = platform::removeFile(path); error != 0 && error != ENOENT)
            complain("unlink", error);
    }

    void stop(bool remove)
    {
        {
            std::lock_guard held(lock);
            if (stopping)
                return;
            stopping = true;
            removeAtStop = remove;
            wake.notify_one();
        }
        thread.join();
    }
};

Journal::Journal(QString path, store::OutputFaults compactionFaults)
    : m_path(std::move(path)), d(std::make_unique<Writer>(m_path, std::move(compactionFaults)))
{
}

Journal::~Journal() { d->stop(false); }

void Journal::note(const JournalEntry& entry)
{
    std::lock_guard held(d->lock);
    const Key key = keyOf(entry.date, entry.column);
    const auto it = d->unsaved.find(key);
    if (entry.text == entry.loaded) {
        if (it == d->unsaved.end())
            return;
        d->forget(it);
        d->queue({true, {entry.date, entry.column, {}, {}}});
        return;
    }
    if (it != d->unsaved.end()) {
        if (it->second == entry)
            return;
        it->second = entry;
    } else {
        d->unsaved.emplace(key, entry);
        d->order.push_back(key);
    }
    d->queue({false, entry});
}

void Journal::stored(QDate date, int column, const QString& text)
{
    std::lock_guard held(d->lock);
    const auto it = d->unsaved.find(keyOf(date, column));
    if (it == d->unsaved.end() || it->second.text != text)
        return;
    d->forget(it);
    d->queue({true, {date, column, {}, {}}});
}

void Journal::noteDay(QDate date, const DayEntry& shown, const DayEntry& loaded)
{
    eachDayField(date, shown, &loaded, [this](QDate day, int column, const QString& text, const QString& was) {
        note({day, column, text, was});
    });
}

void Journal::noteWeek(const WeekEntry& shown, const WeekEntry& loaded)
{
    eachWeekField(shown, &loaded, [this](QDate day, int column, const QString& text, const QString& was) {
        note({day, column, text, was});
    });
}

void Journal::noteMonth(const MonthEntry& shown, const MonthEntry& loaded)
{
    eachMonthField(shown, &loaded, [this](QDate day, int column, const QString& text, const QString& was) {
        note({day, column, text, was});
    });
}

void Journal::noteWeekNotes(QDate anyDay, const WeekNotes& shown, const WeekNotes& loaded)
{
    eachWeekNote(anyDay, shown, &loaded, [this](QDate monday, int field, const QString& text, const QString& was) {
        note({monday, field, text, was});
    });
}

void Journal::storedDay(QDate date, const DayEntry& entry)
{
    eachDayField(date, entry, nullptr, [this](QDate day, int column, const QString& text, const QString&) { stored(day, column, text); });
}

void Journal::storedWeek(const WeekEntry& week)
{
    eachWeekField(week, nullptr, [this](QDate day, int column, const QString& text, const QString&) { stored(day, column, text); });
}

void Journal::storedMonth(const MonthEntry& month)
{
    eachMonthField(month, nullptr, [this](QDate day, int column, const QString& text, const QString&) { stored(day, column, text); });
}

void Journal::storedWeekNotes(QDate anyDay, const WeekNotes& notes)
{
    eachWeekNote(anyDay, notes, nullptr, [this](QDate monday, int field, const QString& text, const QString&) {
        stored(monday, field, text);
    });
}

QList<JournalEntry> Journal::unsaved() const
{
    std::lock_guard held(d->lock);
    QList<JournalEntry> entries;
    for (const Key& key : d->order)
        entries.push_back(d->unsaved.at(key));
    return entries;
}

void Journal::flush()
{
    std::unique_lock held(d->lock);
    const quint64 target = d->queued;
    d->hurry = true;
    d->wake.notify_one();
    d->done.wait(held, [&] { return d->written >= target || d->stopping; });
}

void Journal::finish() { d->stop(true); }

Journal::Contents Journal::read(const QString& path)
{
    Contents contents;
    // Only a regular file is a journal: a FIFO would block the start for ever, a device never end.
    int error = 0;
    platform::File file = platform::openForReading(path, error);
    const platform::FileStatus st = file.status();
    if (error != 0 || st.type != platform::FileStatus::Type::Regular)
        return contents;
    QByteArray bytes(std::min(st.size, kReadLimit), Qt::Uninitialized);
    qsizetype done = 0;
    for (qsizetype got = 1; done < bytes.size() && got > 0; done += got) {
        if (file.read(bytes.data() + done, bytes.size() - done, got) != 0)
            break;
    }
    bytes.resize(done);
    contents = parse(bytes);
    char more = 0;
    qsizetype got = 0;
    if (bytes.size() == kReadLimit && file.read(&more, 1, got) == 0 && got > 0)
        ++contents.damaged; // the rest is not read: never dropped without a word
    return contents;
}

Journal::Contents Journal::parse(QByteArrayView bytes)
{
    Contents contents;
    std::map<Key, JournalEntry> unsaved;
    std::vector<Key> order;
    for (QByteArrayView rest(bytes); !rest.isEmpty();) {
        const qsizetype end = rest.indexOf('\n');
        const QByteArrayView line = end < 0 ? rest : rest.first(end);
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        if (line.isEmpty())
            continue;
        const std::optional<Change> change = decode(line);
        if (!change) {
            ++contents.damaged;
            continue;
        }
        ++contents.records;
        const Key key = keyOf(change->entry.date, change->entry.column);
        if (change->stored) {
            unsaved.erase(key);
        } else if (unsaved.insert_or_assign(key, change->entry).second) {
            order.push_back(key);
        }
    }
    for (const Key& key : order)
        if (const auto it = unsaved.find(key); it != unsaved.end()) {
            contents.entries.push_back(it->second);
            unsaved.erase(it); // a key stored and noted again is listed once
        }
    return contents;
}

QString keepDamagedJournal(const QString& folder, const QString& journal, const QDateTime& now)
{
    QByteArray bytes;
    try {
        bytes = store::readRegularFile(journal, kCopyLimit);
    } catch (const store::FileReadError&) {
        return {};
    }
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral("backup")))
        return {};
    const QString stem = dir.filePath(QStringLiteral("backup/recovery-%1").arg(now.toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    // Made first under its own name, for its owner only: the replacing keeps that mode, so the
    // teacher's texts are never readable by others, not even for a moment.
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? stem + QStringLiteral(".journal") : QStringLiteral("%1-%2.journal").arg(stem).arg(n);
        int error = 0;
        platform::File made = platform::createNew(name, 0600, error);
        if (error == EEXIST)
            continue;
        if (error != 0)
            return {};
        made.close();
        try {
            store::replaceFileAtomically(name, bytes);
        } catch (const store::SaveFailure&) {
            platform::removeFile(name);
            return {};
        }
        return name;
    }
    return {};
}

RestoreOutcome restoreEntries(const Diary& diary, const QList<JournalEntry>& entries)
{
    RestoreOutcome outcome;
    store::DiaryBook book = store::open_diary_book(diary.store());
    const SchoolYear& year = diary.year();
    for (const JournalEntry& entry : entries) {
        // The text in the diary now, and how to put the entry's there.
        QString now;
        std::function<void()> write;
        if (weekfield::isWeekField(entry.column)) {
            // A week the 週案 view may show: one that touches the year, from its Sunday to the
            // Sunday after.
            const QDate monday = weekKey(entry.date);
            if (!belongsTo(entry, year)) {
                outcome.outside.push_back(entry);
                continue;
            }
            const WeekNotes held = readWeekNotesIn(book, monday);
            WeekNotes wanted = held;
            now = weekNote(wanted, entry.column);
            weekNote(wanted, entry.column) = entry.text;
            write = [&book, monday, wanted, held] { writeWeekNotesIn(book, monday, wanted, &held); };
        } else {
            const std::optional<int> row = diary.layout().rowOf(entry.date);
            const bool field = entry.column == column::kSchedule
                || (entry.column >= column::kFirstSubject && entry.column <= column::kAttendance);
            if (!row || !field || entry.date > diary.layout().lastLaidOut()) {
                outcome.outside.push_back(entry);
                continue;
            }
            now = book.read_cell(*row, entry.column);
            write = [&book, &entry, row = *row] { book.write_cell(row, entry.column, entry.text); };
        }
        if (now == entry.text) {
            outcome.restored.push_back(entry);
        } else if (now == entry.loaded) {
            write();
            outcome.restored.push_back(entry);
        } else {
            outcome.conflicts.push_back(entry);
        }
    }
    book.save_diary_book(); // leaves the file untouched when nothing was written
    book.close_diary_book();
    return outcome;
}

QString placeOf(const JournalEntry& entry)
{
    const QString day = dayCaption(entry.date);
    const QString when = weekfield::isWeekField(entry.column) ? QStringLiteral("%1の週").arg(day) : day;
    return QStringLiteral("%1 %2").arg(when, fieldName(entry.column));
}

bool belongsTo(const JournalEntry& entry, const SchoolYear& year)
{
    if (!entry.date.isValid())
        return false;
    if (!weekfield::isWeekField(entry.column))
        return year.contains(entry.date);
    const QDate monday = weekKey(entry.date);
    return monday.addDays(6) >= year.first() && monday.addDays(-1) <= year.last();
}

QString placeOf(const JournalEntry& entry, const SchoolYear& year)
{
    if (!entry.date.isValid() || belongsTo(entry, year))
        return placeOf(entry);
    const QDate day = weekfield::isWeekField(entry.column) ? weekKey(entry.date) : entry.date;
    return QStringLiteral("%1 %2").arg(SchoolYear::containing(day).caption(), placeOf(entry));
}

namespace {

// Characters of context around a change, and of a changed part, in changeOf.
constexpr qsizetype kContext = 10;
constexpr qsizetype kPart = 24;

// The first `n` code units of `text`, never half a surrogate pair.
QStringView headOf(QStringView text, qsizetype n)
{
    if (n >= text.size())
        return text;
    if (n > 0 && text[n - 1].isHighSurrogate())
        --n;
    return text.first(n);
}

// The last `n` code units of `text`, never half a surrogate pair.
QStringView tailOf(QStringView text, qsizetype n)
{
    if (n >= text.size())
        return text;
    qsizetype from = text.size() - n;
    if (text[from].isLowSurrogate())
        ++from;
    return text.sliced(from);
}

// A piece of text on one line: a line end as ↵, a tab as a space.
QString oneLine(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue;
        if (c == u'\n' || c == u'\r')
            out += u'↵';
        else if (c == u'\t')
            out += u' ';
        else
            out += c;
    }
    return out;
}

// At most `n` code units of a changed part, with … where it goes on.
QString partOf(QStringView text, qsizetype n)
{
    const QStringView head = headOf(text, n);
    return head.size() < text.size() ? oneLine(head) + u'…' : oneLine(head);
}

} // namespace

QString changeOf(const JournalEntry& entry)
{
    const QStringView was(entry.loaded);
    const QStringView now(entry.text);
    if (was.isEmpty() || was == now)
        return partOf(now, kPart);
    // The common start and end, never splitting a surrogate pair, and never overlapping.
    const qsizetype shorter = std::min(was.size(), now.size());
    qsizetype same = 0;
    while (same < shorter && was[same] == now[same])
        ++same;
    if (same > 0 && now[same - 1].isHighSurrogate())
        --same;
    qsizetype sameEnd = 0;
    while (sameEnd < shorter - same && was[was.size() - 1 - sameEnd] == now[now.size() - 1 - sameEnd])
        ++sameEnd;
    if (sameEnd > 0 && now[now.size() - sameEnd].isLowSurrogate())
        --sameEnd;
    const QStringView before = now.first(same);
    const QStringView after = now.last(sameEnd);
    const QStringView removed = was.sliced(same, was.size() - same - sameEnd);
    const QStringView added = now.sliced(same, now.size() - same - sameEnd);

    QString change;
    if (removed.isEmpty())
        change = QStringLiteral("追加：%1").arg(partOf(added, kPart));
    else if (added.isEmpty())
        change = QStringLiteral("削除：%1").arg(partOf(removed, kPart));
    else
        change = QStringLiteral("変更：%1→%2").arg(partOf(removed, kPart / 2), partOf(added, kPart / 2));
    const QStringView lead = tailOf(before, kContext);
    const QStringView trail = headOf(after, kContext);
    return QStringLiteral("%1%2【%3】%4%5")
        .arg(lead.size() < before.size() ? QStringLiteral("…") : QString(), oneLine(lead), change, oneLine(trail),
             trail.size() < after.size() ? QStringLiteral("…") : QString());
}

QString describeEntries(const QList<JournalEntry>& entries)
{
    QString text;
    for (const JournalEntry& entry : entries) {
        text += QStringLiteral("%1\n%2\n\n").arg(placeOf(entry), entry.text);
    }
    return text;
}

QString keepRecoveryCopy(const QString& folder, const QList<JournalEntry>& entries, const QDateTime& now)
{
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral("backup")))
        return {};
    const QString stem = QStringLiteral("backup/recovery-%1").arg(now.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QString name = stem + QStringLiteral(".txt");
    for (int n = 2; dir.exists(name); ++n)
        name = QStringLiteral("%1-%2.txt").arg(stem).arg(n);
    // As private as the diary, like the daily copies beside it: the teacher's texts are no more
    // readable here than in data.xls (only this user's, when data.xls is).
    const platform::FileStatus diary = platform::status(dir.filePath(QStringLiteral("data.xls")), platform::Follow::Links);
    const unsigned mode = diary.exists() ? diary.permissions & 0666 : 0600;
    const QByteArray text = QStringLiteral("Corvelle が保存できなかった入力（%1）\n\n")
                                .arg(now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                                .toUtf8()
                            + describeEntries(entries).toUtf8();
    try {
        store::writeOwnFile(dir.filePath(name), text, mode);
    } catch (const store::OutputFileError&) {
        return {};
    }
    return dir.filePath(name);
}

} // namespace corvelle::diary
