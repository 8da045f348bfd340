/*
 * Runs 検索 over data.xls or over every year file, and lists what it finds. search() clears the old
 * results, reads the search text, runs the beforeSearch callback, takes the store from inUse, and
 * calls findInYear or findInAllYears. Each list item keeps its index into m_matches under
 * kMatchRole. Activating an item sends it to choose(), which emits resultChosen with copies of the
 * match and the searched text. The status label shows the count first, then one line for each file
 * that could not be searched.
 */
#include "gui/find/finddialog.h"

#include "core/diary/schoolyear.h"
#include "gui/look/units.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace corvelle::find {

namespace {

// The data role, on column 0, that holds a result's index into m_matches.
constexpr int kMatchRole = Qt::UserRole;

// The date as the list shows it: the school year when results of several years are listed.
QString dateText(const diary::Match& match, bool allYears)
{
    const QString day = QStringLiteral("%1年").arg(match.date.year()) + diary::dayCaption(match.date);
    // With allYears, the caption of the school year starting in match.startYear comes first, then
    // a space, then the day, e.g. "<year caption> 2024年<day caption>".
    return allYears ? diary::SchoolYear::starting(match.startYear).caption() + QLatin1Char(' ') + day : day;
}

} // namespace

FindDialog::FindDialog(std::function<store::DiaryStore()> inUse, std::function<void()> beforeSearch, QWidget* parent)
    : QDialog(parent), m_inUse(std::move(inUse)), m_beforeSearch(std::move(beforeSearch))
{
    setObjectName(QStringLiteral("FindDialog"));
    setWindowTitle(QStringLiteral("検索"));
    // The dialog is not modal, so the diary windows stay usable while the list is open.
    setModal(false);

    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("findText"));
    m_text->setPlaceholderText(QStringLiteral("探す言葉"));
    m_text->setMaxLength(200);
    auto* searchButton = new QPushButton(QStringLiteral("検索"), this);
    searchButton->setObjectName(QStringLiteral("findButton"));
    // The button is not an auto-default, so the dialog does not make it the default that Return
    // presses; Return in the search box reaches search() through returnPressed.
    searchButton->setAutoDefault(false);
    m_allYears = new QCheckBox(QStringLiteral("すべての年度"), this);
    m_allYears->setObjectName(QStringLiteral("allYears"));
    m_results = new QTreeWidget(this);
    m_results->setObjectName(QStringLiteral("results"));
    m_results->setColumnCount(3);
    m_results->setHeaderLabels({QStringLiteral("日付"), QStringLiteral("欄"), QStringLiteral("内容")});
    m_results->setRootIsDecorated(false);
    m_results->setUniformRowHeights(true);
    m_results->setAllColumnsShowFocus(true);
    m_results->header()->setStretchLastSection(true);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);

    auto* top = new QHBoxLayout;
    top->addWidget(m_text, 1);
    top->addWidget(searchButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_allYears);
    layout->addWidget(m_results, 1);
    layout->addWidget(m_status);
    resize(look::px(9000), look::px(6000));

    connect(m_text, &QLineEdit::returnPressed, this, &FindDialog::search);
    connect(searchButton, &QPushButton::clicked, this, &FindDialog::search);
    connect(m_results, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { choose(item); });
}

void FindDialog::search()
{
    // Old results go first, even when the box turns out empty, so no stale list remains.
    m_results->clear();
    m_matches.clear();
    m_searched = diary::SearchText(m_text->text());
    // Empty search text: only a request to type something. beforeSearch is not run and no file is
    // read.
    if (m_searched.isEmpty()) {
        m_status->setText(QStringLiteral("探す言葉を入力してください。"));
        return;
    }
    // Runs before m_inUse is called, so the store taken afterwards holds what was just stored.
    if (m_beforeSearch)
        m_beforeSearch();
    const bool allYears = m_allYears->isChecked();
    QStringList notes;
    // The wait cursor covers only the reading; it is restored at the end of both branches.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const store::DiaryStore store = m_inUse();
    if (allYears) {
        // An unreadable year file is reported as a note rather than thrown, and the matches from
        // the other files are still listed.
        diary::AllYearsFindings findings = diary::findInAllYears(store, m_searched);
        m_matches = std::move(findings.matches);
        for (const diary::YearFailure& failure : findings.failures)
            notes << QStringLiteral("%1 は読めないので検索していません。%2").arg(failure.fileName, failure.message);
    } else {
        // A single-year search reports its failure by throwing; it becomes a note, and m_matches
        // stays empty.
        try {
            m_matches = diary::findInYear(store, m_searched);
        } catch (const store::StoreError& error) {
            notes << QStringLiteral("日記（data.xls）を検索できませんでした。") + error.message();
        }
    }
    QGuiApplication::restoreOverrideCursor();

    QList<QTreeWidgetItem*> items;
    items.reserve(m_matches.size());
    for (qsizetype i = 0; i < m_matches.size(); ++i) {
        const diary::Match& match = m_matches[i];
        auto* item = new QTreeWidgetItem({dateText(match, allYears), diary::fieldLabel(match.field), match.snippet.text});
        // choose() reads this index back to find the match.
        item->setData(0, kMatchRole, QVariant::fromValue(i));
        items << item;
    }
    m_results->addTopLevelItems(items);
    m_results->resizeColumnToContents(0);
    m_results->resizeColumnToContents(1);
    // The first result is made current, so Return or activation picks it without a click.
    if (!items.isEmpty())
        m_results->setCurrentItem(items.front());
    // The count line leads, then the failure notes; e.g. three matches and one unreadable file
    // give two lines.
    notes.prepend(m_matches.isEmpty() ? QStringLiteral("「%1」は見つかりませんでした。").arg(m_searched.typed())
                                      : QStringLiteral("%1 件見つかりました。").arg(m_matches.size()));
    m_status->setText(notes.join(QLatin1Char('\n')));
}

void FindDialog::choose(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // An index outside m_matches is ignored rather than read.
    const qsizetype index = item->data(0, kMatchRole).value<qsizetype>();
    if (index < 0 || index >= m_matches.size())
        return;
    // A copy: what is chosen may lead to a new search (a switch of years) that replaces the list.
    const diary::Match match = m_matches[index];
    // Copied too, because a new search replaces m_searched.
    const diary::SearchText searched = m_searched;
    emit resultChosen(match, searched);
}

} // namespace corvelle::find
