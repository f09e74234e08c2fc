/*
 * Shows a read-only plain-text pane without wrapping, with a line-number gutter at its left. The
 * nested Gutter widget takes its width from gutterWidth and hands its painting to paintGutter. The
 * pane reserves that width as a left viewport margin whenever the block count or the font changes,
 * and places the gutter again on resize. Each updateRequest scrolls or repaints the gutter.
 * visibleLineNumbers walks the blocks the way paintGutter does, so it returns the numbers the
 * gutter draws.
 */
#include "authoring/OutputPane.h"

#include <QPainter>
#include <QTextBlock>

namespace quillo::authoring {

class OutputPane::Gutter : public QWidget {
public:
    explicit Gutter(OutputPane* pane) : QWidget(pane), m_pane(pane) {}
    // Only the width matters; the height follows the pane's contents rect.
    QSize sizeHint() const override { return {m_pane->gutterWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent* event) override { m_pane->paintGutter(event); }

private:
    OutputPane* m_pane;
};

OutputPane::OutputPane(QWidget* parent) : QPlainTextEdit(parent), m_gutter(new Gutter(this))
{
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    connect(this, &QPlainTextEdit::blockCountChanged, this, &OutputPane::updateGutterWidth);
    connect(this, &QPlainTextEdit::updateRequest, this, &OutputPane::updateGutter);
    updateGutterWidth();
}

int OutputPane::gutterWidth() const
{
    int digits = 1;
    // Counts the decimal digits of the block count: 1234 blocks gives 4.
    for (int count = qMax(1, blockCount()); count >= 10; count /= 10)
        ++digits;
    // Room for at least two digits plus 6 px of padding, so 1 to 99 lines share one width.
    return 6 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * qMax(2, digits);
}

QList<int> OutputPane::visibleLineNumbers() const
{
    QList<int> numbers;
    QTextBlock block = firstVisibleBlock();
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    // Stops at the first block whose top lies below the viewport; hidden blocks get no number.
    while (block.isValid() && top <= viewport()->height()) {
        if (block.isVisible())
            numbers << block.blockNumber() + 1;
        top += blockBoundingRect(block).height();
        block = block.next();
    }
    return numbers;
}

void OutputPane::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect area = contentsRect();
    // The gutter covers the left edge of the contents rect, inside the viewport margin reserved
    // for it.
    m_gutter->setGeometry(area.left(), area.top(), gutterWidth(), area.height());
}

void OutputPane::changeEvent(QEvent* event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateGutterWidth();
}

void OutputPane::updateGutterWidth()
{
    // The margin must change before the gutter's geometry, so the text never lies under the
    // gutter.
    setViewportMargins(gutterWidth(), 0, 0, 0);
    const QRect area = contentsRect();
    m_gutter->setGeometry(area.left(), area.top(), gutterWidth(), area.height());
}

void OutputPane::updateGutter(const QRect& rect, int dy)
{
    // A scroll moves the gutter's pixels by the same dy; otherwise only the strip that changed is
    // repainted.
    if (dy)
        m_gutter->scroll(0, dy);
    else
        m_gutter->update(0, rect.y(), m_gutter->width(), rect.height());
}

void OutputPane::paintGutter(QPaintEvent* event)
{
    QPainter painter(m_gutter);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.setFont(font());
    QTextBlock block = firstVisibleBlock();
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    const int lineHeight = fontMetrics().height();
    // Blocks wholly above the dirty rect fail the bottom test and are skipped; the loop ends once
    // a top lies below the rect.
    while (block.isValid() && top <= event->rect().bottom()) {
        const qreal bottom = top + blockBoundingRect(block).height();
        if (block.isVisible() && bottom >= event->rect().top())
            painter.drawText(0, qRound(top), m_gutter->width() - 3, lineHeight, Qt::AlignRight,
                             QString::number(block.blockNumber() + 1));
        top = bottom;
        block = block.next();
    }
}

} // namespace quillo::authoring
