#include "core/EncConf.h"

#include "params/EncDLL.h"
#include "params/FieldText.h"
#include "params/ParamsDataModuleUnit.h"
#include "platform/Prompts.h"
#include "core/Settings.h"

#include <QFileInfo>

#include <optional>

namespace quillo {

namespace {

const QString kParam = QStringLiteral("PARAM");
const QString kValid = QStringLiteral("VALID");
const QString& kModeAttribute = kStoreModeAttribute;
const QString& kCertificateAttribute = kStoreCertificateAttribute;

std::string custom(bool encrypt, const std::string& text)
{
    return encrypt ? CustomEncryptField(kCustomProgramName, kCustomLibraryName, text)
                   : CustomDecryptField(kCustomProgramName, kCustomLibraryName, text);
}

// The library key as the certificate gives it back; nothing when the custom
// library fails on it.
std::optional<std::string> certificateText(const QString& certificate)
{
    try {
        return DecryptField("*", custom(false, certificate.toLatin1().toStdString()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// What the store can keep in a field: no control characters.
bool storable(const std::string& text)
{
    for (const unsigned char c : text)
        if (c < 0x20 || c == 0x7f)
            return false;
    return true;
}

// The certificate for the new custom mode: the existing one when it still
// matches the library, else a new one. Nothing (after saying why) on failure.
std::optional<QString> settleCertificate()
{
    const QString valid = LoadCertificate();
    if (!valid.isEmpty()) {
        if (certificateText(valid) != kLibraryKey) {
            prompts().showMessage(kMismatchText, MessageKind::Information);
            return std::nullopt;
        }
        return valid;
    }
    std::string plain, made, back, probe, probeBack, again;
    // Every byte value once, as names and values may hold them.
    std::string bytes;
    for (int b = 1; b < 256; ++b)
        bytes += char(b);
    try {
        plain = EncryptField("*", kLibraryKey);
        made = custom(true, plain);
        back = custom(false, made);
        probe = custom(true, bytes);
        probeBack = custom(false, probe);
        again = custom(true, bytes);
    } catch (const std::exception&) {
        made.clear();
    }
    if (made.empty() || back != plain || probeBack != bytes) {
        prompts().showMessage(kRoundTripText, MessageKind::Error);
        return std::nullopt;
    }
    // Parameters are found by their encrypted names: a library that encrypts
    // one text in two ways would lose every one of them.
    if (again != probe) {
        prompts().showMessage(kNotDeterministicText, MessageKind::Error);
        return std::nullopt;
    }
    if (!storable(made) || !storable(probe)) {
        prompts().showMessage(kUnstorableText, MessageKind::Error);
        return std::nullopt;
    }
    return QString::fromLatin1(made);
}

// Re-encodes one stored text of owner from mode `from` to mode `to`.
QString reencode(int from, int to, const std::string& owner, const QString& stored)
{
    const std::string plain = DecodeStoredValue(from, owner, stored.toLatin1().toStdString());
    const std::string encoded = EncodeStoredValue(to, owner, plain);
    if (encoded.empty())
        throw EncryptionError("A parameter could not be encrypted for the new mode");
    return QString::fromLatin1(encoded);
}

void setAttribute(RecordStore::Attributes& attributes, const QString& name, const QString& value)
{
    for (auto& attribute : attributes)
        if (attribute.first == name) {
            attribute.second = value;
            return;
        }
    attributes.append({name, value});
}

// Every user's parameters to mode `to`, with the new mode and certificate, in
// one write of the store. They are decoded in the mode the store names under
// its lock (`from` when it names none): another process may have changed it.
void reencryptStore(int from, int to, const QString& certificate, const ApplyHooks& hooks)
{
    const QString modeText = EncryptText(QStringLiteral("*"), QString::number(to));
    if (modeText.isEmpty())
        throw EncryptionError("The encryption library libqilo32.so is not available");
    DataModule2().ClientDataSet1.transactDocument(
        [&](QList<RecordStore::Record>& records, RecordStore::Attributes& attributes) {
            for (const auto& attribute : attributes)
                if (attribute.first == kModeAttribute)
                    from = StoreEncryptionMode(attribute.second, from);
            int done = 0;
            for (RecordStore::Record& r : records) {
                const std::string owner = DecryptText(QStringLiteral("*"), r.fields[0]).toStdString();
                if (owner.empty())
                    throw EncryptionError("A parameter has no owner that can be read");
                r.fields[1] = reencode(from, to, owner, r.fields[1]);
                r.fields[2] = reencode(from, to, owner, r.fields[2]);
                if (hooks.recordReencrypted)
                    hooks.recordReencrypted(++done);
            }
            setAttribute(attributes, kModeAttribute, modeText);
            setAttribute(attributes, kCertificateAttribute, certificate);
            return true;
        });
}

bool customMode(int mode)
{
    return mode == 1 || mode == 2;
}

} // namespace

QString LoadCertificate()
{
    return SettingsStore().readString(kParam, kValid);
}

void SaveCertificate(const QString& certificate)
{
    SettingsStore().writeString(kParam, kValid, certificate);
}

bool CheckCertificate()
{
    const QString valid = LoadCertificate();
    if (valid.isEmpty()) {
        prompts().showMessage(kCertificateMissingText, MessageKind::Information);
        return false;
    }
    const std::optional<std::string> text = certificateText(valid);
    if (!text) {
        prompts().showMessage(kInvalidCertificateText, MessageKind::Information);
        return false;
    }
    if (*text != kLibraryKey) {
        prompts().showMessage(kMismatchText, MessageKind::Information);
        return false;
    }
    return true;
}

QString ReadParameterChecked(const QString& name, bool* hidden)
{
    if (hidden)
        *hidden = false;
    FollowStoreMode();
    if (customMode(EncryptionMode) && !CheckCertificate())
        return {};
    return ReadParameter(name, hidden);
}

ApplyOutcome ApplyEncryptionMode(int mode, const ApplyHooks& hooks)
{
    FollowStoreMode(); // another process may have changed it
    const int current = EncryptionMode;
    if (mode == current)
        return ApplyOutcome::Unchanged;
    if (!prompts().confirm(kEncryptQuestion))
        return ApplyOutcome::Cancelled;
    if (customMode(mode) && !QFileInfo::exists(QString::fromStdString(CustomLibraryPath()))) {
        prompts().showMessage(kLibraryMissingText, MessageKind::Error);
        return ApplyOutcome::Failed;
    }
    // The stored parameters can be read only through the library that wrote them.
    if (customMode(current) && !CheckCertificate())
        return ApplyOutcome::Failed;
    QString certificate;
    if (customMode(mode)) {
        const std::optional<QString> settled = settleCertificate();
        if (!settled)
            return ApplyOutcome::Failed;
        certificate = *settled;
    }
    try {
        reencryptStore(current, mode, certificate, hooks);
    } catch (const std::exception& e) {
        prompts().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
        return ApplyOutcome::Failed;
    }
    if (hooks.storeWritten)
        hooks.storeWritten();
    EncryptionMode = mode;
    SaveCertificate(certificate);
    SaveEncryptionMode(mode);
    RefreshParameterList();
    prompts().showMessage(kEncryptionChangedText);
    return ApplyOutcome::Changed;
}

void ReconcileEncryptionSettings(const QString& dataDir)
{
    RecordStore store;
    store.setFiles(dataDir + QStringLiteral("param.nbi"), dataDir + QStringLiteral("paramDp.xtr"),
                   dataDir + QStringLiteral("paramXl.xtr"));
    try {
        store.open();
    } catch (const StoreError&) {
        return; // the parameter store says so when it is opened
    }
    const QString modeText = store.documentAttribute(kModeAttribute);
    if (modeText.isEmpty())
        return;
    bool ok = false;
    const int mode = DecryptText(QStringLiteral("*"), modeText).toInt(&ok);
    if (!ok || mode < 0 || mode > 2)
        return;
    const QString certificate = store.documentAttribute(kCertificateAttribute);
    if (mode != LoadEncryptionMode() || certificate != LoadCertificate()) {
        SaveCertificate(certificate);
        SaveEncryptionMode(mode);
    }
    EncryptionMode = mode;
}

} // namespace quillo
