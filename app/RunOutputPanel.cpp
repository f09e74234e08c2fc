/*
 * Stacks a heading row, a translated label with a close button, over a fixed-width OutputPane that
 * shows a ScriptRunner's output. Each traced line is appended and outputCleared empties the pane.
 * Closing only hides the panel, so its text remains, and lines() reads that text back.
 */
#include "app/RunOutputPanel.h"

#include "locale/Lang.h"
#include "authoring/OutputPane.h"
#include "runhost/ScriptRunner.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillo {

TRunOutputPanel::TRunOutputPanel(script::ScriptRunner& runner, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlRunOutput"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(4, 1, 1, 1);
    lbRunOutput = new QLabel(this);
    lbRunOutput->setObjectName(QStringLiteral("lbRunOutput"));
    heading->addWidget(lbRunOutput, 1);
    btnCloseRunOutput = new QToolButton(this);
    btnCloseRunOutput->setObjectName(QStringLiteral("btnCloseRunOutput"));
    btnCloseRunOutput->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    btnCloseRunOutput->setAutoRaise(true);
    heading->addWidget(btnCloseRunOutput);
    layout->addLayout(heading);
    RunOutput = new authoring::OutputPane(this);
    RunOutput->setObjectName(QStringLiteral("RunOutput"));
    RunOutput->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // At least three lines of the fixed font tall.
    RunOutput->setMinimumHeight(3 * RunOutput->fontMetrics().lineSpacing());
    layout->addWidget(RunOutput, 1);
    translate();

    connect(btnCloseRunOutput, &QToolButton::clicked, this, &QWidget::hide);
    // RunOutput is the receiver, so these connections end when the pane is destroyed.
    connect(&runner, &script::ScriptRunner::traced, RunOutput, &QPlainTextEdit::appendPlainText);
    connect(&runner, &script::ScriptRunner::outputCleared, RunOutput, &QPlainTextEdit::clear);
}

QStringList TRunOutputPanel::lines() const
{
    const QString text = RunOutput->toPlainText();
    // Empty text gives an empty list rather than one empty line; otherwise "a\nb" gives two lines.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void TRunOutputPanel::translate()
{
    // Called once on construction; it can be called again to take a new language.
    lbRunOutput->setText(TranslateText(QStringLiteral("MAIN_LABEL_RUN_OUTPUT")));
    btnCloseRunOutput->setToolTip(TranslateText(QStringLiteral("HINT_CLOSE_RUN_OUTPUT")));
}

} // namespace quillo
