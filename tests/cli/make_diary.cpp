// Makes a school year's diary for the command-line tests of the year's plan, as the program
// makes a new one, with some cells typed:
//   make_diary FOLDER YEAR [YYYY-MM-DD:P=SUBJECT | YYYY-MM-DD:cP=CONTENT]...

#include "core/diary/diary.h"
#include "core/diary/yearfiles.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <cstdio>

using namespace corvelle;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    const diary::SchoolYear year = diary::SchoolYear::starting(args[2].toInt());
    const store::DiaryStore store(args[1]);
    diary::createDiaryIfMissing(store, year);
    const diary::Diary diary(store, year);
    static const QRegularExpression form(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}):(c?)([1-7])=(.*)$"));
    for (qsizetype i = 3; i < args.size(); ++i) {
        const QRegularExpressionMatch m = form.match(args[i]);
        if (!m.hasMatch()) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(args[i]));
            return 2;
        }
        const QDate date = QDate::fromString(m.captured(1), Qt::ISODate);
        diary::DayEntry day = diary.readDay(date);
        const auto p = std::size_t(m.captured(3).toInt() - 1);
        (m.captured(2).isEmpty() ? day.subjects : day.contents)[p] = m.captured(4);
        diary.writeDay(date, day);
    }
    return 0;
}
