/*
 * Answers the program's prompts with Qt dialogs: message boxes, yes/no and yes/no/cancel
 * questions, text input and file or folder choosers. Each dialog is parented to owner() and titled
 * by title(); the message boxes are also widened by fitTitle so their titles are not cut.
 */
#include "widgets/QtPrompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace quillo {

namespace {

QString title(const QString& caption)
{
    // An empty caption falls back to the application's display name, and to "Quillo" when that is
    // empty too.
    if (!caption.isEmpty())
        return caption;
    const QString app = QApplication::applicationDisplayName();
    return app.isEmpty() ? QStringLiteral("Quillo") : app;
}

QMessageBox::Icon iconOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Information:
        return QMessageBox::Information;
    case MessageKind::Warning:
        return QMessageBox::Warning;
    case MessageKind::Error:
        return QMessageBox::Critical;
    case MessageKind::Plain:
        break;
    }
    // Plain, and any value outside the listed kinds, gives a box without an icon.
    return QMessageBox::NoIcon;
}

// A box is as wide as its text; the window manager would cut a longer title.
// Room for the title in a bold face, and for the title bar's icon and buttons.
void fitTitle(QMessageBox& box)
{
    QFont bold = box.font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // The title's bold width plus eight line heights for the bar's icon and buttons; a 300-pixel
    // title with 16-pixel lines asks for 428 pixels.
    const int width = metrics.horizontalAdvance(box.windowTitle()) + 8 * metrics.height();
    // The spacer goes in a new bottom row spanning all columns; a box whose layout is not a grid
    // keeps its width.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

} // namespace

QWidget* QtPrompts::owner() const
{
    // The active window is preferred so the dialog opens over the window in use; parent_ may be
    // null, and then the dialog has no owner.
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return parent_;
}

void QtPrompts::showMessage(const QString& text, MessageKind kind, const QString& caption)
{
    QMessageBox box(iconOf(kind), title(caption), text, QMessageBox::Ok, owner());
    fitTitle(box);
    box.exec();
}

bool QtPrompts::confirm(const QString& text, const QString& caption, bool defaultYes)
{
    QMessageBox box(QMessageBox::Question, title(caption), text, QMessageBox::Yes | QMessageBox::No, owner());
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    fitTitle(box);
    return box.exec() == QMessageBox::Yes;
}

Answer QtPrompts::ask(const QString& text, const QString& caption, Answer defaultAnswer)
{
    QMessageBox box(QMessageBox::Question, title(caption), text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, owner());
    static const QMessageBox::StandardButton buttons[] = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    // The array is indexed by the answer's value, so its entries must keep the order of Answer's
    // values.
    box.setDefaultButton(buttons[int(defaultAnswer)]);
    fitTitle(box);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    // Any other result, such as closing the box, is taken as Cancel.
    default:
        return Answer::Cancel;
    }
}

std::optional<QString> QtPrompts::askText(const QString& caption, const QString& prompt, const QString& initial,
                                          bool hidden)
{
    bool ok = false;
    const QString text = QInputDialog::getText(owner(), title(caption), prompt,
                                               hidden ? QLineEdit::Password : QLineEdit::Normal, initial, &ok);
    // A cancelled dialog gives nullopt, so it stays distinct from an empty entry.
    if (!ok)
        return std::nullopt;
    return text;
}

QString QtPrompts::chooseDirectory(const QString& caption, const QString& start)
{
    // Qt returns an empty string when the user cancels, here and in both file choosers.
    return QFileDialog::getExistingDirectory(owner(), title(caption), start);
}

QString QtPrompts::chooseOpenFile(const QString& caption, const QString& start, const QString& filter)
{
    return QFileDialog::getOpenFileName(owner(), title(caption), start, filter);
}

QString QtPrompts::chooseSaveFile(const QString& caption, const QString& start, const QString& filter,
                                  QString* selectedFilter)
{
    return QFileDialog::getSaveFileName(owner(), title(caption), start, filter, selectedFilter);
}

} // namespace quillo
