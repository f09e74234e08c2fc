/*
 * Keeps one data module over param.nbi for the current scope (data folder and user), created on
 * first use and dropped when the scope changes. Each record holds four encoded fields: owner,
 * name, value and type. Reads go through LocateParameter, which first rereads the store and takes
 * its mode. Writes run inside transactDocument callbacks that read the mode attribute from the
 * locked document before encoding, so a lookup and the write that follows use the same encoding.
 * After a write or a successful delete, the installed refresher is called.
 */
#include "params/ParamsDataModuleUnit.h"

#include "params/FieldText.h"

#include "platform/ConsoleOutput.h"
#include "params/EncDLL.h"
#include "platform/Prompts.h"

#include <QFileInfo>

#include <memory>

namespace quillo {

namespace {

// Shared by every function below: the data path comes from dataDir, and every encoding call uses
// user.
ParamStoreScope scope;

// Null until DataModule2 is first called; reset by a scope change or by FreeParamsDataModule.
std::unique_ptr<TDataModule2> instance;
std::function<void()> refresher;

// Doubles each single quote and wraps the text in quotes, so O'Brien becomes 'O''Brien' inside a
// filter expression.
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

// The first record of the owner with that encoded name, or -1.
qsizetype findParameter(const QList<RecordStore::Record>& records, const QString& owner, const QString& encodedName)
{
    // Linear scan in which the first match wins; field 0 is the owner and field 1 the encoded
    // name. Any later record with the same name is never returned.
    for (qsizetype i = 0; i < records.size(); ++i)
        if (records[i].fields[0] == owner && records[i].fields[1] == encodedName)
            return i;
    return -1;
}

// The store's mode as given by its attributes, made current.
void followMode(const QString& attribute)
{
    // Updates the global EncryptionMode; an attribute that names no valid mode leaves the current
    // mode in place.
    EncryptionMode = StoreEncryptionMode(attribute, EncryptionMode);
}

// An absent attribute gives an empty string, which StoreEncryptionMode treats as the fallback.
QString attributeValue(const RecordStore::Attributes& attributes, const QString& name)
{
    for (const auto& attribute : attributes)
        if (attribute.first == name)
            return attribute.second;
    return {};
}

} // namespace

// The attribute is decrypted under the key "*" and parsed as an integer. Only 0 to 2 is accepted,
// so a text decrypting to "3", a non-number or an EncryptionError all yield fallback.
int StoreEncryptionMode(const QString& attribute, int fallback)
{
    if (attribute.isEmpty())
        return fallback;
    bool ok = false;
    int mode = -1;
    try {
        mode = DecryptText(QStringLiteral("*"), attribute).toInt(&ok);
    } catch (const EncryptionError&) {
        return fallback;
    }
    return ok && mode >= 0 && mode <= 2 ? mode : fallback;
}

void FollowStoreMode()
{
    RecordStore& store = DataModule2().ClientDataSet1;
    // Reloads before reading the attribute, so a mode another process wrote since the last read is
    // taken up.
    store.reloadIfChanged();
    followMode(store.documentAttribute(kStoreModeAttribute));
}

void TDataModule2::DataModuleCreate()
{
    // Plain concatenation, so dataDir must already end with "/".
    const QString data = scope.dataDir + QStringLiteral("param.nbi");
    if (!QFileInfo::exists(data)) {
        prompts().showMessage(kParamsDatabaseMissingText, MessageKind::Error);
        // The program ends here before the store is configured.
        TerminateProgram(1);
    }
    // Closed before the files are set, so reopening uses the new paths.
    ClientDataSet1.close();
    XMLTransformProvider1.TransformRead = scope.dataDir + QStringLiteral("paramDp.xtr");
    XMLTransformProvider1.TransformWrite = scope.dataDir + QStringLiteral("paramXl.xtr");
    XMLTransformProvider1.XMLDataFile = data;
    ClientDataSet1.setFiles(data, XMLTransformProvider1.TransformRead, XMLTransformProvider1.TransformWrite);
    // Every record posted through the data set gets the owner field of the scope's user.
    ClientDataSet1.beforePost = [this](RecordStore& s) { ClientDataSet1BeforePost(s); };
    try {
        // The filter is set before open, so the opened data set only ever shows this user's
        // records. A StoreError from any of these steps ends the program with its text.
        ClientDataSet1.setFilter(ownerFilter(scope.user));
        ClientDataSet1.setFiltered(true);
        ClientDataSet1.open();
        followMode(ClientDataSet1.documentAttribute(kStoreModeAttribute));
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
    // Reset only when the folder or user really differs; setting the same scope keeps the open
    // module.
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
    // The module is stored in instance only after DataModuleCreate returns, so a half-opened
    // module is never published.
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
    // An empty encoding is taken as the sign that the encryption library is not available.
    if (encoded.isEmpty())
        throw EncryptionError("The parameter cannot be stored: the encryption library is not available");
    return encoded;
}

QString EncodeParamText(const QString& plain)
{
    // Encodes with the current EncryptionMode and the scope's user; the result is read back as
    // Latin-1 text.
    return QString::fromLatin1(EncodeStoredValue(EncryptionMode, scope.user.toStdString(), plain.toStdString()));
}

QString DecodeParamText(const QString& stored)
{
    return QString::fromStdString(
        DecodeStoredValue(EncryptionMode, scope.user.toStdString(), stored.toLatin1().toStdString()));
}

bool LocateParameter(const QString& name)
{
    // Takes the store's current mode first, so the name is encoded the same way as the stored
    // names.
    FollowStoreMode();
    RecordStore& store = DataModule2().ClientDataSet1;
    const QString owner = OwnerTag(scope.user);
    const QString encoded = EncodeParamText(name);
    // An empty owner or name means nothing can be encoded, so the search is skipped and the result
    // is false.
    if (owner.isEmpty() || encoded.isEmpty())
        return false;
    return store.locate(QStringLiteral("F1"), owner, QStringLiteral("F2"), encoded);
}

QString ReadParameter(const QString& name, bool* hidden)
{
    if (hidden)
        *hidden = false;
    if (!LocateParameter(name))
        return {};
    const RecordStore& store = DataModule2().ClientDataSet1;
    if (hidden)
        *hidden = DecryptText(scope.user, store.fieldValue(QStringLiteral("F4"))) == kPasswordType;
    return DecodeParamText(store.fieldValue(QStringLiteral("F3")));
}

void DeleteParameter(const QString& name)
{
    const QString owner = OwnerTag(scope.user);
    if (owner.isEmpty())
        return;
    bool found = false;
    // The name is encoded in the mode of the store as it is under the lock.
    DataModule2().ClientDataSet1.transactDocument([&](QList<RecordStore::Record>& records,
                                                      RecordStore::Attributes& attributes) {
        followMode(attributeValue(attributes, kStoreModeAttribute));
        const QString encoded = EncodeParamText(name);
        // Without an encoded name nothing is removed, so the callback reports no change.
        if (encoded.isEmpty())
            return false;
        const qsizetype at = findParameter(records, owner, encoded);
        found = at >= 0;
        if (found)
            records.removeAt(at);
        return found;
    });
    // The list is refreshed only when a record was actually removed.
    if (found)
        RefreshParameterList();
}

void WriteParameter(const QString& name, const QString& value)
{
    // Owner and type are checked before the transaction, so an EncryptionError is raised before
    // the store is touched.
    const QString owner = RequireEncoded(OwnerTag(scope.user));
    const QString type = RequireEncoded(EncryptText(scope.user, kPlainType));
    // Looked up and replaced under the store's lock, so that writers of one
    // name never leave two records of it, and encoded in the mode the store
    // is in then (another process may have changed it since this one read it).
    DataModule2().ClientDataSet1.transactDocument([&](QList<RecordStore::Record>& records,
                                                      RecordStore::Attributes& attributes) {
        followMode(attributeValue(attributes, kStoreModeAttribute));
        const QString encodedName = RequireEncoded(EncodeParamText(name));
        const QString encodedValue = RequireEncoded(EncodeParamText(value));
        const qsizetype at = findParameter(records, owner, encodedName);
        // Removing the old record and then appending moves a replaced parameter to the end of the
        // store.
        if (at >= 0)
            records.removeAt(at);
        records.append({{owner, encodedName, encodedValue, type}, {}});
        return true;
    });
    RefreshParameterList();
}

bool AddParameter(const QString& name, const QString& value, bool hidden, bool replace)
{
    const QString owner = RequireEncoded(OwnerTag(scope.user));
    const QString type = RequireEncoded(EncryptText(scope.user, hidden ? kPasswordType : kPlainType));
    bool written = false;
    DataModule2().ClientDataSet1.transactDocument([&](QList<RecordStore::Record>& records,
                                                      RecordStore::Attributes& attributes) {
        followMode(attributeValue(attributes, kStoreModeAttribute));
        const QString encodedName = RequireEncoded(EncodeParamText(name));
        const QString encodedValue = RequireEncoded(EncodeParamText(value));
        const qsizetype at = findParameter(records, owner, encodedName);
        // The name exists and replace is off: nothing is written and written stays false.
        if (at >= 0 && !replace)
            return false;
        // The record is replaced in place, so it keeps its position; the new type can change its
        // hidden flag.
        if (at >= 0)
            records[at].fields = QStringList {owner, encodedName, encodedValue, type};
        else
            records.append({{owner, encodedName, encodedValue, type}, {}});
        written = true;
        return true;
    });
    return written;
}

EditOutcome EditParameter(const QString& name, const QString& newName, const QString& newValue)
{
    const QString owner = RequireEncoded(OwnerTag(scope.user));
    EditOutcome outcome = EditOutcome::NotFound;
    DataModule2().ClientDataSet1.transactDocument([&](QList<RecordStore::Record>& records,
                                                      RecordStore::Attributes& attributes) {
        followMode(attributeValue(attributes, kStoreModeAttribute));
        const QString encodedName = RequireEncoded(EncodeParamText(name));
        const QString encodedNewName = RequireEncoded(EncodeParamText(newName));
        const QString encodedValue = RequireEncoded(EncodeParamText(newValue));
        const qsizetype at = findParameter(records, owner, encodedName);
        if (at < 0)
            return false;
        // Renaming to the same encoded name skips the clash check. Any other existing name gives
        // NameTaken and leaves the records unchanged.
        if (encodedNewName != encodedName && findParameter(records, owner, encodedNewName) >= 0) {
            outcome = EditOutcome::NameTaken;
            return false;
        }
        // F4 is left as it was, so the hidden flag is kept.
        records[at].fields[1] = encodedNewName;
        records[at].fields[2] = encodedValue;
        outcome = EditOutcome::Changed;
        return true;
    });
    return outcome;
}

void DeleteUserParameters(const QString& userName)
{
    const QString owner = OwnerTag(userName);
    if (owner.isEmpty())
        return; // without the encryption library no record can be told apart
    DataModule2().ClientDataSet1.transact([&](QList<RecordStore::Record>& records) {
        // Removes every record with that owner tag; true only when at least one record went.
        return records.removeIf([&](const RecordStore::Record& r) { return r.fields[0] == owner; }) > 0;
    });
}

void RefreshParameterList()
{
    // No-op until SetParameterListRefresher installs a function.
    if (refresher)
        refresher();
}

void SetParameterListRefresher(std::function<void()> fn)
{
    refresher = std::move(fn);
}

} // namespace quillo
