/*
 * Asks the teacher the windows' standard questions and gives the notices of a fill that found
 * nothing. Every dialog is modal and titled Corvelle. The notices go through tellTeacher, so a
 * presenter set for tests takes them too, while the two questions always open a real message box.
 */
#include "gui/look/questions.h"

#include "gui/look/problems.h"

#include <QMessageBox>
#include <QPushButton>

namespace corvelle::look {

bool askYesNo(QWidget* parent, const QString& question)
{
    return QMessageBox::question(parent, QStringLiteral("Corvelle"), question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

LeaveChoice askLeaveChanged(QWidget* parent, const QString& what)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Corvelle"),
                    QStringLiteral("%1の変更はまだ保存されていません。保存しますか？").arg(what), QMessageBox::NoButton,
                    parent);
    QPushButton* save = box.addButton(QStringLiteral("保存"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("破棄"), QMessageBox::DestructiveRole);
    QPushButton* stay = box.addButton(QStringLiteral("戻る"), QMessageBox::RejectRole);
    // Enter picks 保存 and Escape picks 戻る.
    box.setDefaultButton(save);
    box.setEscapeButton(stay);
    box.exec();
    // Any result that is neither 保存 nor 破棄 counts as 戻る, so the window stays.
    return box.clickedButton() == save ? LeaveChoice::Save
         : box.clickedButton() == discard ? LeaveChoice::Discard
                                          : LeaveChoice::Stay;
}

void tellNothingFilled(QWidget* parent)
{
    tellTeacher(parent, QStringLiteral("時間割から埋める欄はありませんでした。この週の授業日の教科の欄が入力済みか、"
                                       "時間割のその曜日が空いています。"));
}

void tellNothingCopied(QWidget* parent, bool firstWeekOfYear)
{
    tellTeacher(parent, firstWeekOfYear ? QStringLiteral("年度の最初の週なので、写す前の週がありません。")
                                        : QStringLiteral("前の週から写す欄はありませんでした。前の週が空いているか、"
                                                         "この週の欄が入力済みです。"));
}

} // namespace corvelle::look
