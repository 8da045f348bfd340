// A program that keeps a recovery journal busy, for the test that kills it while it writes.
//
//   journal_child loop FOLDER   notes version 1, 2, 3, … of three fields in the journal of
//                          FOLDER/data.xls for ever, answering "flushed N" once version N is on
//                          disk.

#include "core/diary/journal.h"
#include "core/store/diarybook.h"

#include <iostream>

using namespace corvelle;

int main(int argc, char* argv[])
{
    if (argc != 3)
        return 2;
    diary::Journal journal(diary::Journal::pathFor(store::DiaryStore(QString::fromLocal8Bit(argv[2]))));
    const QString filler(2000, QChar(u'あ'));
    for (int version = 1;; ++version) {
        for (int column : {diary::column::kSchedule, diary::column::period_content(1), diary::column::kImpressions})
            journal.note({QDate(2002, 6, 12), column, QStringLiteral("v%1 ").arg(version) + filler, QString()});
        journal.flush();
        std::cout << "flushed " << version << std::endl;
    }
}
