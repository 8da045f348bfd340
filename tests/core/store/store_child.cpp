// A second program on the diary, for the tests of two writers and of kills during a save.
//
//   store_child hold FOLDER   takes the diary's lock ("locked", or "refused" and the message,
//                             exit 3), then per line of input "ROW COLUMN TEXT" stores that
//                             cell and answers "stored" (or "failed" and the message);
//                             "quit" ends.
//   store_child loop FOLDER   takes the lock, answers "ready N" with the version N in the
//                             file, then stores version N+1, N+2, … into row 2 for ever,
//                             answering "saved N" after each save.
//   store_child die-writing-lock FOLDER
//                             takes the lock and is killed by the system (SIGSYS) at its first
//                             write to a file: between the lock file's making and its line.

#include "core/store/diarybook.h"
#include "core/store/lock.h"

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

using namespace corvelle::store;

namespace {

constexpr int kVersionRow = 2;
constexpr int kFirstColumn = 4;
constexpr int kLastColumn = 19;

void say(const std::string& line)
{
    std::cout << line << std::endl; // flushed: the test reads it at once
}

int version(const DiaryStore& store)
{
    DiaryBook book = open_diary_book(store);
    return book.read_cell(kVersionRow, kFirstColumn).section(QLatin1Char(' '), 0, 0).toInt();
}

// From here on, the first write() to anything but standard output or error ends the process.
bool dieAtFirstWriteToAFile()
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_write, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 3, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3)
        return 2;
    const std::string mode = argv[1];
    const QString folder = QString::fromLocal8Bit(argv[2]);
    DiaryStore store(folder);
    std::unique_ptr<DiaryLock> lock;
    if (mode == "die-writing-lock" && !dieAtFirstWriteToAFile())
        return 4;
    try {
        lock = DiaryLock::acquire(folder);
        store.createIfMissing();
    } catch (const StoreError& error) {
        say("refused " + error.message().toStdString());
        return 3;
    }

    if (mode == "hold") {
        say("locked");
        std::string line;
        while (std::getline(std::cin, line) && line != "quit") {
            int row = 0;
            int column = 0;
            char text[256] = {};
            if (std::sscanf(line.c_str(), "%d %d %255s", &row, &column, text) != 3)
                return 2;
            try {
                DiaryBook book = open_diary_book(store);
                book.write_cell(row, column, QString::fromUtf8(text));
                book.save_diary_book();
                say("stored");
            } catch (const StoreError& error) {
                say("failed " + error.message().toStdString());
            }
        }
        return 0;
    }

    if (mode == "loop") {
        int n = version(store);
        say("ready " + std::to_string(n));
        // Every field of the row carries the version, with some bulk so that a save takes a
        // while: a file that mixed two versions would show.
        const QString bulk(2000, QChar(0x65e5));
        for (;;) {
            ++n;
            DiaryBook book = open_diary_book(store);
            for (int column = kFirstColumn; column <= kLastColumn; ++column)
                book.write_cell(kVersionRow, column, QString::number(n) + QLatin1Char(' ') + bulk);
            book.save_diary_book();
            say("saved " + std::to_string(n));
        }
    }
    if (mode == "die-writing-lock")
        return 5; // the lock was written: nothing killed it
    return 2;
}
