// The script output pane: read-only plain text with a line-number gutter that
// grows with the number of digits.
#pragma once

#include <QPlainTextEdit>

namespace quillo::authoring {

class OutputPane : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit OutputPane(QWidget* parent = nullptr);

    int gutterWidth() const;
    // The line numbers drawn in the gutter for the visible lines, top first.
    QList<int> visibleLineNumbers() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class Gutter;
    void paintGutter(QPaintEvent* event);
    void updateGutterWidth();
    void updateGutter(const QRect& rect, int dy);

    Gutter* m_gutter;
};

} // namespace quillo::authoring
