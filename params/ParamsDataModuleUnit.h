// The parameter store param.nbi: each user's named values, every field
// encrypted, the data set always filtered to the records of one user.
#pragma once

#include "platform/RecordStore.h"
#include "platform/StoreLayout.h"

#include <QString>
#include <functional>

namespace quillo {

// Whose parameters the store holds and where it lives: the data folder (with a
// closing "/") and the user name in upper case. The session sets it at login.
struct ParamStoreScope {
    QString dataDir;
    QString user;
};
void SetParamStoreScope(const QString& dataDir, const QString& user);
const ParamStoreScope& ParamStore();

class TDataModule2 {
public:
    XMLTransformProvider XMLTransformProvider1;
    RecordStore ClientDataSet1; // F1 owner, F2 name, F3 value, F4 type

    // Opens param.nbi of the scope's folder filtered to the scope's user. A missing file shows
    // "Cannot access Parameters Database!" and ends the program, as does one
    // that cannot be read (with the reason).
    void DataModuleCreate();
    // F1 := the owner tag of the scope's user, before every post.
    void ClientDataSet1BeforePost(RecordStore& store);
};

// The data module, created on first use.
TDataModule2& DataModule2();
void FreeParamsDataModule();

inline const QString kParamsDatabaseMissingText = QStringLiteral("Cannot access Parameters Database!");
inline const QString kHiddenValueText = QStringLiteral("<PASSWORD>");
inline const QString kPasswordType = QStringLiteral("PASSWORD");
inline const QString kPlainType = QStringLiteral("NOT_A_PW");

// The document element's attributes of param.nbi that name the encoding of its
// records: the mode (encrypted under "*") and the custom library's certificate.
inline const QString kStoreModeAttribute = QStringLiteral("EncryptionMode");
inline const QString kStoreCertificateAttribute = QStringLiteral("EncryptionCertificate");

// The mode a store's mode attribute names, or fallback when it names none.
int StoreEncryptionMode(const QString& attribute, int fallback);
// Rereads the store when another process changed it and takes its mode as
// EncryptionMode: a run that was started before a change of mode reads and
// writes in the store's mode from then on.
void FollowStoreMode();

// Name and value texts by the encryption mode, for the scope's user.
QString EncodeParamText(const QString& plain);
QString DecodeParamText(const QString& stored);

// The encoded text, or EncryptionError when it is empty: without the
// encryption library a record would hold texts no lookup finds again.
QString RequireEncoded(const QString& encoded);

// Moves to the first parameter of the scope's user with that name (exact).
bool LocateParameter(const QString& name);
// The value of the named parameter, or "" when there is none. A hidden value
// is returned in plain too; hidden, when given, says whether it is one (of the
// type PASSWORD).
QString ReadParameter(const QString& name, bool* hidden = nullptr);
// Replaces the first parameter of that name, if any, by a new, unhidden one at
// the end of the store. Lookup and write happen under the store's lock, so
// writers in several processes never make two records of one name.
void WriteParameter(const QString& name, const QString& value);
// The editor's Add: a new parameter, hidden or not, at the end of the store.
// When one of that name exists it takes the value and the hidden flag in its
// place if replace is set; else nothing is written and the result is false.
bool AddParameter(const QString& name, const QString& value, bool hidden, bool replace);
// The editor's Edit: the first parameter named `name` gets newName and
// newValue (its hidden flag stays). A newName that another parameter has is
// refused, so that no name is held twice.
enum class EditOutcome {
    Changed,
    NotFound,
    NameTaken
};
EditOutcome EditParameter(const QString& name, const QString& newName, const QString& newValue);
// Deletes the first parameter of that name (under the store's lock); nothing
// when there is none.
void DeleteParameter(const QString& name);
// Deletes every parameter of the user (any letter case), for deleting a user.
void DeleteUserParameters(const QString& userName);

// Rebuilds the parameter editor's list (creating the editor, hidden, when it
// does not exist yet); nothing while no editor is installed.
void RefreshParameterList();
void SetParameterListRefresher(std::function<void()> refresher);

} // namespace quillo
