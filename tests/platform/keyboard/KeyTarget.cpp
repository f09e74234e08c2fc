// A small window for the keyboard tests: it prints each key it receives.
// "T:<text>" for typed text, "K:<combination>" for keys pressed with Control or
// Alt, or without text; presses of modifier keys alone are not printed.
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTimer>
#include <QWidget>

#include <cstdio>

class Target : public QWidget {
public:
    Target() { setFocusPolicy(Qt::StrongFocus); }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        switch (e->key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
        case Qt::Key_CapsLock:
        case Qt::Key_AltGr:
            return;
        default:
            break;
        }
        const auto mods = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
        if (!e->text().isEmpty() && e->text()[0].isPrint() && !mods)
            std::printf("T:%s\n", e->text().toUtf8().constData());
        else
            std::printf("K:%s\n", QKeySequence(e->keyCombination()).toString().toUtf8().constData());
        std::fflush(stdout);
    }

    void focusInEvent(QFocusEvent*) override
    {
        std::printf("FOCUS\n");
        std::fflush(stdout);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Target w;
    w.setWindowTitle(QString::fromUtf8(argc > 1 ? argv[1] : "key target"));
    w.resize(200, 100);
    w.show();
    QTimer::singleShot(200, [] {
        std::printf("READY\n");
        std::fflush(stdout);
    });
    return app.exec();
}
