// The busy animation beside the tool bar (Animate1): a still globe while the
// browser is idle, turning only while it downloads. Its timer runs only then,
// so an idle window does no work for it.
#pragma once

#include <QWidget>

class QTimer;

namespace quillo {

class TBusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit TBusyIndicator(QWidget* parent = nullptr);

    void play();
    void stop();
    bool isPlaying() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* m_frameTimer;
    int m_frame = 0;
};

} // namespace quillo
