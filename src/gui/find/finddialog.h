#pragma once

// 検索: a small window that finds a text in the diary (core/diary/search.h). A search box, the choice
// 「すべての年度」 (the year files beside data.xls too), and a list of what was found: the date,
// the field and the text around the match. Return in the search box searches; Return or a double
// click on a result chooses it, and whoever opened the window opens that day with the match
// selected (see resultChosen). The window only reads.

#include "core/diary/search.h"
#include "core/store/diarybook.h"

#include <QDialog>
#include <QList>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace corvelle::find {

class FindDialog : public QDialog {
    Q_OBJECT
public:
    // `inUse` gives the store of data.xls as it is now (the year in use may change while the
    // window stays open); `beforeSearch` runs before each search (the shell stores the shown
    // window there, so that what was just typed is found too).
    FindDialog(std::function<store::DiaryStore()> inUse, std::function<void()> beforeSearch, QWidget* parent = nullptr);

    // Searches for what the search box holds; the list shows what was found.
    void search();
    const QList<diary::Match>& matches() const { return m_matches; }
    // The text last searched for.
    const diary::SearchText& searched() const { return m_searched; }

    QLineEdit* searchBox() const { return m_text; }
    QCheckBox* allYearsBox() const { return m_allYears; }
    QTreeWidget* resultList() const { return m_results; }
    QLabel* statusLabel() const { return m_status; }

signals:
    // The teacher chose a result.
    void resultChosen(const corvelle::diary::Match& match, const corvelle::diary::SearchText& searched);

private:
    void choose(QTreeWidgetItem* item);

    std::function<store::DiaryStore()> m_inUse;
    std::function<void()> m_beforeSearch;
    QLineEdit* m_text = nullptr;
    QCheckBox* m_allYears = nullptr;
    QTreeWidget* m_results = nullptr;
    QLabel* m_status = nullptr;
    QList<diary::Match> m_matches;
    diary::SearchText m_searched{QString()};
};

} // namespace corvelle::find
