#include "core/holidays/holidays.h"

#include <array>
#include <cstdint>
#include <mutex>

// The rules, the years each fixed day was held, and the sources behind every number below: see
// the project's notes on the holiday law (holidays.md).

namespace corvelle::holidays {

namespace {

constexpr int kYears = kLastYear - kFirstYear + 1;
constexpr int kMaxDays = 366;

// The year the law on days off for a Sunday holiday and on days between holidays changed.
constexpr int kLawOf2007 = 2007;

QDate nthMonday(int year, int month, int n)
{
    const QDate first(year, month, 1);
    const int toMonday = (Qt::Monday - first.dayOfWeek() + 7) % 7;
    return first.addDays(toMonday + 7 * (n - 1));
}

// The equinox days by the approximation valid 1980–2099, in millionths of a day so that no
// rounding of floating point can move a day: floor(base + 0.242194·(Y−1980) − floor((Y−1980)/4)).
int equinoxDay(int year, int baseMillionths)
{
    const int years = year - 1980;
    return (baseMillionths + 242194 * years) / 1000000 - years / 4;
}
int vernalEquinoxDay(int year) { return equinoxDay(year, 20843100); }
int autumnalEquinoxDay(int year) { return equinoxDay(year, 23248800); }

// The national holidays (国民の祝日) that the law names for the year, in any order.
QList<Holiday> nationalHolidays(int Y)
{
    QList<Holiday> days;
    const auto add = [&](QDate date, const char* name) {
        days.append({date, QString::fromUtf8(name), Kind::National});
    };
    add(QDate(Y, 1, 1), "元日");
    add(nthMonday(Y, 1, 2), "成人の日");
    add(QDate(Y, 2, 11), "建国記念の日");
    if (Y >= 2020)
        add(QDate(Y, 2, 23), "天皇誕生日");
    add(QDate(Y, 3, vernalEquinoxDay(Y)), "春分の日");
    add(QDate(Y, 4, 29), Y >= kLawOf2007 ? "昭和の日" : "みどりの日");
    add(QDate(Y, 5, 3), "憲法記念日");
    if (Y >= kLawOf2007)
        add(QDate(Y, 5, 4), "みどりの日");
    add(QDate(Y, 5, 5), "こどもの日");

    // The Olympic years 2020 and 2021 moved three days by laws of their own; in those years the
    // usual dates are ordinary days.
    if (Y == 2020)
        add(QDate(Y, 7, 23), "海の日");
    else if (Y == 2021)
        add(QDate(Y, 7, 22), "海の日");
    else
        add(Y >= 2003 ? nthMonday(Y, 7, 3) : QDate(Y, 7, 20), "海の日");
    if (Y == 2020)
        add(QDate(Y, 7, 24), "スポーツの日");
    else if (Y == 2021)
        add(QDate(Y, 7, 23), "スポーツの日");
    else
        add(nthMonday(Y, 10, 2), Y >= 2020 ? "スポーツの日" : "体育の日");
    if (Y == 2020)
        add(QDate(Y, 8, 10), "山の日");
    else if (Y == 2021)
        add(QDate(Y, 8, 8), "山の日");
    else if (Y >= 2016)
        add(QDate(Y, 8, 11), "山の日");

    add(Y >= 2003 ? nthMonday(Y, 9, 3) : QDate(Y, 9, 15), "敬老の日");
    add(QDate(Y, 9, autumnalEquinoxDay(Y)), "秋分の日");
    add(QDate(Y, 11, 3), "文化の日");
    add(QDate(Y, 11, 23), "勤労感謝の日");
    if (Y <= 2018)
        add(QDate(Y, 12, 23), "天皇誕生日");

    // The enthronement of 2019: two days the law counts as national holidays (so that the days
    // between them and their neighbours become days off by the usual rule).
    if (Y == 2019) {
        add(QDate(Y, 5, 1), "天皇の即位の日");
        add(QDate(Y, 10, 22), "即位礼正殿の儀");
    }
    return days;
}

// A computed year: its holidays in date order, and for each day of the year (1-based) the
// position of its holiday in that list, or -1.
struct Year {
    QList<Holiday> list;
    std::array<std::int8_t, kMaxDays + 1> byDay{};
};

Year computeYear(int Y)
{
    const QDate first(Y, 1, 1);
    const int days = first.daysInYear();
    std::array<const Holiday*, kMaxDays + 2> national{}; // [0] and [days + 1]: outside the year
    const QList<Holiday> named = nationalHolidays(Y);
    for (const Holiday& h : named)
        national[static_cast<std::size_t>(h.date.dayOfYear())] = &h;
    const auto isNational = [&](int day) { return national[static_cast<std::size_t>(day)] != nullptr; };

    std::array<bool, kMaxDays + 2> substitute{};
    for (int day = 1; day <= days; ++day) {
        if (!isNational(day) || first.addDays(day - 1).dayOfWeek() != Qt::Sunday)
            continue;
        // Until 2006 the day after; since 2007 the first day after that is no national holiday.
        int off = day + 1;
        if (Y >= kLawOf2007) {
            while (isNational(off))
                ++off;
        }
        if (off <= days && !isNational(off))
            substitute[static_cast<std::size_t>(off)] = true;
    }

    Year year;
    year.byDay.fill(-1);
    for (int day = 1; day <= days; ++day) {
        const QDate date = first.addDays(day - 1);
        const auto d = static_cast<std::size_t>(day);
        std::optional<Holiday> holiday;
        if (national[d]) {
            holiday = *national[d];
        } else if (substitute[d]) {
            holiday = Holiday{date, kindName(Kind::Substitute), Kind::Substitute};
        } else if (day > 1 && day < days && isNational(day - 1) && isNational(day + 1)
                   && (Y >= kLawOf2007 || date.dayOfWeek() != Qt::Sunday)) {
            // Until 2006 a Sunday or a 振替休日 between two holidays was not one (the latter is
            // already taken above).
            holiday = Holiday{date, kindName(Kind::Citizens), Kind::Citizens};
        }
        if (holiday) {
            year.byDay[d] = static_cast<std::int8_t>(year.list.size());
            year.list.append(*holiday);
        }
    }
    return year;
}

const Year* yearOf(int Y)
{
    if (Y < kFirstYear || Y > kLastYear)
        return nullptr;
    static std::array<Year, kYears> years;
    static std::array<std::once_flag, kYears> computed;
    const auto i = static_cast<std::size_t>(Y - kFirstYear);
    std::call_once(computed[i], [&] { years[i] = computeYear(Y); });
    return &years[i];
}

} // namespace

std::optional<Holiday> holidayOf(QDate date)
{
    const Year* year = date.isValid() ? yearOf(date.year()) : nullptr;
    if (!year)
        return std::nullopt;
    const int at = year->byDay[static_cast<std::size_t>(date.dayOfYear())];
    if (at < 0)
        return std::nullopt;
    return year->list.at(at);
}

QList<Holiday> holidaysOf(int year)
{
    const Year* computed = yearOf(year);
    return computed ? computed->list : QList<Holiday>{};
}

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::National:
        return QStringLiteral("国民の祝日");
    case Kind::Substitute:
        return QStringLiteral("振替休日");
    case Kind::Citizens:
        return QStringLiteral("国民の休日");
    }
    return {};
}

} // namespace corvelle::holidays
