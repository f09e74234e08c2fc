#include "ParamsDataModuleUnit.h"

#include "FieldText.h"

#include "ConsoleOutput.h"
#include "EncDLL.h"
#include "Prompts.h"

#include <QFileInfo>

#include <memory>

namespace quillo {

namespace {

ParamStoreScope scope;

std::unique_ptr<TDataModule2> instance;
std::function<void()> refresher;

QString quoted(const QString& text)
{
    QString q = text;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

QString ownerFilter(const QString& userName)
{
    return QStringLiteral("F1 = ") + quoted(OwnerTag(userName));
}

void writeBack(RecordStore& store)
{
    store.applyUpdates();
}

} // namespace

void TDataModule2::DataModuleCreate()
{
    const QString data = scope.dataDir + QStringLiteral("param.nbi");
    if (!QFileInfo::exists(data)) {
        prompts().showMessage(kParamsDatabaseMissingText, MessageKind::Error);
        TerminateProgram(1);
    }
    ClientDataSet1.close();
    XMLTransformProvider1.TransformRead = scope.dataDir + QStringLiteral("paramDp.xtr");
    XMLTransformProvider1.TransformWrite = scope.dataDir + QStringLiteral("paramXl.xtr");
    XMLTransformProvider1.XMLDataFile = data;
    ClientDataSet1.setFiles(data, XMLTransformProvider1.TransformRead, XMLTransformProvider1.TransformWrite);
    ClientDataSet1.beforePost = [this](RecordStore& s) { ClientDataSet1BeforePost(s); };
    try {
        ClientDataSet1.setFilter(ownerFilter(scope.user));
        ClientDataSet1.setFiltered(true);
        ClientDataSet1.open();
    } catch (const StoreError& e) {
        prompts().showMessage(kParamsDatabaseMissingText + QLatin1Char('\n') + QString::fromUtf8(e.what()),
                              MessageKind::Error);
        TerminateProgram(1);
    }
}

void TDataModule2::ClientDataSet1BeforePost(RecordStore& store)
{
    store.setFieldValue(QStringLiteral("F1"), OwnerTag(scope.user));
}

void SetParamStoreScope(const QString& dataDir, const QString& user)
{
    if (instance && (scope.dataDir != dataDir || scope.user != user))
        instance.reset(); // another folder or user: opened again on next use
    scope = {dataDir, user};
}

const ParamStoreScope& ParamStore()
{
    return scope;
}

TDataModule2& DataModule2()
{
    if (!instance) {
        auto dm = std::make_unique<TDataModule2>();
        dm->DataModuleCreate();
        instance = std::move(dm);
    }
    return *instance;
}

void FreeParamsDataModule()
{
    instance.reset();
}

QString RequireEncoded(const QString& encoded)
{
    if (encoded.isEmpty())
        throw EncryptionError("The parameter cannot be stored: the encryption library is not available");
    return encoded;
}

QString EncodeParamText(const QString& plain)
{
    return QString::fromLatin1(EncodeStoredValue(EncryptionMode, scope.user.toStdString(), plain.toStdString()));
}

QString DecodeParamText(const QString& stored)
{
    return QString::fromStdString(
        DecodeStoredValue(EncryptionMode, scope.user.toStdString(), stored.toLatin1().toStdString()));
}

bool LocateParameter(const QString& name)
{
    RecordStore& store = DataModule2().ClientDataSet1;
    store.reloadIfChanged();
    const QString owner = OwnerTag(scope.user);
    const QString encoded = EncodeParamText(name);
    if (owner.isEmpty() || encoded.isEmpty())
        return false;
    return store.locate(QStringLiteral("F1"), owner, QStringLiteral("F2"), encoded);
}

QString ReadParameter(const QString& name)
{
    if (!LocateParameter(name))
        return {};
    return DecodeParamText(DataModule2().ClientDataSet1.fieldValue(QStringLiteral("F3")));
}

void DeleteParameter(const QString& name)
{
    if (!LocateParameter(name))
        return;
    RecordStore& store = DataModule2().ClientDataSet1;
    store.remove();
    writeBack(store);
    RefreshParameterList();
}

void WriteParameter(const QString& name, const QString& value)
{
    const QString encodedName = RequireEncoded(EncodeParamText(name));
    const QString encodedValue = RequireEncoded(EncodeParamText(value));
    const QString type = RequireEncoded(EncryptText(scope.user, kPlainType));
    // The old record goes and the new one comes in one write.
    const bool replacing = LocateParameter(name);
    RecordStore& store = DataModule2().ClientDataSet1;
    if (replacing)
        store.remove();
    store.append();
    store.setFieldValue(QStringLiteral("F2"), encodedName);
    store.setFieldValue(QStringLiteral("F3"), encodedValue);
    store.setFieldValue(QStringLiteral("F4"), type);
    store.post();
    writeBack(store);
    RefreshParameterList();
}

void DeleteUserParameters(const QString& userName)
{
    if (OwnerTag(userName).isEmpty())
        return; // without the encryption library no record can be told apart
    RecordStore& store = DataModule2().ClientDataSet1;
    store.reloadIfChanged();
    const QString saved = store.filter();
    store.setFilter(ownerFilter(userName));
    try {
        if (!store.isEmpty()) {
            while (!store.isEmpty()) {
                store.first();
                store.remove();
            }
            writeBack(store);
        }
    } catch (...) {
        store.setFilter(saved);
        throw;
    }
    store.setFilter(saved);
}

void RefreshParameterList()
{
    if (refresher)
        refresher();
}

void SetParameterListRefresher(std::function<void()> fn)
{
    refresher = std::move(fn);
}

} // namespace quillo
