/*
 * Shows the user's parameters in a two-column read-only table filled from the ClientDataSet1 store
 * of DataModule2. Add, Edit and Delete go through TAddParamForm and AddParameter, EditParameter or
 * LocateParameter, and afterwards the table is either rebuilt or has one row patched. Every button
 * action runs inside guarded, so a thrown std::exception becomes an error message instead of
 * leaving the slot. One editor exists at a time behind ParamsForm. InstallParameterEditor gives
 * SetParameterListRefresher a callback, so changes made outside this dialog rebuild its list.
 */
#include "app/Params.h"
#include "platform/NestedLoop.h"

#include "params/FieldText.h"

#include "app/AddParam.h"
#include "locale/Lang.h"
#include "params/ParamsDataModuleUnit.h"
#include "platform/Prompts.h"
#include "core/QuilloDM.h"
#include "core/Session.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quillo {

namespace {

// QPointer becomes null when the dialog is destroyed, so ParamsForm then creates a new one and
// ParamsFormExists reports false.
QPointer<TParamsForm> editor;

const QString kRecordNotFoundText = QStringLiteral("Record not found in Database.");
const QString kParameterExistsText = QStringLiteral("A parameter named \"%1\" exists already.");

QPushButton* makeButton(QWidget* parent, const char* name)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    // With autoDefault off, a focused button does not become the dialog's default, so Enter does
    // not press it.
    b->setAutoDefault(false);
    return b;
}

void setRow(QTableWidget* table, int row, const QString& name, const QString& value)
{
    auto* n = new QTableWidgetItem(name);
    auto* v = new QTableWidgetItem(value);
    // Neither cell is editable, so values change only through the Add and Edit dialogs.
    n->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    v->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    table->setItem(row, 0, n);
    table->setItem(row, 1, v);
}

} // namespace

TParamsForm::TParamsForm(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("ParamsForm"));
    resize(520, 340);

    ValueListEditor1 = new QTableWidget(0, 2, this);
    ValueListEditor1->setObjectName(QStringLiteral("ValueListEditor1"));
    ValueListEditor1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ValueListEditor1->setSelectionMode(QAbstractItemView::SingleSelection);
    ValueListEditor1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ValueListEditor1->verticalHeader()->hide();
    ValueListEditor1->horizontalHeader()->setStretchLastSection(true);
    ValueListEditor1->setColumnWidth(0, 200);

    bnAdd = makeButton(this, "bnAdd");
    bnEdit = makeButton(this, "bnEdit");
    bnDelete = makeButton(this, "bnDelete");
    bnRefresh = makeButton(this, "bnRefresh");
    bnClose = makeButton(this, "bnClose");
    // A child of this dialog: the one instance is reused by every Add and Edit, with DialogMode
    // set before each exec, and it is destroyed with the editor.
    AddParamForm = new TAddParamForm(this);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {bnAdd, bnEdit, bnDelete, bnRefresh})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(bnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ValueListEditor1);
    layout->addLayout(buttons);

    connect(bnAdd, &QPushButton::clicked, this, [this] { guarded(&TParamsForm::bnAddClick); });
    connect(bnEdit, &QPushButton::clicked, this, [this] { guarded(&TParamsForm::bnEditClick); });
    connect(bnDelete, &QPushButton::clicked, this, [this] { guarded(&TParamsForm::bnDeleteClick); });
    connect(bnRefresh, &QPushButton::clicked, this, [this] { guarded(&TParamsForm::RefreshList); });
    connect(bnClose, &QPushButton::clicked, this, &QDialog::reject); // also the Escape key
    // A double click first selects the row and then edits it through bnEditClick. Rows whose name
    // cell is missing or empty are ignored.
    connect(ValueListEditor1, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        const QTableWidgetItem* name = ValueListEditor1->item(row, 0);
        if (name && !name->text().isEmpty())
            guarded(&TParamsForm::bnEditClick);
    });
}

void TParamsForm::guarded(void (TParamsForm::*action)())
{
    // Only std::exception is turned into a message; any other exception goes on to the caller.
    try {
        (this->*action)();
    } catch (const std::exception& e) {
        prompts().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

void TParamsForm::applyTexts()
{
    setWindowTitle(TranslateText(QStringLiteral("FORM_CAPTION_PARAMS")));
    bnAdd->setText(TranslateText(QStringLiteral("PARAM_CAPTION_BTN_ADD")));
    bnEdit->setText(TranslateText(QStringLiteral("PARAM_CAPTION_BTN_EDIT")));
    bnDelete->setText(TranslateText(QStringLiteral("PARAM_CAPTION_BTN_DELETE")));
    bnRefresh->setText(TranslateText(QStringLiteral("PARAM_CAPTION_BTN_REFRESH")));
    bnClose->setText(TranslateText(QStringLiteral("CAPTION_BTN_CLOSE")));
    ValueListEditor1->setHorizontalHeaderLabels({TranslateText(QStringLiteral("PARAM_COLUMN_TITLE_NAME")),
                                                 TranslateText(QStringLiteral("PARAM_COLUMN_TITLE_VALUE"))});
}

// Captions are set again and the list reloaded on every show, so a language or store change made
// while the dialog was hidden is picked up.
void TParamsForm::showEvent(QShowEvent* event)
{
    applyTexts();
    guarded(&TParamsForm::RefreshList);
    QDialog::showEvent(event);
}

void TParamsForm::RefreshList()
{
    // Emptying the table first means a failure part way through leaves only the rows read so far.
    ValueListEditor1->setRowCount(0);
    RecordStore& store = DataModule2().ClientDataSet1;
    store.reloadIfChanged();
    try {
        for (store.first(); !store.eof(); store.next()) {
            const QString name = DecodeParamText(store.fieldValue(QStringLiteral("F2")));
            const QString value = DecodeParamText(store.fieldValue(QStringLiteral("F3")));
            // F2 and F3 are decoded, but the type in F4 is decrypted for CurrentUser; a
            // password-type parameter shows kHiddenValueText instead of its value.
            const QString type = DecryptText(CurrentUser, store.fieldValue(QStringLiteral("F4")));
            const int row = ValueListEditor1->rowCount();
            ValueListEditor1->insertRow(row);
            setRow(ValueListEditor1, row, name, type == kPasswordType ? kHiddenValueText : value);
            // Paint as the list grows, without taking commands that would change the store.
            ProcessEventsNested(QEventLoop::ExcludeUserInputEvents);
        }
    } catch (...) {
        // Edit and Delete are enabled from the store's state even when reading fails, then the
        // error is rethrown to guarded or to the refresher.
        bnEdit->setEnabled(!store.isEmpty());
        bnDelete->setEnabled(!store.isEmpty());
        throw;
    }
    bnEdit->setEnabled(!store.isEmpty());
    bnDelete->setEnabled(!store.isEmpty());
    // Rebuilding the table drops any selection, so the first row is selected whenever rows exist,
    // giving Edit and Delete a target.
    if (ValueListEditor1->rowCount() > 0 && selectedRow() < 0)
        ValueListEditor1->selectRow(0);
}

int TParamsForm::selectedRow() const
{
    const auto rows = ValueListEditor1->selectionModel()->selectedRows();
    // Returns -1 when nothing is selected; under single selection the first selected row is the
    // only one.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TParamsForm::bnAddClick()
{
    AddParamForm->DialogMode = 0;
    if (AddParamForm->exec() != QDialog::Accepted)
        return;
    const QString name = AddParamForm->ParamNameEdit->text();
    const QString value = AddParamForm->ParamValueEdit->text();
    const bool hidden = AddParamForm->MaskCheckBox->isChecked();
    // A false result with replace off is taken as the name already existing. After the user
    // confirms, the same call is repeated with replace on; either way the whole list is rebuilt.
    if (!AddParameter(name, value, hidden, false)) {
        if (!prompts().confirm(kParameterExistsText.arg(name) + QStringLiteral("\nDo you want to replace it?")))
            return;
        AddParameter(name, value, hidden, true);
    }
    RefreshList();
}

void TParamsForm::bnEditClick()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    const QString name = ValueListEditor1->item(row, 0)->text();
    if (!LocateParameter(name)) {
        prompts().showMessage(kRecordNotFoundText, MessageKind::Information);
        return;
    }
    RecordStore& store = DataModule2().ClientDataSet1;
    const QString value = DecodeParamText(store.fieldValue(QStringLiteral("F3")));
    const bool hidden = DecryptText(CurrentUser, store.fieldValue(QStringLiteral("F4"))) == kPasswordType;

    AddParamForm->DialogMode = 1;
    // In edit mode the masking cannot be changed; the dialog shows the value masked or not
    // according to the stored type.
    AddParamForm->MaskCheckBox->setEnabled(false);
    AddParamForm->ParamNameEdit->setText(name);
    AddParamForm->ParamValueEdit->setText(value);
    AddParamForm->setValueMasked(hidden);
    if (AddParamForm->exec() != QDialog::Accepted)
        return;
    // The dialog let events run: the record is found again under the store's lock.
    const QString newName = AddParamForm->ParamNameEdit->text();
    const QString newValue = AddParamForm->ParamValueEdit->text();
    // EditParameter looks the record up by the old name, so a rename or deletion made elsewhere
    // during the dialog yields NotFound or NameTaken instead of a write.
    switch (EditParameter(name, newName, newValue)) {
    case EditOutcome::NotFound:
        prompts().showMessage(kRecordNotFoundText, MessageKind::Information);
        return;
    case EditOutcome::NameTaken:
        prompts().showMessage(kParameterExistsText.arg(newName), MessageKind::Information);
        return;
    case EditOutcome::Changed:
        // Only this row is rewritten, without reloading, and hidden still comes from the record as
        // read before the dialog.
        setRow(ValueListEditor1, row, newName, hidden ? kHiddenValueText : newValue);
        return;
    }
}

void TParamsForm::bnDeleteClick()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    const QString name = ValueListEditor1->item(row, 0)->text();
    if (!prompts().confirm(QStringLiteral("Are you sure you want to Delete \"%1\"?").arg(name)))
        return;
    // If the parameter vanished after confirmation, nothing is removed and no message is shown.
    // Otherwise remove acts on the record LocateParameter positioned on.
    if (!LocateParameter(name))
        return;
    RecordStore& store = DataModule2().ClientDataSet1;
    store.remove();
    store.applyUpdates();
    RefreshList();
}

TParamsForm& ParamsForm()
{
    // Created without a parent and left hidden until shown.
    if (!editor)
        editor = new TParamsForm;
    return *editor;
}

bool ParamsFormExists()
{
    return !editor.isNull();
}

void InstallParameterEditor()
{
    SetParameterListRefresher([] {
        try {
            // The refresher runs outside guarded, so its errors are caught and shown here.
            ParamsForm().RefreshList();
        } catch (const std::exception& e) {
            prompts().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
        }
    });
}

} // namespace quillo
