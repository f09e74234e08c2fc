// A process that writes a parameter, times out and fails the lock's password
// three times: the lock ends it. Arguments: data folder, settings folder.
#include "params/ParamsDataModuleUnit.h"
#include "core/Session.h"
#include "admin/LockWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <cstdio>

using namespace quillo;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    qputenv("QUILLO_CONFIG_DIR", argv[2]);
    DataDir = QString::fromLocal8Bit(argv[1]);
    CurrentUser = QStringLiteral("ALICE");
    EnterUserSession();
    WriteParameter(QStringLiteral("written"), QStringLiteral("before the lock"));

    QDateTime now = QDateTime::currentDateTime();
    TTimeoutForm& form = GetTimeoutForm();
    form.lock().SetClock([&] { return now; });
    form.StartTimeout(60, QStringLiteral("ALICE"), QStringLiteral("secret1"), QStringLiteral("Alice Smith"));
    now = now.addSecs(60);
    QTimer::singleShot(50, [&] {
        for (const char* wrong : {"secret2", "secret3", "secret4"}) {
            QTest::keyClicks(form.edPassword, QString::fromLatin1(wrong));
            QTest::keyClick(form.edPassword, Qt::Key_Return);
        }
    });
    form.TimeoutTick();
    std::printf("unlocked\n");
    return 3;
}
