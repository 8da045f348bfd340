/*
 * The day window of the diary: a calendar picks a day of the school year, and text boxes show that
 * day's schedule, attendance, a subject and content for each period, and impressions. The index of
 * the day the boxes belong to is kept as text in the hidden Label7, and shownIndex() reads it
 * back. start_data() reads a day and shows it, while data_change(), run on each calendar
 * selection, writes the boxes to the old day and reads the new one in one diary call. m_loaded
 * holds the texts as last read or stored; it goes with every write and with each recovery-journal
 * note. load() must be called once after construction before any day is shown.
 */
#include "day/form1.h"

#include "look/layout.h"
#include "look/palette.h"
#include "look/textbox.h"

#include <QCalendarWidget>
#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <string_view>

namespace corvelle::day {

namespace {

// The window's layout in twips, from the top-left corner of the client area.
look::Layout windowLayout()
{
    // Every control is built with an empty geometry and takes its place from this table, found by
    // the object name buildControls() gives it.
    look::Layout places{
        {"Command1", 240, 0, 1215, 375},
        {"Command2", 1440, 0, 1215, 375},
        {"Command3", 2640, 0, 1215, 375},
        {"Command5", 8280, 0, 1215, 375},
        // The school year in use, and the way to another: beside 終了, where the top row has room.
        {"YearButton", 7080, 0, 1215, 375},
        {"MonthView1", 240, 720, 2325, 2160},
        {"Label7", 480, 3000, 855, 375},
        {"Label1", 600, 3360, 1695, 375},
        {"Text1", 360, 3720, 2175, 1935},
        {"Label2_0", 720, 6480, 1455, 375},
        {"Text2", 360, 6840, 2175, 1695},
        {"Shape1", 3480, 480, 1455, 495},
        {"Label4", 3720, 600, 1215, 375},
        {"Shape2", 5760, 480, 1935, 495},
        {"Label5", 6120, 600, 1335, 375},
        // Period numbers, one beside each period's row; the "3" belongs to the Label2 array.
        {"Label3_0", 2760, 1320, 375, 615},
        {"Label3_1", 2760, 2400, 375, 615},
        {"Label2_1", 2760, 3480, 375, 495},
        {"Label3_2", 2760, 4560, 375, 615},
        {"Label3_3", 2760, 5640, 375, 615},
        {"Label3_4", 2760, 6720, 375, 615},
        {"Label3_5", 2760, 7800, 375, 615},
        {"Label6", 120, 8880, 735, 615},
        {"Text5", 960, 8760, 7815, 855},
    };
    // One box per period, named like the look::member("Text3", i) names buildControls() asks for.
    // The period-number labels (Label3_0 at 1320, Label3_1 at 2400) are 1080 twips apart, the same
    // 1080 passed here.
    look::addArray(places, "Text3", Form1::kPeriods, {{}, 3240, 1080, 1815, 1095}, 0, 1080);
    look::addArray(places, "Text4", Form1::kPeriods, {{}, 5040, 1080, 3735, 1095}, 0, 1080);
    return places;
}

// The client area's size is given to DiaryWindow in twips; the screen position is turned into
// pixels by look::px in the constructor.
constexpr int kClientWidth = 9570;
constexpr int kClientHeight = 9705;
constexpr int kScreenLeft = 2100;
constexpr int kScreenTop = 690;

using palette::kPink;
using palette::kNavy;

// A filled rectangle painted behind a heading.
class Shape : public QWidget {
public:
    // Each shape is created before its heading label, so the label, a later sibling, is drawn
    // above it. Mouse events pass through the shape to what lies beneath.
    Shape(QWidget* parent, const char* name, QRect geometry, const QColor& fill, bool rounded, bool border)
        : QWidget(parent), m_fill(fill), m_rounded(rounded), m_border(border)
    {
        setObjectName(QString::fromLatin1(name));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(geometry);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, m_rounded);
        painter.setPen(m_border ? QPen(Qt::black, 1) : QPen(Qt::NoPen));
        painter.setBrush(m_fill);
        // Insetting by half a pixel puts a 1-pixel pen on pixel centres inside the widget, so the
        // border is not clipped at its edges.
        const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (m_rounded) {
            // The corner radius is a quarter of the shorter side: an area 97 by 33 pixels gets a
            // radius of 8.25.
            const qreal radius = std::min(area.width(), area.height()) / 4;
            painter.drawRoundedRect(area, radius, radius);
        } else {
            painter.drawRect(area);
        }
    }

private:
    QColor m_fill;
    bool m_rounded;
    bool m_border;
};

} // namespace

Form1::Form1(diary::Diary diary, QWidget* parent)
    : look::DiaryWindow(palette::kCream, look::twipsSize(kClientWidth, kClientHeight), false, parent),
      m_diary(std::move(diary))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Corvelle"));
    // Close box and minimize, no maximize: the layout is fixed.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    move(look::px(kScreenLeft), look::px(kScreenTop));

    // Controls must exist before placeControls() can find them by name; the tab order is set after
    // that.
    buildControls();
    look::placeControls(this, windowLayout());
    arrangeTabOrder();
    // The calendar is first in the tab order and takes the focus when the window opens.
    m_monthView1->setFocus();

    // Each change of the calendar's selection stores the shown day and reads the new one.
    connect(m_monthView1, &QCalendarWidget::selectionChanged, this, [this] { data_change(); });
    connect(m_command1, &QPushButton::clicked, this, &Form1::weekRequested);
    connect(m_command2, &QPushButton::clicked, this, &Form1::monthRequested);
    connect(this, &Form1::weekRequested, this, [this] { emit windowRequested(WindowId::Week); });
    connect(this, &Form1::monthRequested, this, [this] { emit windowRequested(WindowId::Month); });
    connect(m_command3, &QPushButton::clicked, this, &Form1::statisticsRequested);
    connect(m_command5, &QPushButton::clicked, this, &Form1::exitRequested);
    connect(m_yearButton, &QPushButton::clicked, this, &Form1::yearRequested);

    // What the teacher typed and did not store yet goes to the recovery journal.
    const auto settled = [this] {
        if (const std::optional<std::int16_t> shown = shownIndex(); shown && m_loaded)
            m_diary.noteUnsaved(dateOf(*shown), shownTexts(), *m_loaded);
    };
    for (QPlainTextEdit* box : {m_text1, m_text2, m_text5})
        look::onTextSettled(box, this, settled);
    // m_text3 and m_text4 both hold kPeriods boxes, so a single index walks both.
    for (std::size_t i = 0; i < m_text3.size(); ++i) {
        look::onTextSettled(m_text3[i], this, settled);
        look::onTextSettled(m_text4[i], this, settled);
    }
}

void Form1::buildControls()
{
    m_command1 = look::makeButton(this, "Command1", QStringLiteral("週日程"), {}, palette::kMint);
    m_command2 = look::makeButton(this, "Command2", QStringLiteral("月日程"), {}, palette::kSky);
    m_command3 = look::makeButton(this, "Command3", QStringLiteral("統計"), {}, palette::kPaleBlue);
    m_command5 = look::makeButton(this, "Command5", QStringLiteral("終了"), {}, palette::kPeach);
    m_yearButton = look::makeButton(this, "YearButton", m_diary.year().caption(), {}, palette::kPeach);
    m_yearButton->setToolTip(QStringLiteral("ほかの年度の日記に切り替えます"));

    const diary::SchoolYear& year = m_diary.year();
    // The calendar accepts only the days of the diary's school year.
    m_monthView1 = look::makeMonthCalendar(this, "MonthView1", {}, year.first(), year.last());

    // Label7 is the record of the shown day, never seen.
    m_label7 = new QLabel(QStringLiteral("Label7"), this);
    m_label7->setObjectName(QStringLiteral("Label7"));
    m_label7->hide();

    const QFont heading = look::gothic(14.25, true);
    look::makeLabel(this, "Label1", QStringLiteral("今日の予定"), {}, heading, kPink);
    m_text1 = look::makeTextBox(this, "Text1", {});

    look::makeLabel(this, "Label2_0", QStringLiteral("出欠記録"), {}, heading, kPink);
    m_text2 = look::makeTextBox(this, "Text2", {});
    m_text2->setFrameShape(QFrame::NoFrame);

    // Each shape is made before its label so that it paints underneath.
    new Shape(this, "Shape1", {}, kPink, true, false);
    look::makeLabel(this, "Label4", QStringLiteral("時間割"), {}, heading, kNavy);
    new Shape(this, "Shape2", {}, kPink, false, true);
    look::makeLabel(this, "Label5", QStringLiteral("授業内容"), {}, heading, kNavy);

    const QFont subjectFont = look::gothic(12);
    for (int i = 0; i < kPeriods; ++i) {
        const auto at = static_cast<std::size_t>(i);
        // The Latin-1 buffer from toLatin1() lives only until the end of this statement.
        m_text3[at] = look::makeTextBox(this, look::member("Text3", i).toLatin1().constData(), {}, &subjectFont, &kNavy);
        m_text4[at] = look::makeTextBox(this, look::member("Text4", i).toLatin1().constData(), {});
    }

    struct PeriodNumber {
        const char* name;
        const char* caption;
    };
    // The label for period 3 is Label2_1, not Label3_x; it is listed in its period's place so the
    // captions run 1 to 7.
    static constexpr PeriodNumber kPeriodNumbers[] = {
        {"Label3_0", "1"}, {"Label3_1", "2"}, {"Label2_1", "3"}, {"Label3_2", "4"},
        {"Label3_3", "5"}, {"Label3_4", "6"}, {"Label3_5", "7"},
    };
    const QFont numberFont = look::gothic(24, true, true);
    for (const auto& number : kPeriodNumbers)
        look::makeLabel(this, number.name, QString::fromLatin1(number.caption), {}, numberFont, kPink);

    QLabel* label6 = look::makeLabel(this, "Label6", QStringLiteral("感想・記録"), {}, look::gothic(14.25), kPink);
    label6->setWordWrap(true);
    m_text5 = look::makeTextBox(this, "Text5", {});
    m_text5->setFrameShape(QFrame::NoFrame);
}

void Form1::arrangeTabOrder()
{
    // The chain runs calendar, schedule, attendance, subjects, impressions, contents, then the
    // buttons. Each setTabOrder() call links one widget to the next.
    QList<QWidget*> order{m_monthView1, m_text1, m_text2};
    for (auto* box : m_text3)
        order << box;
    order << m_text5;
    for (auto* box : m_text4)
        order << box;
    order << m_command1 << m_command2 << m_command3 << m_yearButton << m_command5;
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

QDate Form1::date() const { return m_monthView1->selectedDate(); }

// While m_opening is set, a failed read is reported as Open rather than Load.
bool Form1::load(QDate today)
{
    look::setCalendarDate(m_monthView1, today);
    // The index is taken from the calendar's selected date after it was set, so it matches the day
    // the calendar shows.
    const std::int16_t Hizuke = diary::day_index_of(m_monthView1->selectedDate(), m_diary.year());
    m_opening = true;
    const bool loaded = start_data(Hizuke);
    m_opening = false;
    return loaded;
}

bool Form1::changeDiary(diary::Diary diary, QDate date)
{
    m_diary = std::move(diary);
    const diary::SchoolYear& year = m_diary.year();
    {
        // Narrowing the range can move the selection. Without the blocker, data_change() would
        // write the boxes, still under the old year's Label7 index, into the new diary.
        const QSignalBlocker blocker(m_monthView1);
        m_monthView1->setDateRange(year.first(), year.last());
    }
    m_yearButton->setText(year.caption());
    // No day of the new year is shown until it has been read.
    m_label7->setText(QStringLiteral("Label7"));
    // An empty baseline also stops the journal callback until the new day has been read.
    m_loaded.reset();
    setWindowTitle(QStringLiteral("Corvelle"));
    look::setCalendarDate(m_monthView1, date);
    return start_data(diary::day_index_of(m_monthView1->selectedDate(), year));
}

QDate Form1::dateOf(std::int16_t index) const { return diary::date_of_index(index, m_diary.year()); }

bool Form1::start_data(const std::int16_t& Hizuke)
{
    // Valid indices run from 1 to the year's lastIndex(); anything else shows nothing and leaves
    // the boxes as they are.
    if (Hizuke < 1 || Hizuke > m_diary.year().lastIndex()) {
        qWarning("Form1::start_data: day %d is not a day of the school year", int(Hizuke));
        return false;
    }
    DayTexts texts;
    if (!attempt(m_opening ? diary::Action::Open : diary::Action::Load,
                 [&] { texts = m_diary.readDay(dateOf(Hizuke)); }))
        return false;
    // The index, the title and the calendar are updated only after a successful read, so Label7
    // never names a day the boxes do not hold.
    recordShownIndex(Hizuke);
    showOnCalendar(Hizuke);
    showTexts(texts);
    // The baseline is read back from the boxes rather than taken from `texts`, so it equals
    // exactly what the boxes now hold.
    m_loaded = shownTexts();
    return true;
}

bool Form1::data_change()
{
    // The old day comes from Label7, because by now the calendar already shows the new selection.
    const std::optional<std::int16_t> old = shownIndex();
    const std::int16_t next = diary::day_index_of(m_monthView1->selectedDate(), m_diary.year());
    if (!old) {
        // No day is shown yet, so the boxes belong to no row: nothing to store.
        return start_data(next);
    }

    DayTexts texts;
    const DayTexts shown = shownTexts();
    if (!attempt(diary::Action::StoreAndLoad, [&] {
            // A single call stores the old day against its baseline and reads the next day; a null
            // baseline is passed when nothing was loaded.
            texts = m_diary.writeDayThenRead(dateOf(*old), shown, dateOf(next), m_loaded ? &*m_loaded : nullptr);
        })) {
        // Whether or not the old day reached the file, the boxes still hold it: keep the
        // calendar and Label7 on it, so the next store goes to its row and nowhere else.
        showOnCalendar(*old);
        return false;
    }
    recordShownIndex(next);
    showTexts(texts);
    m_loaded = shownTexts();
    return true;
}

// Returns true when nothing is shown, since no typed text then belongs to a day. On success the
// stored texts become the new baseline.
bool Form1::storeShownDay()
{
    const std::optional<std::int16_t> shown = shownIndex();
    if (!shown)
        return true; // nothing was loaded, so nothing typed belongs to a day
    const DayTexts texts = shownTexts();
    if (!attempt(diary::Action::Store, [&] { m_diary.writeDay(dateOf(*shown), texts, m_loaded ? &*m_loaded : nullptr); }))
        return false;
    m_loaded = texts;
    return true;
}

// Re-reads the day in Label7, or, with none yet, the calendar's selected day; what is typed and
// not stored is replaced.
bool Form1::reloadShownDay()
{
    const std::optional<std::int16_t> shown = shownIndex();
    if (!shown)
        return start_data(diary::day_index_of(m_monthView1->selectedDate(), m_diary.year()));
    return start_data(*shown);
}

// DayTexts' subjects and contents hold one entry per period, the same count as m_text3 and
// m_text4.
Form1::DayTexts Form1::shownTexts() const
{
    DayTexts texts;
    texts.schedule = m_text1->toPlainText();
    for (std::size_t i = 0; i < texts.subjects.size(); ++i) {
        texts.subjects[i] = m_text3[i]->toPlainText();
        texts.contents[i] = m_text4[i]->toPlainText();
    }
    texts.impressions = m_text5->toPlainText();
    texts.attendance = m_text2->toPlainText();
    return texts;
}

void Form1::showTexts(const DayTexts& texts)
{
    m_text1->setPlainText(texts.schedule);
    for (std::size_t i = 0; i < texts.subjects.size(); ++i) {
        m_text3[i]->setPlainText(texts.subjects[i]);
        m_text4[i]->setPlainText(texts.contents[i]);
    }
    m_text5->setPlainText(texts.impressions);
    m_text2->setPlainText(texts.attendance);
}

std::optional<std::int16_t> Form1::shownIndex() const
{
    bool ok = false;
    // The placeholder "Label7" fails toInt(), so it reads as nullopt, as does any number outside
    // 1..lastIndex().
    const int index = m_label7->text().toInt(&ok);
    if (!ok || index < 1 || index > m_diary.year().lastIndex())
        return std::nullopt;
    return static_cast<std::int16_t>(index);
}

void Form1::recordShownIndex(std::int16_t index)
{
    m_label7->setText(QString::number(index));
    // The title shows the year's caption and the day's caption, for example "Corvelle — <year>
    // <day>".
    setWindowTitle(QStringLiteral("Corvelle — %1 %2").arg(m_diary.year().caption(), diary::dayCaption(dateOf(index))));
}

void Form1::showOnCalendar(std::int16_t index)
{
    const QDate shown = dateOf(index);
    // When the calendar already shows that date, setCalendarDate() is not called at all.
    if (m_monthView1->selectedDate() != shown)
        look::setCalendarDate(m_monthView1, shown);
}

} // namespace corvelle::day
