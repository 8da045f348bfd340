#include "shell/holidaylist.h"

#include "holidays/holidays.h"

#include <QRegularExpression>

#include <cstdio>
#include <cstring>

namespace corvelle::shell {

namespace {

constexpr const char* kOption = "--holidays";

void write(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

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

std::optional<int> runHolidaysOption(int argc, char* argv[])
{
    const auto optionLength = std::strlen(kOption);
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        std::optional<QString> value;
        if (std::strcmp(arg, kOption) == 0)
            value = i + 1 < argc ? QString::fromLocal8Bit(argv[i + 1]) : QString();
        else if (std::strncmp(arg, kOption, optionLength) == 0 && arg[optionLength] == '=')
            value = QString::fromLocal8Bit(arg + optionLength + 1);
        if (!value)
            continue;
        if (const std::optional<QString> listing = holidayListing(*value)) {
            write(stdout, *listing);
            return 0;
        }
        write(stderr, QStringLiteral("祝日を表示できません。--holidays の後に、%1 から %2 までの西暦年を4桁で書いてください（例: --holidays 2002）。\n")
                          .arg(holidays::kFirstYear)
                          .arg(holidays::kLastYear));
        return 2;
    }
    return std::nullopt;
}

} // namespace corvelle::shell
