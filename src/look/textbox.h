#pragma once

// The windows' text boxes. A box holds what one cell of data.xls holds; a paste or drop that
// would make its text longer is refused at once, with a message, and the box keeps what it had.
// (Laying out a megabyte of text would freeze the box for a minute, and the store would refuse
// it anyway.)

#include <QPlainTextEdit>

namespace corvelle::look {

class CellTextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CellTextBox(QWidget* parent = nullptr);

    // The characters a cell holds, counted as the store counts them.
    static int maxChars();

protected:
    void insertFromMimeData(const QMimeData* source) override;
};

} // namespace corvelle::look
