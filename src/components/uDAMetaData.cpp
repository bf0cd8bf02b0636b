/*
 * Presents server metadata as rows of a memory data set. An open borrows the connection, asks its
 * metadata provider for the current kind and restrictions, and passes the answer to the base class
 * as the record store; a close drops that store. New settings close the data set instead of
 * refetching, so the next open picks them up.
 */
#include "components/uDAMetaData.h"

#include "components/uDAConnection.h"
#include "components/uDATransaction.h"
#include "dataaccess/server/uCRAccess.h"
#include "dataaccess/server/uCRMetaData.h"
#include "dataaccess/store/uDAError.h"
#include "platform/data/DataError.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/ScopeExit.h"

namespace components {

using namespace data;

TDAMetaData::TDAMetaData(TComponent* owner) : TMemDataSet(owner) {
    restrictions_.OnChange = [this](rtl::TStringList&) { CloseUnlessLoading(); };
}

// Destroying comes first, which makes CloseCursor stop after its base part; the record store is
// therefore dropped here by hand.
TDAMetaData::~TDAMetaData() {
    Destroying();
    CloseReportingErrors([this] { Close(); });
    restrictions_.OnChange = nullptr;
    SetRecordStore(nullptr);
    client_.Release();
}

void TDAMetaData::DefineProperties(data::TFiler& filer) {
    const auto* ancestor = dynamic_cast<const TDAMetaData*>(filer.Ancestor());
    data::DefineStrings(filer, "Restrictions", restrictions_, ancestor ? &ancestor->restrictions_ : nullptr);
}

void TDAMetaData::CloseUnlessLoading() {
    if (!ComponentState().Contains(csLoading)) Close();
}

void TDAMetaData::SetConnection(TCustomDAConnection* value) {
    if (value == Connection()) return;
    // The close runs before the switch, while the old connection is still attached.
    if (Connection()) CloseUnlessLoading();
    client_.SetConnection(value);
}

void TDAMetaData::SetMetaDataKind(const std::string& value) {
    if (value == metaDataKind_) return;
    CloseUnlessLoading();
    metaDataKind_ = value;
}

void TDAMetaData::ConnectChange(bool connecting) {
    // In the disconnected mode the rows stay; the record set lets go of the server on its own.
    if (!connecting && !Connection()->Options().DisconnectedMode()) Close();
}

void TDAMetaData::Notification(TComponent* component, TOperation operation) {
    TMemDataSet::Notification(component, operation);
    if (operation != opRemove) return;
    if (client_.Forget(component)) Close();
}

void TDAMetaData::OpenConnection() {
    if (!Connection()) DatabaseError("Connection is not defined", this);
    RTL_ASSERT(UsedTransaction());
    Connection()->AcquireConnection();
}

void TDAMetaData::ReleaseConnection() {
    if (Connection()) Connection()->ReleaseConnection();
}

void TDAMetaData::OpenCursor(bool infoQuery) {
    TCustomDAConnection* connection = Connection();
    const OperationScope operation(connection, dataaccess::clOpen,
                                   connection && connection->IsFailOverAllowed());
    OpenConnection();
    // Acquiring stays outside the guarded part, so a failed acquire is not followed by a release,
    // while success and failure of the open both are.
    rtl::Finally(
        [&] {
            // Each EFailOver restores the connection and repeats the whole open; another exception
            // leaves the loop.
            for (;;) {
                try {
                    TMemDataSet::OpenCursor(infoQuery);
                    break;
                } catch (const dataaccess::EFailOver&) {
                    connection->RestoreAfterFailOver();
                }
            }
        },
        [this] { ReleaseConnection(); });
}

void TDAMetaData::InternalOpen() {
    std::unique_ptr<dataaccess::TCRMetaData> provider = Connection()->CreateServerMetaData();
    TDATransaction* transaction = UsedTransaction();
    dataaccess::TData& answer = provider->GetMetaData(
        Connection()->IConnection(), transaction->ITransaction(), metaDataKind_, restrictions_);
    // The provider dies at the end of this method, so the answer is taken from it first. The store
    // must be in place before the base class opens on it.
    SetRecordStore(provider->ReleaseAnswer(answer));
    TMemDataSet::InternalOpen();
}

void TDAMetaData::CloseCursor() {
    TMemDataSet::CloseCursor();
    if (IsDestroying()) return;
    // Another kind can have other columns, so the field definitions must be built again at the
    // next open.
    FieldDefs().SetUpdated(false);
    SetRecordStore(nullptr);
}

} // namespace components
