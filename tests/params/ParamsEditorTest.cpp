// The parameter editor and its add-or-edit dialog, driven in-process (offscreen).
#include "app/AddParam.h"
#include "params/FieldText.h"
#include "tests/params/ParamFixture.h"
#include "app/Params.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace quillo;
using namespace quillo::test;

namespace {

// Runs action on the parameter dialog as soon as it is shown modally.
void whenDialogShown(std::function<void(TAddParamForm&)> action)
{
    // A modal dialog's exec() blocks the code that opened it. So the action runs from a timer that
    // fires every 10 ms inside the dialog's event loop, and it waits until the active modal widget
    // is a TAddParamForm.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (auto* d = qobject_cast<TAddParamForm*>(QApplication::activeModalWidget())) {
            // The timer is stopped and released before the action runs, so the action runs once
            // even if it spins the event loop itself.
            timer->stop();
            timer->deleteLater();
            action(*d);
        }
    });
    timer->start(10);
}

class ParamsEditor : public ParamFixture {
protected:
    void SetUp() override
    {
        ParamFixture::SetUp();
        form = std::make_unique<TParamsForm>();
        // Replaces the fixture's counting refresher, so store writes now rebuild this form's list.
        SetParameterListRefresher([this] { form->RefreshList(); });
    }
    void TearDown() override
    {
        // The form is destroyed before the base TearDown frees the data module and clears the
        // refresher.
        form.reset();
        ParamFixture::TearDown();
    }

    // Returns the name and the shown value of a table row; a hidden value reads "<PASSWORD>" here,
    // not its stored text.
    QStringList row(int r) const
    {
        return {form->ValueListEditor1->item(r, 0)->text(), form->ValueListEditor1->item(r, 1)->text()};
    }
    int rows() const { return form->ValueListEditor1->rowCount(); }
    void select(int r) { form->ValueListEditor1->selectRow(r); }

    std::unique_ptr<TParamsForm> form;
};

TEST_F(ParamsEditor, ShowingTranslatesAndListsHiddenValuesMasked)
{
    addRecord("login", "alice", false);
    addRecord("password", "secret", true);
    form->show();
    EXPECT_EQ(form->windowTitle(), "Encrypted Parameters");
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(form->bnAdd->text(), "&Add");
    EXPECT_EQ(form->bnEdit->text(), "&Edit");
    EXPECT_EQ(form->bnDelete->text(), "&Delete");
    EXPECT_EQ(form->bnRefresh->text(), "&Refresh");
    EXPECT_EQ(form->bnClose->text(), "&Close");
    EXPECT_EQ(form->ValueListEditor1->horizontalHeaderItem(0)->text(), "Parameter Name");
    EXPECT_EQ(form->ValueListEditor1->horizontalHeaderItem(1)->text(), "Parameter Value");
    // The list has one row per record, in file order, with the hidden value masked. With rows
    // present, Edit and Delete are enabled.
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(row(0), (QStringList {"login", "alice"}));
    EXPECT_EQ(row(1), (QStringList {"password", "<PASSWORD>"}));
    EXPECT_TRUE(form->bnEdit->isEnabled());
    EXPECT_TRUE(form->bnDelete->isEnabled());
    // Saves a picture of the window for inspection; nothing is checked against it.
    form->grab().save("/tmp/quillo-params.png");

    // Escape closes it.
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(ParamsEditor, AddAHiddenParameter)
{
    form->show();
    // With no rows, Edit and Delete start disabled.
    EXPECT_FALSE(form->bnEdit->isEnabled());
    EXPECT_FALSE(form->bnDelete->isEnabled());
    whenDialogShown([](TAddParamForm& d) {
        EXPECT_EQ(d.windowTitle(), "Add Parameter");
        EXPECT_EQ(d.OKButton->text(), "&OK");
        EXPECT_EQ(d.CancelButton->text(), "&Cancel");
        EXPECT_EQ(d.MaskCheckBox->text(), "Hide Parameter Value");
        EXPECT_TRUE(d.MaskCheckBox->isEnabled());
        EXPECT_FALSE(d.MaskCheckBox->isChecked());
        EXPECT_EQ(d.ParamValueEdit->echoMode(), QLineEdit::Normal);
        EXPECT_EQ(d.focusWidget(), d.ParamNameEdit);
        QTest::keyClicks(d.ParamNameEdit, "bank pin");
        QTest::keyClicks(d.ParamValueEdit, " 1234 ");
        // Checking the box switches the value field to password echo.
        QTest::mouseClick(d.MaskCheckBox, Qt::LeftButton);
        EXPECT_EQ(d.ParamValueEdit->echoMode(), QLineEdit::Password);
        d.grab().save("/tmp/quillo-add-param.png");
        // Return in the value field closes the dialog as OK, which lets bnAdd->click() below
        // return.
        QTest::keyClick(d.ParamValueEdit, Qt::Key_Return); // Enter acts as OK
    });
    form->bnAdd->click();
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(row(0), (QStringList {"bank pin", "<PASSWORD>"}));
    // The blanks around " 1234 " are kept, and ReadParameter gives the plain text although the
    // list masks it.
    EXPECT_EQ(ReadParameter("bank pin"), " 1234 "); // kept as typed, returned in plain
    // The type column of a hidden record decrypts to "PASSWORD".
    EXPECT_EQ(DecryptText("ALICE", fileRecords()[0][3]), "PASSWORD");
    EXPECT_TRUE(form->bnEdit->isEnabled());
}

// Add of a name that exists asks to replace it; Edit to a name another
// parameter has is refused. The store never holds a name twice.
TEST_F(ParamsEditor, ANameThatExistsIsReplacedOnlyWhenTheUserSaysSo)
{
    addRecord("login", "alice", false);
    addRecord("site", "alpha", false);
    form->show();
    // Schedules the dialog to be filled and confirmed, then opens it with Add; the click returns
    // once the dialog closes.
    const auto add = [&](const QString& name, const QString& value, bool hidden) {
        whenDialogShown([=](TAddParamForm& d) {
            d.ParamNameEdit->setText(name);
            d.ParamValueEdit->setText(value);
            d.MaskCheckBox->setChecked(hidden);
            d.OKButton->click();
        });
        form->bnAdd->click();
    };
    const QString exists = "A parameter named \"login\" exists already.";

    // The scripted prompt answers the next question with No, so the existing "login" stays as it
    // was.
    prompts.answer(false);
    add("login", "bob", true);
    EXPECT_EQ(prompts.texts(), QStringList {exists + "\nDo you want to replace it?"});
    EXPECT_EQ(fileRecords().size(), 2);
    EXPECT_EQ(ReadParameter("login"), "alice");

    prompts.clear();
    prompts.answer(true);
    // With Yes the record is replaced in place: it stays first in the file, is now hidden, and no
    // second "login" appears.
    add("login", "bob", true);
    ASSERT_EQ(fileRecords().size(), 2);
    EXPECT_EQ(ReadParameter("login"), "bob");
    EXPECT_EQ(DecryptText("ALICE", fileRecords()[0][3]), "PASSWORD"); // in its place, hidden as chosen
    EXPECT_EQ(row(0), (QStringList {"login", "<PASSWORD>"}));
    WriteParameter("login", "carol"); // a later SetParam is read back
    EXPECT_EQ(ReadParameter("login"), "carol");

    prompts.clear();
    ASSERT_EQ(rows(), 2);
    // The list's row order is not assumed; whichever row holds "site" is selected.
    select(row(0)[0] == "site" ? 0 : 1);
    whenDialogShown([](TAddParamForm& d) {
        d.ParamNameEdit->setText("login");
        d.ParamValueEdit->setText("beta");
        d.OKButton->click();
    });
    // Renaming "site" to "login" shows only the exists message, without the replace question, and
    // changes nothing in the store.
    form->bnEdit->click();
    EXPECT_EQ(prompts.texts(), QStringList {exists});
    EXPECT_EQ(fileRecords().size(), 2);
    EXPECT_EQ(ReadParameter("login"), "carol");
    EXPECT_EQ(ReadParameter("site"), "alpha");
}

TEST_F(ParamsEditor, ANameOfBlanksIsRefusedAndTheDialogStaysOpen)
{
    form->show();
    bool stillOpen = false;
    whenDialogShown([&](TAddParamForm& d) {
        d.ParamNameEdit->setText("   ");
        QTest::keyClick(d.ParamNameEdit, Qt::Key_Return);
        // Read while the dialog is still running: a name made only of blanks keeps it open and
        // puts focus back on the name field.
        stillOpen = d.isVisible();
        EXPECT_EQ(d.focusWidget(), d.ParamNameEdit);
        d.CancelButton->click();
    });
    form->bnAdd->click();
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(prompts.texts(), QStringList {"Please specify the Parameter Name."});
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(fileRecords().isEmpty());
}

TEST_F(ParamsEditor, EditingAHiddenParameterKeepsItHidden)
{
    addRecord("login", "alice", false);
    addRecord("password", "secret", true);
    form->show();
    select(1);
    whenDialogShown([](TAddParamForm& d) {
        // For Edit the hide box is disabled and unchecked even though the record is hidden, and
        // the value uses password echo.
        EXPECT_EQ(d.windowTitle(), "Edit Parameter");
        EXPECT_FALSE(d.MaskCheckBox->isEnabled());
        EXPECT_FALSE(d.MaskCheckBox->isChecked());
        EXPECT_EQ(d.ParamNameEdit->text(), "password");
        EXPECT_EQ(d.ParamValueEdit->text(), "secret");
        EXPECT_EQ(d.ParamValueEdit->echoMode(), QLineEdit::Password);
        d.ParamValueEdit->setText("changed");
        d.OKButton->click();
    });
    form->bnEdit->click();
    EXPECT_EQ(row(1), (QStringList {"password", "<PASSWORD>"}));
    EXPECT_EQ(ReadParameter("password"), "changed");
    const auto records = fileRecords();
    ASSERT_EQ(records.size(), 2);
    // The edited record keeps its hidden type.
    EXPECT_EQ(DecryptText("ALICE", records[1][3]), "PASSWORD");

    // A double click on a row edits it too; the add dialog then shows the value in clear.
    whenDialogShown([](TAddParamForm& d) {
        EXPECT_EQ(d.ParamValueEdit->echoMode(), QLineEdit::Normal);
        d.ParamNameEdit->setText("user");
        d.OKButton->click();
    });
    QTableWidget* list = form->ValueListEditor1;
    const QPoint at = list->visualItemRect(list->item(0, 0)).center();
    // The single click first selects row 0, so the double click edits the plain "login" record,
    // whose value is then shown in clear.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(row(0), (QStringList {"user", "alice"}));
    EXPECT_EQ(ReadParameter("user"), "alice");
    // Changing the name in Edit renames the record: the old name no longer reads back.
    EXPECT_EQ(ReadParameter("login"), "");
}

TEST_F(ParamsEditor, EditingARecordGoneFromTheStore)
{
    addRecord("login", "alice", false);
    form->show();
    select(0);
    // A separate RecordStore removes the only record while the form still lists it, so Edit finds
    // the selected row missing.
    RecordStore other; // another process deletes it
    other.setFiles(DataDir + "param.nbi", DataDir + "paramDp.xtr", DataDir + "paramXl.xtr");
    other.open();
    other.first();
    other.remove();
    other.applyUpdates();
    form->bnEdit->click();
    ASSERT_EQ(prompts.records().size(), 1);
    EXPECT_EQ(prompts.records()[0].text, "Record not found in Database.");
    // The failure is reported as an information message, not as a question.
    EXPECT_EQ(prompts.records()[0].messageKind, MessageKind::Information);
}

TEST_F(ParamsEditor, DeleteAsksFirstAndTheLastDeleteDisablesEditAndDelete)
{
    addRecord("login", "alice", false);
    form->show();
    select(0);
    prompts.answer(false);
    form->bnDelete->click();
    // The first click is declined and keeps the row; the second, confirmed, removes it.
    EXPECT_EQ(prompts.texts(), QStringList {"Are you sure you want to Delete \"login\"?"});
    EXPECT_EQ(rows(), 1);
    prompts.answer(true);
    form->bnDelete->click();
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(fileRecords().isEmpty());
    // Once the last row is gone, Edit and Delete are disabled again.
    EXPECT_FALSE(form->bnEdit->isEnabled());
    EXPECT_FALSE(form->bnDelete->isEnabled());
}

TEST_F(ParamsEditor, ScriptWritesRebuildTheList)
{
    form->show();
    // No button is pressed: the refresher installed in SetUp rebuilds the list after the write and
    // again after the delete.
    WriteParameter("from script", "v");
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(row(0), (QStringList {"from script", "v"}));
    DeleteParameter("from script");
    EXPECT_EQ(rows(), 0);
}

} // namespace
