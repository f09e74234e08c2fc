/*
 * Implements Prompts with modal Qt dialogs: each method builds a message box, input dialog or file
 * dialog, runs it to completion and maps its result onto the Prompts return types. Every dialog is
 * parented to owner() and titled by title(), so it stacks over the active window and carries the
 * caption or the application's name.
 */
#include "QtPrompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace quillo {

namespace {

// An empty caption falls back to the application display name, and to "Quillo" when that is empty
// too.
QString title(const QString& caption)
{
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
    // Plain, and any value the switch does not name, gets no icon.
    return QMessageBox::NoIcon;
}

} // namespace

QWidget* QtPrompts::owner() const
{
    // The active window is preferred so a dialog opened from any top-level window stays above it;
    // parent_ is used only when none of this application's windows is active.
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return parent_;
}

void QtPrompts::showMessage(const QString& text, MessageKind kind, const QString& caption)
{
    QMessageBox box(iconOf(kind), title(caption), text, QMessageBox::Ok, owner());
    box.exec();
}

bool QtPrompts::confirm(const QString& text, const QString& caption, bool defaultYes)
{
    QMessageBox box(QMessageBox::Question, title(caption), text, QMessageBox::Yes | QMessageBox::No, owner());
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    // Any result other than Yes, including closing the box, yields false.
    return box.exec() == QMessageBox::Yes;
}

Answer QtPrompts::ask(const QString& text, const QString& caption, Answer defaultAnswer)
{
    QMessageBox box(QMessageBox::Question, title(caption), text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, owner());
    // Indexed by the Answer value, so the order must match Yes, No, Cancel.
    static const QMessageBox::StandardButton buttons[] = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    box.setDefaultButton(buttons[int(defaultAnswer)]);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    // Closing the box without pressing a button also lands here and counts as Cancel.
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
    // ok is false only on cancel; an accepted empty line returns an empty string, so callers can
    // tell the two apart.
    if (!ok)
        return std::nullopt;
    return text;
}

QString QtPrompts::chooseDirectory(const QString& caption, const QString& start)
{
    // Qt returns an empty string when the chooser is cancelled, which is what the Prompts contract
    // asks for.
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
