// Pictures of the administration windows for a look at them: admin_shots
// OUTPUT_FOLDER, run under a display (xvfb-run). Works on a copy of the
// shipped data folder with two users.
#include "admin/AddUser.h"
#include "admin/EncryptForm.h"
#include "core/NewUser.h"
#include "core/QuilloDM.h"
#include "core/Session.h"
#include "tests/support/TestDataFolder.h"
#include "admin/Users.h"
#include "admin/LockWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

using namespace quillo;

namespace {

// The widget is shown and given 300 ms to lay out and paint before it is grabbed. The result is
// whether the picture was saved.
bool save(QWidget& w, const QString& file)
{
    w.show();
    QTest::qWait(300);
    return w.grab().save(file);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Exactly one argument, the output folder, is taken; anything else ends with 2.
    if (argc != 2)
        return 2;
    const QString out = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    test::DataFolder folder;
    qputenv("QUILLO_CONFIG_DIR", folder.config().toUtf8());
    DataDir = folder.data();
    // Only alice gets true as the last argument. The session runs as ALICE.
    AddNewUser(GetDataModule(), "alice", "secret1", "Alice Smith", "http://127.0.0.1:8080/", true);
    AddNewUser(GetDataModule(), "bobby", "secret2", "Bob Jones", "http://127.0.0.1:8080/bob", false);
    AddNewUser(GetDataModule(), "carla", "secret3", "Carla Rossi", "", false);
    CurrentUser = "ALICE";
    EnterUserSession();

    bool ok = save(UsersForm(), out + "users.png");
    // The second row is selected only after users.png is saved, so it does not appear in that
    // picture.
    UsersForm().StringGrid1->selectRow(1);
    UsersForm().hide();

    TTimeoutForm& lock = GetTimeoutForm();
    lock.StartTimeout(60, "ALICE", "secret1", "Alice Smith");
    // Made non-modal, the lock window's show returns, so "secr" can be typed before the picture.
    lock.setModal(false);
    lock.show();
    QTest::keyClicks(lock.edPassword, "secr");
    // save is called before the "&& ok", so every picture is taken even after one fails.
    ok = save(lock, out + "lock.png") && ok;
    lock.hide();

    TEncryptForm encrypt;
    ok = save(encrypt, out + "encryption.png") && ok;

    TAddUserForm add;
    add.show();
    QTest::keyClicks(add.UserNameEdit, "dora");
    ok = save(add, out + "adduser.png") && ok;
    return ok ? 0 : 1;
}
