// The commands' parser, as the program's commands declare it: values and options in every form a
// script writes them (--opt value, --opt=value, -d, values before or after the options), and a
// command line it cannot use told by kind and by the argument as written, for the command's own
// Japanese refusal.

#include "cli/commandline.h"

#include <QTest>

using namespace corvelle;

namespace {

// Finds the declared command by its name without dashes. qFatal ends the test program when none
// matches, so the function never falls off its end.
const cli::Command& command(const QString& name)
{
    for (const cli::Command& c : cli::commands()) {
        if (c.name == name)
            return c;
    }
    qFatal("no command --%s", qPrintable(name));
}

// The command the line names (the first --NAME of it) and the rest, as the program reads them.
cli::Parsed parse(const QStringList& arguments)
{
    // The first argument that starts with "--" and whose name before "=" is a command wins. "-d"
    // never qualifies and "--data-dir=D" is skipped as a non-command, so "--week-pdf=2026-06-10"
    // is found. The whole list, command included, goes to cli::parse.
    for (const QString& argument : arguments) {
        if (argument.startsWith(QStringLiteral("--"))) {
            const QString name = argument.mid(2).section(QLatin1Char('='), 0, 0);
            for (const cli::Command& c : cli::commands()) {
                if (c.name == name)
                    return cli::parse(c, arguments);
            }
        }
    }
    qFatal("no command in %s", qPrintable(arguments.join(QLatin1Char(' '))));
}

// The command's own options as "name=value", sorted.
QStringList optionsOf(const cli::Invocation& invocation)
{
    QStringList options;
    for (auto it = invocation.options.cbegin(); it != invocation.options.cend(); ++it)
        options << it.key() + QLatin1Char('=') + it.value();
    options.sort();
    return options;
}

using Kind = cli::ParseFailure::Kind;

} // namespace

class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    void reads_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("values");
        // Absent optional values are compared through value_or, so "-" in a row means "not given".
        QTest::addColumn<QString>("dataDir"); // "-" for none
        QTest::addColumn<QString>("schoolYear"); // "-" for none
        QTest::addColumn<QStringList>("options");
        const QString none = QStringLiteral("-");
        const QStringList week{QStringLiteral("2026-06-10"), QStringLiteral("out.pdf")};
        QTest::newRow("values, then the folder") << QStringList{"--week-pdf", "2026-06-10", "out.pdf", "--data-dir", "D"} << week
                                                 << "D" << none << QStringList{};
        QTest::newRow("--opt=value for the folder and the first value")
            << QStringList{"--data-dir=D", "--week-pdf=2026-06-10", "out.pdf"} << week << "D" << none << QStringList{};
        QTest::newRow("-d before the command") << QStringList{"-d", "D", "--week-pdf", "2026-06-10", "out.pdf"} << week << "D"
                                               << none << QStringList{};
        QTest::newRow("-d=value") << QStringList{"-d=D", "--week-pdf", "2026-06-10", "out.pdf"} << week << "D" << none
                                  << QStringList{};
        QTest::newRow("the last value after the folder")
            << QStringList{"--week-pdf", "2026-06-10", "--data-dir", "D", "out.pdf"} << week << "D" << none << QStringList{};
        QTest::newRow("two values after the folder")
            << QStringList{"--fill", "2026-04-06", "-d", "D", "2027-03-25"} << QStringList{"2026-04-06", "2027-03-25"} << "D"
            << none << QStringList{};
        // --school-year goes to its own field, not to options, and "-" as --csv's value is taken
        // as a value, not as an option.
        QTest::newRow("own options, both forms") << QStringList{"--tally", "--grade=2", "--school", "中学校", "--csv", "-", "--school-year=2026"}
                                                 << QStringList{} << none << "2026"
                                                 << QStringList{"csv=-", "grade=2", "school=中学校"};
        // The last one counts, both for the command's own option and for the folder across its -d
        // and --data-dir spellings.
        QTest::newRow("an option given twice: the last counts")
            << QStringList{"--tally", "--grade", "1", "--grade", "3", "-d", "A", "--data-dir", "B"} << QStringList{} << "B" << none
            << QStringList{"grade=3"};
        // A command with no values may be repeated; compare "the command twice" below, which is
        // Repeated.
        QTest::newRow("a flag command twice") << QStringList{"--tally", "-d", "D", "--tally"} << QStringList{} << "D" << none
                                              << QStringList{};
        QTest::newRow("a flag of the command") << QStringList{"--find", "遠足", "--all-years"} << QStringList{"遠足"} << none
                                               << none << QStringList{"all-years="};
        // A dash word that is no option of --find is taken as the search value.
        QTest::newRow("a value like an option the command lacks")
            << QStringList{"--find", "-x"} << QStringList{"-x"} << none << none << QStringList{};
        QTest::newRow("- for standard output") << QStringList{"--ics-export", "-"} << QStringList{"-"} << none << none
                                               << QStringList{};
        // After its one year, --holidays reads nothing further, not even an unknown option.
        QTest::newRow("--holidays ignores the rest") << QStringList{"--holidays", "2002", "extra", "--bogus"}
                                                     << QStringList{"2002"} << none << none << QStringList{};
        QTest::newRow("--holidays=value") << QStringList{"--holidays=2002"} << QStringList{"2002"} << none << none
                                          << QStringList{};
    }
    void reads()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, values);
        QFETCH(QString, dataDir);
        QFETCH(QString, schoolYear);
        QFETCH(QStringList, options);
        const cli::Parsed parsed = parse(arguments);
        // On failure the message names the argument the parser refused.
        QVERIFY2(parsed.invocation, parsed.failure ? qPrintable(parsed.failure->argument) : "");
        QCOMPARE(parsed.invocation->values, values);
        QCOMPARE(parsed.invocation->dataDir.value_or(QStringLiteral("-")), dataDir);
        QCOMPARE(parsed.invocation->schoolYear.value_or(QStringLiteral("-")), schoolYear);
        QCOMPARE(optionsOf(*parsed.invocation), options);
    }

    void refuses_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("argument"); // as the refusal names it
        QTest::addColumn<int>("valuesGiven");
        // given defaults to 0 and is compared only for MissingValues.
        const auto row = [](const char* name, const QStringList& arguments, Kind kind, const char* argument, int given = 0) {
            QTest::newRow(name) << arguments << static_cast<int>(kind) << QString::fromUtf8(argument) << given;
        };
        row("an unknown option", {"--tally", "-d", "D", "--grades", "1"}, Kind::Unknown, "--grades");
        row("an unknown option with a value", {"--fill", "a", "b", "--bogus=1"}, Kind::Unknown, "--bogus=1");
        row("an unknown option with one dash", {"--tally", "-grades"}, Kind::Unknown, "-grades");
        // A flag takes no value, so "=1" makes the whole argument unknown, named as written.
        row("a flag given a value", {"--find", "x", "--all-years=1"}, Kind::Unknown, "--all-years=1");
        row("an option of another command", {"--find", "x", "--csv", "-"}, Kind::Unknown, "--csv");
        // A second command is refused like any option the first command lacks.
        row("another command", {"--week-pdf", "a", "b", "--month-pdf", "c", "d"}, Kind::Unknown, "--month-pdf");
        row("an option's value missing", {"--tally", "-d", "D", "--grade"}, Kind::MissingOptionValue, "--grade");
        row("the folder missing", {"--ics-export", "-", "-d"}, Kind::MissingOptionValue, "-d");
        // --fill takes two values, so the third is refused and named by itself.
        row("a value too many", {"--fill", "a", "b", "c"}, Kind::Unknown, "c");
        row("a value to a command without", {"--tally", "extra"}, Kind::Unknown, "extra");
        row("no value", {"--find"}, Kind::MissingValues, "--find", 0);
        // Unlike "-x" above, a known option is never taken as a value, so --find has none.
        row("an option where the value goes", {"--find", "--all-years"}, Kind::MissingValues, "--find", 0);
        row("the folder where the date goes", {"--week-pdf", "--data-dir", "D"}, Kind::MissingValues, "--week-pdf", 0);
        // valuesGiven tells the refusal how many of the two values were present.
        row("one value of two", {"--week-pdf", "2026-06-10", "--data-dir", "D"}, Kind::MissingValues, "--week-pdf", 1);
        row("no year", {"--holidays"}, Kind::MissingValues, "--holidays", 0);
        row("the command twice", {"--week-pdf", "a", "b", "--week-pdf", "c", "d"}, Kind::Repeated, "--week-pdf");
        // --tally is not taken as the folder value of --data-dir; it is the command, and the
        // refusal says it lacks values.
        row("the command as another option's value", {"--data-dir", "--tally"}, Kind::MissingValues, "--tally");
    }
    void refuses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, kind);
        QFETCH(QString, argument);
        QFETCH(int, valuesGiven);
        const cli::Parsed parsed = parse(arguments);
        QVERIFY(!parsed.invocation);
        QVERIFY(parsed.failure);
        QCOMPARE(static_cast<int>(parsed.failure->kind), kind);
        QCOMPARE(parsed.failure->argument, argument);
        if (parsed.failure->kind == Kind::MissingValues)
            QCOMPARE(parsed.failure->valuesGiven, valuesGiven);
    }

    // The usage lines come from each command's declaration, in the words the teacher has always
    // been shown.
    void usageLines_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("refusal"); // of `--NAME` alone
        QTest::newRow("--fill") << "fill"
                                << "--fill の後に必要なものが足りません。\n"
                                   "使い方: corvelle --fill 開始日 終了日 [--data-dir フォルダー]（例: --fill 2026-04-06 2027-03-25）";
        QTest::newRow("--timetable-import") << "timetable-import"
                                            << "--timetable-import の後に必要なものが足りません。\n"
                                               "使い方: corvelle --timetable-import 時間割.csv [--data-dir フォルダー]";
        QTest::newRow("--ics-export") << "ics-export"
                                      << "--ics-export の後に必要なものが足りません。\n"
                                         "使い方: corvelle --ics-export 行事予定.ics|- [--data-dir フォルダー]";
        QTest::newRow("--month-pdf") << "month-pdf"
                                     << "--month-pdf の後に、日付と出力する PDF ファイルの名前を書いてください。\n"
                                        "使い方: corvelle --week-pdf 年-月-日 出力.pdf（例: --week-pdf 2026-04-06 週案.pdf）\n"
                                        "　　　  corvelle --month-pdf 年-月 出力.pdf（例: --month-pdf 2026-12 12月.pdf）\n"
                                        "日記のフォルダーは --data-dir で指定できます。";
        // --tally takes no values, so its refusal here comes from the unknown "--x" and lists the
        // options it accepts.
        QTest::newRow("--tally") << "tally"
                                 << "授業時数を数えられません。オプションが正しくありません（--x という指定は --tally にはありません）。\n"
                                    "使えるのは --data-dir、--school-year、--school、--grade、--csv です。";
    }
    void usageLines()
    {
        QFETCH(QString, name);
        QFETCH(QString, refusal);
        const cli::Command& c = command(name);
        // --tally alone would parse, so "--x" is added to force a refusal; each other command is
        // refused for having no values.
        const QStringList arguments = name == QStringLiteral("tally") ? QStringList{"--tally", "--x"} : QStringList{"--" + name};
        const cli::Parsed parsed = cli::parse(c, arguments);
        QVERIFY(parsed.failure);
        // The text comes from the command's refusal, called with the command and the parser's
        // failure.
        QCOMPARE(c.refusal(c, *parsed.failure), refusal);
    }
};

// No GUI application object is made; the parser needs none.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
