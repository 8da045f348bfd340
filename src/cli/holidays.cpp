// `corvelle --holidays YYYY`: the national holidays of a calendar year as text, one a line
// ("YYYY-MM-DD name", in date order), for scripts and tests. Reads no data; other arguments are
// ignored.

#include "cli/command.h"
#include "core/holidays/holidays.h"

#include <QRegularExpression>

namespace corvelle::cli {

namespace {

// The listing of one year, or nothing when the text is no year the program knows holidays for.
std::optional<QString> holidayListing(const QString& yearText)
{
    static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
    if (!fourDigits.match(yearText).hasMatch())
        return std::nullopt;
    const int year = yearText.toInt();
    if (year < holidays::kFirstYear || year > holidays::kLastYear)
        return std::nullopt;
    QString listing;
    for (const holidays::Holiday& holiday : holidays::holidaysOf(year))
        listing += holiday.date.toString(Qt::ISODate) + QLatin1Char(' ') + holiday.name + QLatin1Char('\n');
    return listing;
}

QString refusal()
{
    return QStringLiteral("祝日を表示できません。--holidays の後に、%1 から %2 までの西暦年を4桁で書いてください（例: --holidays 2002）。")
        .arg(holidays::kFirstYear)
        .arg(holidays::kLastYear);
}

} // namespace

Command holidaysCommand()
{
    Command command;
    command.name = QStringLiteral("holidays");
    command.values = {{QStringLiteral("YYYY"), QString()}};
    command.summary = QStringLiteral("Print the national holidays of a year (2000-2099) and exit.");
    command.ignoresOtherArguments = true;
    command.refusal = [](const Command&, const ParseFailure&) { return refusal(); };
    command.run = [](const Invocation& invocation) {
        const std::optional<QString> listing = holidayListing(invocation.values.value(0));
        if (!listing)
            return fail(refusal(), 2);
        return writeOut(listing->toUtf8()) ? 0 : outputFailed();
    };
    return command;
}

} // namespace corvelle::cli
