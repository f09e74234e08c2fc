// A process that changes the encryption mode and is killed on the way.
// Arguments: data folder, settings folder, new mode, where to die ("record"
// after the second record is re-encrypted, "store" after the store is written).
#include "core/EncConf.h"
#include "platform/Prompts.h"
#include "core/Session.h"
#include "core/Settings.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>

using namespace quillo;

namespace {

// Says Yes and prints every message.
class YesPrompts : public Prompts {
public:
    void showMessage(const QString& text, MessageKind, const QString&) override
    {
        std::printf("%s\n", text.toUtf8().constData());
    }
    bool confirm(const QString&, const QString&, bool) override { return true; }
    Answer ask(const QString&, const QString&, Answer) override { return Answer::Yes; }
    std::optional<QString> askText(const QString&, const QString&, const QString&, bool) override { return {}; }
    QString chooseDirectory(const QString&, const QString&) override { return {}; }
    QString chooseOpenFile(const QString&, const QString&, const QString&) override { return {}; }
    QString chooseSaveFile(const QString&, const QString&, const QString&, QString*) override { return {}; }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 5)
        return 2;
    qputenv("QUILLO_CONFIG_DIR", argv[2]);
    InitGlobalModule();
    DataDir = QString::fromLocal8Bit(argv[1]);
    CurrentUser = QStringLiteral("ALICE");
    EnterUserSession();
    YesPrompts yes;
    PromptsScope scope(yes);
    const QByteArray where = argv[4];
    ApplyHooks hooks;
    hooks.recordReencrypted = [&](int record) {
        if (where == "record" && record == 2)
            std::raise(SIGKILL);
    };
    hooks.storeWritten = [&] {
        if (where == "store")
            std::raise(SIGKILL);
    };
    ApplyEncryptionMode(QByteArray(argv[3]).toInt(), hooks);
    return 3; // not killed
}
